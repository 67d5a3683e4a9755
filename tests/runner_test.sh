#!/bin/sh
# runner_test.sh: what the process-level tests run the program under is
# there, once, before them: the program itself, and the first word of
# USERINPUT_EMULATOR and of USERINPUT_WRAPPER (an emulator such as
# qemu-aarch64, a checker such as valgrind), each named with the Debian
# package that has it. Without it every one of those tests would fail on its
# own, at length.
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
program=${USERINPUT_PROGRAM:?names no program to test}
[ -x "$program" ] || fail "the program under test is not there: $program"
for words in "${USERINPUT_EMULATOR:-}" "${USERINPUT_WRAPPER:-}"; do
    # shellcheck disable=SC2086 # the first of the words
    set -- $words
    [ $# -gt 0 ] || continue
    case $1 in
    valgrind) package=valgrind ;;
    qemu-*) package=qemu-user ;;
    *) package="the package that has it" ;;
    esac
    command -v "$1" >/dev/null 2>&1 || fail "$1 is not installed (Debian: $package)"
    echo "ok: $1"
done
echo "ok: $program"
