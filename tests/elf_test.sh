#!/bin/sh
# elf_test.sh PROGRAM CLASS DATA MACHINE LINKING FORTIFIED: the built program
# is an ELF file of CLASS (ELF32 or ELF64), byte order DATA (little or big)
# and MACHINE (as readelf names it), and carries the hardening its LINKING
# allows:
#   dynamic     a position independent executable, its relocations read-only
#               (RELRO) and bound at start (BIND_NOW);
#   static-pie  position independent, with no loader and no shared library,
#               RELRO and BIND_NOW, and file(1) calls it static-pie linked
#               (a position independent program that still needs a loader
#               would not be).
# With FORTIFIED "yes", its formatted output goes through the checked variant.
set -u
program=$1 class=$2 data=$3 machine=$4 linking=$5 fortified=$6
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
need readelf binutils
need file file
make_scratch
dir=$scratch
readelf -hW "$program" >"$dir/header" || fail "readelf -h"
readelf -lW "$program" >"$dir/segments" || fail "readelf -l"
readelf -dW "$program" >"$dir/dynamic" 2>&1
readelf -sW "$program" >"$dir/symbols" || fail "readelf -s"

status=0
check() { # what, then a command that succeeds when the property holds
    what=$1
    shift
    if "$@" >/dev/null; then echo "ok: $what"; else
        echo "FAILED: $what"
        status=1
    fi
}
# shellcheck disable=SC2317 # called through check
lacks() { ! grep -Eq "$1" "$2"; }
check "class $class" grep -Eq "Class: +$class\$" "$dir/header"
check "$data endian" grep -Eq "Data: +2's complement, $data endian" "$dir/header"
check "machine $machine" grep -Eq "Machine: +$machine\$" "$dir/header"
check "GNU_RELRO segment" grep -q GNU_RELRO "$dir/segments"
case $fortified in
yes) check "fortified formatting" grep -q __snprintf_chk "$dir/symbols" ;;
no) ;;
*)
    echo "FORTIFIED is yes or no, not $fortified"
    exit 2
    ;;
esac
pie() {
    check "position independent executable" grep -Eq "Type: +DYN" "$dir/header"
    check "PIE flag" grep -Eq "FLAGS_1.*PIE" "$dir/dynamic"
    check "BIND_NOW" grep -Eq "BIND_NOW|FLAGS_1.* NOW" "$dir/dynamic"
}
alone() {
    check "no program interpreter" lacks INTERP "$dir/segments"
    check "no shared library" lacks NEEDED "$dir/dynamic"
}
case $linking in
dynamic) pie ;;
static-pie)
    pie
    alone
    # shellcheck disable=SC2016 # the inner shell's own argument
    check "static-pie linked, as file(1) says" sh -c 'file -b "$1" | grep -q "static-pie linked"' - "$program"
    ;;
*)
    echo "unknown linking: $linking"
    exit 2
    ;;
esac
exit $status
