#!/bin/sh
# man_test.sh PAGE VERSION: the man page renders with every groff warning on
# and not one warning given, and its header names the project's VERSION.
set -u
page=$1 version=$2
command -v groff >/dev/null 2>&1 || { echo "groff is not installed"; exit 77; }
warnings=$(groff -man -ww -z "$page" 2>&1) || { echo "$warnings"; exit 1; }
if [ -n "$warnings" ]; then
    echo "$warnings"
    exit 1
fi
header=$(head -n 1 "$page")
case $header in
".TH USERINPUT 1 "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]" \"userinput $version\" "*) ;;
*)
    echo "the header does not name version $version: $header"
    exit 1
    ;;
esac
echo "no warnings; $header"
