#!/bin/sh
# install_test.sh BUILD_DIR [EMULATOR]: cmake --install places the program,
# its man page, the copyright file and the changelog under a prefix, and the
# installed program holds the dialogue (run under EMULATOR if given); the
# uninstall target then removes all of it and the folders it made, and
# leaves the prefix empty, while a folder that was there before stays with
# what else it holds.
set -u
build=$1
emulator=${2:-}
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
make_scratch

# installs PREFIX: installs into PREFIX and checks what is there.
installs() {
    cmake --install "$build" --prefix "$1" >/dev/null || fail "cmake --install"
    for f in bin/userinput share/man/man1/userinput.1 share/doc/userinput/copyright share/doc/userinput/changelog; do
        [ -f "$1/$f" ] || fail "missing $f"
    done
    [ -x "$1/bin/userinput" ] || fail "bin/userinput is not executable"
    # shellcheck disable=SC2086 # the emulator's words
    out=$(echo 30 | $emulator "$1/bin/userinput")
    [ "$out" = "Hi, how old are you?You are 30 years old" ] || fail "installed program said: $out"
}
uninstalls() {
    cmake --build "$build" --target uninstall >/dev/null || fail "the uninstall target"
}

mkdir "$scratch/fresh"
installs "$scratch/fresh"
uninstalls
left=$(find "$scratch/fresh" -mindepth 1)
[ -z "$left" ] || fail "uninstall left: $left"
echo "ok: installed, run and uninstalled; the prefix is empty"

mkdir -p "$scratch/used/bin"
echo other >"$scratch/used/bin/other"
installs "$scratch/used"
uninstalls
left=$(cd "$scratch/used" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./bin ./bin/other " ] || fail "uninstall from a used prefix left: $left"
echo "ok: a folder that was there before stays, with what else it holds"
