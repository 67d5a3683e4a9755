#!/bin/sh
# lint.sh CHECK SOURCE_DIR BUILD_DIR: one static check over src/ and tests/,
# failing on any finding. CHECK is format, tidy or cppcheck.
set -u
check=$1 source=$2 build=$3
cd "$source" || exit 1
files=$(ls src/*.cpp src/*.h tests/*.cpp tests/*.h)
need() { command -v "$1" >/dev/null 2>&1 || { echo "$1 is not installed"; exit 77; }; }
case $check in
format)
    need clang-format
    # shellcheck disable=SC2086
    exec clang-format --dry-run -Werror $files ;;
tidy)
    need clang-tidy
    # Headers are checked through the sources that include them; a source
    # this build does not compile (the fuzzer) is checked on its own. One
    # file a process, as many at once as there are cores.
    ls src/*.cpp tests/*.cpp | xargs -P "$(nproc)" -I{} sh -c '
        if grep -q "\"file\": \"$1/$2\"" "$3/compile_commands.json"; then
            exec clang-tidy --quiet --warnings-as-errors="*" -p "$3" "$2" 2>/dev/null
        else
            exec clang-tidy --quiet --warnings-as-errors="*" "$2" -- -std=c++20 -Isrc 2>/dev/null
        fi' - "$source" {} "$build" ;;
cppcheck)
    need cppcheck
    exec cppcheck --quiet --error-exitcode=1 --enable=warning,style,performance,portability \
        --std=c++20 --language=c++ --library=googletest --inline-suppr \
        --suppress=missingIncludeSystem -I src src tests ;;
*)
    echo "unknown check: $check"; exit 2 ;;
esac
