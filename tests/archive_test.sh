#!/bin/sh
# archive_test.sh BUILD_DIR NAME: cpack -G TGZ makes NAME.tar.gz, which holds
# one folder NAME with the program, its man page and the copyright file;
# unpacked into a prefix with --strip-components=1, the program there holds
# the dialogue.
set -u
build=$1 name=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}
(cd "$build" && cpack -G TGZ >/dev/null) || fail "cpack -G TGZ"
archive=$build/$name.tar.gz
[ -f "$archive" ] || fail "no $name.tar.gz"
tar -tzf "$archive" >"$dir/list" || fail "cannot list $archive"
for f in bin/userinput share/man/man1/userinput.1.gz share/doc/userinput/copyright; do
    grep -qx "$name/$f" "$dir/list" || fail "the archive lacks $name/$f"
done
grep -v "^$name/" "$dir/list" && fail "the archive holds files outside $name/"
mkdir "$dir/prefix"
tar -C "$dir/prefix" --strip-components=1 -xzf "$archive" || fail "cannot unpack"
out=$(printf '30\n' | "$dir/prefix/bin/userinput") || fail "the unpacked program failed"
[ "$out" = "Hi, how old are you?You are 30 years old" ] || fail "the unpacked program said: $out"
gzip -t "$dir/prefix/share/man/man1/userinput.1.gz" || fail "the man page is not gzip"
echo "$name.tar.gz: $(wc -l <"$dir/list") entries; the unpacked program answered"
