#!/bin/sh
# reproducible_test.sh SOURCE_DIR: builds the Debian package (release preset)
# and the release archive (static preset) twice from the same sources, in
# two build folders and two seconds apart, and finds the same bytes twice.
set -u
source=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}
# build PRESET GENERATOR FOLDER: the package's path
build() {
    cmake -S "$source" --preset "$1" -B "$3" -DBUILD_TESTING=OFF --no-warn-unused-cli >/dev/null || fail "configuring $3"
    cmake --build "$3" --target userinput >/dev/null || fail "building $3"
    (cd "$3" && cpack -G "$2" >/dev/null) || fail "cpack -G $2 in $3"
}
for preset in release:DEB static:TGZ; do
    generator=${preset#*:}
    preset=${preset%:*}
    build "$preset" "$generator" "$dir/$preset-first"
    sleep 2
    build "$preset" "$generator" "$dir/elsewhere/$preset-second"
    for first in "$dir/$preset-first"/*.deb "$dir/$preset-first"/*.tar.gz; do
        [ -f "$first" ] || continue
        second=$dir/elsewhere/$preset-second/$(basename "$first")
        cmp "$first" "$second" || fail "$(basename "$first") differs between two builds"
        echo "ok: $(basename "$first") twice the same ($(sha256sum <"$first" | cut -c1-16))"
    done
done
