#!/bin/sh
# dist_test.sh SOURCE_DIR BUILD_DIR NAME: the dist target packs NAME.tar.gz,
# which holds exactly the committed files, under NAME/; unpacked, it
# configures, and its man page carries the same version and date as this
# build's.
set -u
source=$1 build=$2 name=$3
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}
command -v git >/dev/null 2>&1 || { echo "git is not installed"; exit 77; }
git -C "$source" rev-parse HEAD >/dev/null 2>&1 || { echo "$source is no git checkout"; exit 77; }
cmake --build "$build" --target dist >/dev/null || fail "building dist"
archive=$build/$name.tar.gz
tar -tzf "$archive" | grep -v '/$' | sort >"$dir/packed" || fail "cannot list $archive"
git -C "$source" ls-tree -r --name-only HEAD | sed "s|^|$name/|" | sort >"$dir/committed"
diff "$dir/committed" "$dir/packed" || fail "the archive is not exactly the committed files"
tar -C "$dir" -xzf "$archive" || fail "cannot unpack"
cmake -S "$dir/$name" -B "$dir/build" -DBUILD_TESTING=OFF >/dev/null || fail "the unpacked sources do not configure"
[ "$(head -n 1 "$dir/build/userinput.1")" = "$(head -n 1 "$build/userinput.1")" ] ||
    fail "the unpacked man page has another header: $(head -n 1 "$dir/build/userinput.1")"
echo "$name.tar.gz: $(wc -l <"$dir/packed") files, exactly the committed ones; it configures"
