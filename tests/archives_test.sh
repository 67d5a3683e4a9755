#!/bin/sh
# archives_test.sh DIR VERSION: the release archives in DIR and their
# SHA256SUMS. Each archive holds one folder of its name with the program, its
# man page and its doc files, every entry owned by 0:0 with the standard
# modes; unpacked as the README says, its program is static-pie for its
# machine, at most 100 KB, and holds the dialogue (under qemu where it must),
# leaving the rest of its input to the next reader.
set -u
dir=$1 version=$2
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
need file file
need sha256sum coreutils
make_scratch

(cd "$dir" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the archives"
[ "$(wc -l <"$dir/SHA256SUMS")" -eq 5 ] || fail "SHA256SUMS does not list five archives"

# machine, what file(1) says of its programs, the emulator to run them under
for row in "x86_64|x86-64|" "i686|Intel 80386|" "aarch64|ARM aarch64|qemu-aarch64" \
    "armhf|ARM, EABI5|qemu-arm" "s390x|IBM S/390|qemu-s390x"; do
    machine=${row%%|*} rest=${row#*|}
    says=${rest%|*} emulator=${rest#*|}
    name=userinput-$version-linux-$machine
    archive=$dir/$name.tar.gz
    grep -q "  $name.tar.gz\$" "$dir/SHA256SUMS" || fail "SHA256SUMS does not list $name.tar.gz"

    tar --numeric-owner -tvzf "$archive" >"$scratch/list" || fail "cannot list $archive"
    awk '{print $6}' "$scratch/list" >"$scratch/names"
    for f in bin/userinput share/man/man1/userinput.1.gz share/doc/userinput/copyright \
        share/doc/userinput/changelog.gz; do
        grep -qx "$name/$f" "$scratch/names" || fail "$name.tar.gz lacks $name/$f"
    done
    grep -v "^$name/" "$scratch/names" && fail "$name.tar.gz holds entries outside $name/"
    wrong=$(odd_entries 0/0 <"$scratch/list")
    [ -z "$wrong" ] || fail "$name.tar.gz: $wrong"

    prefix=$scratch/$machine
    mkdir "$prefix"
    tar -C "$prefix" --strip-components=1 --no-same-owner --no-overwrite-dir -xzf "$archive" ||
        fail "cannot unpack $name.tar.gz"
    program=$prefix/bin/userinput
    kind=$(file -b "$program")
    case $kind in
    *"$says"*"static-pie linked"*) ;;
    *) fail "$name: bin/userinput is not static-pie for $machine: $kind" ;;
    esac
    size=$(wc -c <"$program")
    [ "$size" -le 102400 ] || fail "$name: bin/userinput has $size bytes, more than 100 KB"
    if [ -n "$emulator" ]; then need "$emulator" qemu-user; fi
    # shellcheck disable=SC2086 # the emulator is one word or none
    out=$(printf '30x' | { $emulator "$program" && cat; }) || fail "$name: the program failed"
    [ "$out" = "Hi, how old are you?You are 30 years oldx" ] || fail "$name: the program said: $out"
    gzip -t "$prefix/share/man/man1/userinput.1.gz" || fail "$name: the man page is not gzip"
    echo "ok: $name.tar.gz, $size bytes of program, answered and left the rest"
done
