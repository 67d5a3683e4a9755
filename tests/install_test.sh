#!/bin/sh
# install_test.sh BUILD_DIR: cmake --install places the program and its man
# page under the prefix, and the installed program holds the dialogue.
set -u
prefix=$(mktemp -d) || exit 1
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null || exit 1
status=0
for f in bin/userinput share/man/man1/userinput.1 share/doc/userinput/copyright; do
    if [ -f "$prefix/$f" ]; then echo "ok: $f"; else echo "FAILED: missing $f"; status=1; fi
done
[ -x "$prefix/bin/userinput" ] || { echo "FAILED: bin/userinput is not executable"; status=1; }
out=$(echo 30 | "$prefix/bin/userinput")
[ "$out" = "Hi, how old are you?You are 30 years old" ] || { echo "FAILED: installed program said: $out"; status=1; }
exit $status
