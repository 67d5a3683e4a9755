# shellcheck shell=sh
# Shared by the shell tests, which source it: failing, skipping, a scratch
# folder removed on every way out.

# fail MESSAGE: the test fails.
fail() {
    echo "FAILED: $*"
    exit 1
}

# need COMMAND PACKAGE: skips the test (status 77) without COMMAND, naming
# the Debian package that has it.
need() {
    command -v "$1" >/dev/null 2>&1 || {
        echo "$1 is not installed (Debian: $2)"
        exit 77
    }
}

# make_scratch: sets $scratch to a new folder, removed when the test ends,
# however it ends, after whatever the test puts in $cleanup has run.
cleanup=:
make_scratch() {
    scratch=$(mktemp -d) || fail "cannot make a scratch folder"
    trap 'eval "$cleanup"; rm -rf "$scratch"' EXIT
}
