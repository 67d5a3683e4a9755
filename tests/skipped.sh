#!/bin/sh
# skipped.sh JUNIT_FILE: names each test that CTest skipped in the run that
# wrote JUNIT_FILE (ctest --output-junit), with the reason it gave: a
# script's first line of output, or what GoogleTest printed after
# "Skipped". Nothing when no test was skipped.
set -u
[ -f "$1" ] || exit 0
awk '
    function plain(s) {
        gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
        gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
        return s
    }
    /<testcase / {
        name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name); sub(/  # GetParam.*/, "", name)
        skipped = 0; out = 0; reason = ""; after_skipped = 0
    }
    /<skipped / { skipped = 1 }
    /<system-out>/ { out = 1; sub(/.*<system-out>/, "") }
    out {
        line = $0; done = sub(/<\/system-out>.*/, "", line)
        if (after_skipped && reason == "" && line != "") reason = line
        if (line ~ /: Skipped$/) after_skipped = 1
        if (first == "" && line != "") first = line
        if (done) out = 0
    }
    /<\/testcase>/ {
        if (skipped) {
            if (reason == "") reason = first
            if (count++ == 0) print "Skipped tests, and why:"
            print "  " plain(name) ": " plain(reason)
        }
        first = ""
    }
' "$1"
