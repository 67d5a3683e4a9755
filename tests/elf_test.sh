#!/bin/sh
# elf_test.sh PROGRAM CLASS LINKING: the built program is of the ELF class
# CLASS (ELF32 or ELF64) and carries the hardening its LINKING allows:
# "dynamic" is a position independent executable with read-only relocations
# bound at start (RELRO, BIND_NOW); "static" needs no loader and no shared
# library and keeps RELRO. Either way its formatted output is fortified.
set -u
program=$1 class=$2 linking=$3
command -v readelf >/dev/null 2>&1 || { echo "readelf is not installed"; exit 77; }
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
readelf -hW "$program" >"$dir/header" || exit 1
readelf -lW "$program" >"$dir/segments" || exit 1
readelf -dW "$program" >"$dir/dynamic" 2>&1
readelf -sW "$program" >"$dir/symbols" || exit 1

status=0
check() { # what, then a command that succeeds when the property holds
    what=$1; shift
    if "$@" >/dev/null; then echo "ok: $what"; else echo "FAILED: $what"; status=1; fi
}
lacks() { ! grep -Eq "$1" "$2"; }
check "class $class" grep -Eq "Class: +$class" "$dir/header"
check "GNU_RELRO segment" grep -q GNU_RELRO "$dir/segments"
check "fortified formatting" grep -q __snprintf_chk "$dir/symbols"
case $linking in
dynamic)
    check "position independent executable" grep -Eq "Type: +DYN" "$dir/header"
    check "PIE flag" grep -Eq "FLAGS_1.*PIE" "$dir/dynamic"
    check "BIND_NOW" grep -Eq "BIND_NOW|FLAGS_1.* NOW" "$dir/dynamic" ;;
static)
    check "no program interpreter" lacks INTERP "$dir/segments"
    check "no shared library" lacks NEEDED "$dir/dynamic" ;;
*)
    echo "unknown linking: $linking"; exit 2 ;;
esac
exit $status
