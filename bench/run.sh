#!/bin/sh
# run.sh RELEASE STATIC BASELINE RUNS PEAK_RSS READ_INT_BENCH: the whole-run
# benchmark.
# User-space instructions of one dialogue, counted by callgrind in an empty
# environment (the same count on every run, whatever else the machine does),
# for the release build, the static build and the plain printf/scanf
# baseline; the same after 50 MB of blanks; peak memory as the digits grow;
# the wall time of many runs; 20 MB of blanks from a file and through a
# pipe; then the scanner against fscanf in memory.
# Figures are printed with their targets; nothing here passes or fails on them.
set -eu
release=$1 static=$2 baseline=$3 runs=$4 peak_rss=$5 scanner_bench=$6
command -v valgrind >/dev/null || { echo "bench: valgrind is needed" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Inputs, made here and removed after.
printf '30\n' >"$dir/short"
head -c 50000000 /dev/zero | tr '\0' ' ' >"$dir/blanks" && printf '42\n' >>"$dir/blanks"
head -c 20000000 /dev/zero | tr '\0' ' ' >"$dir/blanks20" && printf '42\n' >>"$dir/blanks20"
head -c 1000000 /dev/zero | tr '\0' '9' >"$dir/digits1" && printf '\n' >>"$dir/digits1"
head -c 50000000 /dev/zero | tr '\0' '9' >"$dir/digits50" && printf '\n' >>"$dir/digits50"

# instructions PROGRAM INPUT: callgrind's count for one run.
instructions() {
    env -i valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" <"$2" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# peak PROGRAM INPUT: the peak resident set of one run, in KiB.
peak() {
    "$peak_rss" "$dir/peak" "$1" <"$2" >/dev/null && cat "$dir/peak"
}
# milliseconds COMMAND...: the wall time of one run of a shell command.
milliseconds() {
    start=$(date +%s%N)
    sh -c "$1" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

base_short=$(instructions "$baseline" "$dir/short")
rel_short=$(instructions "$release" "$dir/short")
sta_short=$(instructions "$static" "$dir/short")
base_blanks=$(instructions "$baseline" "$dir/blanks")
rel_blanks=$(instructions "$release" "$dir/blanks")

base_mem1=$(peak "$baseline" "$dir/digits1")
base_mem50=$(peak "$baseline" "$dir/digits50")
rel_mem1=$(peak "$release" "$dir/digits1")
rel_mem50=$(peak "$release" "$dir/digits50")

base_us=$("$runs" 2000 "$dir/short" "$baseline")
rel_us=$("$runs" 2000 "$dir/short" "$release")
sta_us=$("$runs" 2000 "$dir/short" "$static")
file_ms=$(milliseconds "'$release' <'$dir/blanks20'")
pipe_ms=$(milliseconds "cat '$dir/blanks20' | '$release'")

cat <<TABLE
| Measure | baseline | release | static | target |
|---|---:|---:|---:|---|
| instructions, one dialogue ("30") | $base_short | $rel_short ($(ratio "$rel_short" "$base_short")x) | $sta_short ($(ratio "$sta_short" "$base_short")x) | release <= 1.00x, static <= 0.35x |
| instructions, 50 MB of blanks then "42" | $base_blanks | $rel_blanks ($(ratio "$rel_blanks" "$base_blanks")x) | | release <= 0.75x |
| peak memory, 1 MB of digits | $base_mem1 KiB | $rel_mem1 KiB | | flat |
| peak memory, 50 MB of digits | $base_mem50 KiB | $rel_mem50 KiB | | flat |
| wall time of one run, mean of 2000 | $base_us us | $rel_us us | $sta_us us | |
| wall time, 20 MB of blanks then "42", from a file | | $file_ms ms | | |
| wall time, the same through a pipe | | $pipe_ms ms | | about the file's |
TABLE

echo
"$scanner_bench" --benchmark_min_time=0.2
