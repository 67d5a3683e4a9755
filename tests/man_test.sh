#!/bin/sh
# man_test.sh PAGE: the man page renders with every groff warning on and
# not one warning given.
set -u
command -v groff >/dev/null 2>&1 || { echo "groff is not installed"; exit 77; }
warnings=$(groff -man -ww -z "$1" 2>&1) || { echo "$warnings"; exit 1; }
if [ -n "$warnings" ]; then
    echo "$warnings"; exit 1
fi
echo "no warnings"
