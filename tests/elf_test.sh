#!/bin/sh
# elf_test.sh PROGRAM CLASS: the built program is of the ELF class CLASS
# (ELF32 or ELF64), position independent, with read-only relocations bound
# at start (RELRO, BIND_NOW), and its formatted output is fortified.
set -u
program=$1 class=$2
command -v readelf >/dev/null 2>&1 || { echo "readelf is not installed"; exit 77; }
status=0
check() { # what, command...
    what=$1; shift
    if "$@" >/dev/null; then echo "ok: $what"; else echo "FAILED: $what"; status=1; fi
}
header=$(readelf -hW "$program") || exit 1
segments=$(readelf -lW "$program") || exit 1
dynamic=$(readelf -dW "$program") || exit 1
symbols=$(readelf --dyn-syms -W "$program") || exit 1
check "class $class" sh -c 'echo "$1" | grep -Eq "Class: +$2"' - "$header" "$class"
check "position independent executable" sh -c 'echo "$1" | grep -Eq "Type: +DYN" &&
    echo "$2" | grep -Eq "FLAGS_1.*PIE"' - "$header" "$dynamic"
check "GNU_RELRO segment" sh -c 'echo "$1" | grep -q GNU_RELRO' - "$segments"
check "BIND_NOW" sh -c 'echo "$1" | grep -Eq "BIND_NOW|FLAGS_1.* NOW"' - "$dynamic"
check "fortified printf" sh -c 'echo "$1" | grep -q __printf_chk' - "$symbols"
exit $status
