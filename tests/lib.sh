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

# odd_entries OWNER: of a listing in the form of `tar -tv` (or `dpkg-deb -c`)
# on standard input, prints each entry not owned by OWNER ("0/0",
# "root/root"), each folder not 0755, each file neither 0644 nor 0755, and
# anything that is neither. Prints nothing when all are as they should be.
odd_entries() {
    awk -v owner="$1" '$2 != owner { print "owner " $2 ": " $6 }
        /^d/ && $1 != "drwxr-xr-x" { print "mode " $1 ": " $6 }
        /^-/ && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x" { print "mode " $1 ": " $6 }
        !/^[d-]/ { print "not a file or folder: " $6 }'
}
