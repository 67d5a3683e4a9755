#!/bin/sh
# lint.sh CHECK SOURCE_DIR BUILD_DIR: one static check, failing on any
# finding. CHECK is format, tidy or cppcheck (over src/, tests/ and bench/),
# or shellcheck (over every shell script).
set -u
check=$1 source=$2 build=$3
cd "$source" || exit 1
need() { command -v "$1" >/dev/null 2>&1 || { echo "$1 is not installed"; exit 77; }; }
case $check in
format)
    need clang-format
    exec clang-format --dry-run -Werror src/*.cpp src/*.h tests/*.cpp tests/*.h bench/*.cpp
    ;;
tidy)
    need clang-tidy
    # Headers are checked through the sources that include them; a source
    # this build does not compile (the fuzzer, the benchmarks) is checked on
    # its own. One file a process, as many at once as there are cores.
    # shellcheck disable=SC2016 # the inner script's own variables
    printf '%s\n' src/*.cpp tests/*.cpp bench/*.cpp | xargs -P "$(nproc)" -I{} sh -c '
        if grep -q "\"file\": \"$1/$2\"" "$3/compile_commands.json"; then
            exec clang-tidy --quiet --warnings-as-errors="*" -p "$3" "$2" 2>/dev/null
        else
            exec clang-tidy --quiet --warnings-as-errors="*" "$2" -- -std=c++20 -Isrc -Itests 2>/dev/null
        fi' - "$source" {} "$build"
    ;;
cppcheck)
    need cppcheck
    exec cppcheck --quiet --error-exitcode=1 --enable=warning,style,performance,portability \
        --std=c++20 --language=c++ --library=googletest --inline-suppr \
        --suppress=missingIncludeSystem -I src -I tests src tests bench
    ;;
shellcheck)
    need shellcheck
    exec shellcheck -x tests/*.sh bench/*.sh .ci/run
    ;;
*)
    echo "unknown check: $check"
    exit 2
    ;;
esac
