#!/bin/sh
# reproducible_test.sh SOURCE_DIR: the Debian package (release preset) and the
# release archives with their SHA256SUMS (archives preset), built twice: by
# root under umask 022 from SOURCE_DIR, and by an ordinary user under umask
# 077 from a copy of the sources in another folder, some seconds later. Both
# give the same bytes.
#
# reproducible_test.sh --build SOURCE_DIR OUT: one of those builds, into OUT.
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"

if [ "$1" = --build ]; then
    source=$2 out=$3
    cmake -S "$source" --preset release -B "$out/release" -DBUILD_TESTING=OFF >/dev/null ||
        fail "configuring $out/release"
    cmake --build "$out/release" --target userinput >/dev/null || fail "building $out/release"
    (cd "$out/release" && cpack >/dev/null) || fail "cpack in $out/release"
    cmake -S "$source" --preset archives -B "$out/archives" >/dev/null || fail "configuring $out/archives"
    cmake --build "$out/archives" >/dev/null || fail "building $out/archives"
    exit 0
fi

source=$1
need setpriv util-linux
[ "$(id -u)" = 0 ] || {
    echo "building as another user needs root"
    exit 77
}
make_scratch
chmod 755 "$scratch"
user=65534 # nobody
mkdir "$scratch/sources" "$scratch/user"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$scratch/sources" -xf - ||
    fail "cannot copy the sources"
chown -R "$user:$user" "$scratch/sources" "$scratch/user"

(umask 022 && "$0" --build "$source" "$scratch/root") || exit 1
sleep 2
# shellcheck disable=SC2016 # the inner shell's own arguments
HOME=$scratch/user setpriv --reuid=$user --regid=$user --clear-groups \
    sh -c 'umask 077 && exec "$0" --build "$1" "$2"' "$0" "$scratch/sources" "$scratch/user/elsewhere" || exit 1

for first in "$scratch"/root/release/*.deb "$scratch"/root/archives/*.tar.gz "$scratch"/root/archives/SHA256SUMS; do
    name=$(basename "$first")
    case $first in
    */release/*) second=$scratch/user/elsewhere/release/$name ;;
    *) second=$scratch/user/elsewhere/archives/$name ;;
    esac
    cmp "$first" "$second" || fail "$name differs between root's build and the other user's"
    echo "ok: $name the same from both ($(sha256sum <"$first" | cut -c1-16))"
done
