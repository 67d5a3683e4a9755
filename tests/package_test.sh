#!/bin/sh
# package_test.sh BUILD_DIR: builds the Debian package there, has lintian
# check it (no tag but those that only classify), checks what it holds,
# installs it with dpkg, runs the installed program through a pipe, and
# removes the package again, on every way out. Needs root.
set -u
build=$1
fail() {
    echo "FAILED: $*"
    exit 1
}
for tool in dpkg dpkg-deb lintian; do
    command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
[ "$(id -u)" = 0 ] || { echo "installing a package needs root"; exit 77; }
(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack -G DEB"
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
dpkg-deb -f "$deb" Depends | grep -Eq '^libc6 \(>= [0-9.]+\)$' || fail "no computed dependency on libc6"
echo "package: $(basename "$deb"), Depends: $(dpkg-deb -f "$deb" Depends)"

trap 'dpkg -r userinput >/dev/null 2>&1' EXIT
dpkg -i "$deb" >/dev/null || fail "dpkg -i"
out=$(printf '30\n40\n' | /usr/bin/userinput) || fail "the installed program failed"
[ "$out" = "Hi, how old are you?You are 30 years old" ] || fail "the installed program said: $out"
gzip -t /usr/share/man/man1/userinput.1.gz || fail "the man page is not gzip"
echo "installed program answered: $out"

dpkg -r userinput >/dev/null || fail "dpkg -r"
trap - EXIT
[ ! -e /usr/bin/userinput ] || fail "removal left /usr/bin/userinput"
echo "installed, run and removed"
