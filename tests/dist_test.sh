#!/bin/sh
# dist_test.sh SOURCE_DIR BUILD_DIR NAME: the dist target packs NAME.tar.gz,
# everything under NAME/, with no build folder in it, and there is no
# package_source target to pack the tree as it lies. Unpacked, with no
# history and no git, the sources configure, build a program that holds the
# dialogue, and date the man page as this build does; there the dist target
# says plainly that it needs git.
set -u
source=$1 build=$2 name=$3
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
need git git
git -C "$source" rev-parse HEAD >/dev/null 2>&1 || {
    echo "$source is no git checkout"
    exit 77
}
make_scratch
cmake --build "$build" --target dist >/dev/null || fail "building dist"
if cmake --build "$build" --target package_source >/dev/null 2>&1; then
    fail "there is a package_source target"
fi
archive=$build/$name.tar.gz
tar -tzf "$archive" >"$scratch/list" || fail "cannot list $archive"
grep -v "^$name/" "$scratch/list" && fail "entries outside $name/"
grep -E "^$name/(build|\.git)/" "$scratch/list" && fail "a build folder or .git packed"
tar -C "$scratch" -xzf "$archive" || fail "cannot unpack"
cmake -S "$scratch/$name" -B "$scratch/build" -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Git=ON \
    >"$scratch/log" 2>&1 || fail "the unpacked sources do not configure: $(cat "$scratch/log")"
cmake --build "$scratch/build" --target userinput >"$scratch/log" 2>&1 ||
    fail "the unpacked sources do not build: $(cat "$scratch/log")"
out=$(echo 30 | "$scratch/build/userinput")
[ "$out" = "Hi, how old are you?You are 30 years old" ] || fail "the program built from them said: $out"
[ "$(head -n 1 "$scratch/build/userinput.1")" = "$(head -n 1 "$build/userinput.1")" ] ||
    fail "the unpacked man page has another header: $(head -n 1 "$scratch/build/userinput.1")"
if cmake --build "$scratch/build" --target dist >"$scratch/log" 2>&1; then
    fail "dist succeeded without git"
fi
grep -q "with git, which is not installed" "$scratch/log" || fail "dist without git said: $(cat "$scratch/log")"
echo "$name.tar.gz: $(wc -l <"$scratch/list") entries; unpacked, it configures, builds and answers without git"
