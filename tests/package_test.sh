#!/bin/sh
# package_test.sh BUILD_DIR: builds the Debian package there, checks what it
# holds, installs it with dpkg, runs the installed program through a pipe and
# removes the package again. Needs root; CI runs it.
set -eu
build=$1
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/userinput_*_"$(dpkg --print-architecture)".deb)
fail() { echo "FAILED: $*"; exit 1; }

contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/userinput ./usr/share/man/man1/userinput.1.gz ./usr/share/doc/userinput/copyright; do
    echo "$contents" | grep -q " $f\$" || fail "the package lacks $f"
done
dpkg-deb -f "$deb" Depends | grep -Eq '^libc6 \(>= [0-9.]+\)$' || fail "no computed dependency on libc6"
echo "package: $(basename "$deb"), Depends: $(dpkg-deb -f "$deb" Depends)"

dpkg -i "$deb" >/dev/null
out=$(printf '30\n40\n' | /usr/bin/userinput) || fail "the installed program failed"
[ "$out" = "Hi, how old are you?You are 30 years old" ] || fail "the installed program said: $out"
gzip -t /usr/share/man/man1/userinput.1.gz || fail "the man page is not gzip"
echo "installed program answered: $out"

dpkg -r userinput >/dev/null
[ ! -e /usr/bin/userinput ] || fail "removal left /usr/bin/userinput"
echo "installed, run and removed"
