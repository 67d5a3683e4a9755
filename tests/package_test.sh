#!/bin/sh
# package_test.sh BUILD_DIR: builds the Debian package there; lintian finds
# nothing to say (no tag but those that only classify); every entry is owned
# by root with the standard modes; it depends on libc6 as dpkg-shlibdeps
# computed it. Installed with dpkg into a root of its own (the system's own
# packages, a userinput among them, are never touched), the program there
# holds the dialogue, and removing the package removes it. Needs root.
set -u
build=$1
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
need dpkg-deb dpkg
need lintian lintian
[ "$(id -u)" = 0 ] || {
    echo "installing a package, even into a root of its own, needs root"
    exit 77
}
make_scratch
(cd "$build" && cpack >"$scratch/cpack.log" 2>&1) || fail "cpack: $(cat "$scratch/cpack.log")"
deb=$(ls "$build"/userinput_*_"$(dpkg --print-architecture)".deb) || fail "no package built"

tags=$(lintian --pedantic --info --fail-on error,warning,info,pedantic "$deb" 2>/dev/null) ||
    fail "lintian: ${tags:-it failed}"
[ -z "$tags" ] || fail "lintian: $tags"
echo "lintian --pedantic: no tags"

contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/userinput ./usr/share/man/man1/userinput.1.gz \
    ./usr/share/doc/userinput/copyright ./usr/share/doc/userinput/changelog.gz; do
    echo "$contents" | grep -q " $f\$" || fail "the package lacks $f"
done
wrong=$(echo "$contents" | odd_entries root/root)
[ -z "$wrong" ] || fail "entries: $wrong"
wrong=$(ar tv "$deb" | awk '$1 != "rw-r--r--" || $2 != "0/0"')
[ -z "$wrong" ] || fail "ar members: $wrong"
dpkg-deb -f "$deb" Depends | grep -Eq '^libc6 \(>= [0-9.]+\)$' || fail "no computed dependency on libc6"
echo "package: $(basename "$deb"), Depends: $(dpkg-deb -f "$deb" Depends), entries root's with standard modes"

root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
# The root has no libc6 package of its own: the dependency is not checked.
dpkg --root="$root" --log=/dev/null --force-depends -i "$deb" >/dev/null 2>&1 || fail "dpkg -i"
out=$(printf '30\n40\n' | "$root/usr/bin/userinput") || fail "the installed program failed"
[ "$out" = "Hi, how old are you?You are 30 years old" ] || fail "the installed program said: $out"
gzip -t "$root/usr/share/man/man1/userinput.1.gz" || fail "the man page is not gzip"
echo "installed program answered: $out"
dpkg --root="$root" --log=/dev/null -r userinput >/dev/null || fail "dpkg -r"
[ ! -e "$root/usr/bin/userinput" ] || fail "removal left /usr/bin/userinput"
echo "installed, run and removed, in a root of its own"
