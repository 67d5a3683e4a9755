#!/bin/sh
# lint.sh CHECK SOURCE_DIR BUILD_DIR: one static check, failing on any
# finding. CHECK is format, tidy or cppcheck (over the C++ of src/, tests/,
# fuzz/, tools/ and bench/), or shellcheck (over every shell script); or
# reformat, which formats that C++ in place (the format target).
set -u
check=$1 source=$2 build=$3
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
cd "$source" || exit 1
sources=$(ls src/*.cpp src/*.h tests/*.cpp tests/*.h fuzz/*.cpp tools/*.cpp bench/*.cpp)
case $check in
format)
    need clang-format clang-format
    # shellcheck disable=SC2086 # one word a file
    exec clang-format --dry-run -Werror $sources
    ;;
reformat)
    need clang-format clang-format
    # shellcheck disable=SC2086 # one word a file
    exec clang-format -i $sources
    ;;
tidy)
    need clang-tidy clang-tidy
    # Headers are checked through the sources that include them; a source
    # this build does not compile (the fuzzer, the benchmarks) is checked on
    # its own. One file a process, as many at once as there are cores.
    # shellcheck disable=SC2016 # the inner script's own variables
    echo "$sources" | grep '\.cpp$' | xargs -P "$(nproc)" -I{} sh -c '
        if grep -q "\"file\": \"$1/$2\"" "$3/compile_commands.json"; then
            exec clang-tidy --quiet --warnings-as-errors="*" -p "$3" "$2" 2>/dev/null
        else
            exec clang-tidy --quiet --warnings-as-errors="*" "$2" -- -std=c++20 -Isrc -Itests 2>/dev/null
        fi' - "$source" {} "$build"
    ;;
cppcheck)
    need cppcheck cppcheck
    exec cppcheck --quiet --error-exitcode=1 --enable=warning,style,performance,portability \
        --std=c++20 --language=c++ --library=googletest --inline-suppr \
        --suppress=missingIncludeSystem -I src -I tests src tests fuzz tools bench
    ;;
shellcheck)
    need shellcheck shellcheck
    exec shellcheck -x tests/*.sh bench/*.sh .ci/run
    ;;
*)
    echo "unknown check: $check"
    exit 2
    ;;
esac
