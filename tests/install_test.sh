#!/bin/sh
# install_test.sh BUILD_DIR [EMULATOR]: cmake --install places the program,
# its man page, the copyright file and the changelog under the prefix, and
# the installed program holds the dialogue (run under EMULATOR if given).
set -u
build=$1
emulator=${2:-}
prefix=$(mktemp -d) || exit 1
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || exit 1
status=0
for f in bin/userinput share/man/man1/userinput.1 share/doc/userinput/copyright share/doc/userinput/changelog; do
    if [ -f "$prefix/$f" ]; then echo "ok: $f"; else
        echo "FAILED: missing $f"
        status=1
    fi
done
[ -x "$prefix/bin/userinput" ] || {
    echo "FAILED: bin/userinput is not executable"
    status=1
}
# shellcheck disable=SC2086 # the emulator's words
out=$(echo 30 | $emulator "$prefix/bin/userinput")
[ "$out" = "Hi, how old are you?You are 30 years old" ] || {
    echo "FAILED: installed program said: $out"
    status=1
}
exit $status
