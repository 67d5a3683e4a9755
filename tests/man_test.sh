#!/bin/sh
# man_test.sh PAGE: the man page renders with every groff warning on, and
# not one warning given.
set -u
page=$1
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
need groff groff-base
warnings=$(groff -man -ww -z "$page" 2>&1) || fail "$warnings"
[ -z "$warnings" ] || fail "$warnings"
echo "no warnings: $(head -n 1 "$page")"
