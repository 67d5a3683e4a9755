#!/bin/sh
# run.sh RELEASE_BUILD STATIC_BUILD BENCH_BUILD: the whole-run benchmark of
# the release program and the static program (from the build folders of the
# release and static presets) and the plain printf/scanf baseline (from the
# bench preset's, with the other tools below), side by side, as the table in
# bench/README.md:
# - user-space instructions of one dialogue, of one after 50 MB of blanks,
#   and of one after 20 MB of blanks from a file and through a pipe, counted
#   by callgrind in an empty environment (the same count on every run,
#   whatever else the machine does);
# - the median wall time of a run over many runs of the three, interleaved,
#   with a static program that does nothing (floor), the least a run costs;
# - the wall time of 20 MB of blanks from a file and through a pipe;
# - peak memory as the digits grow;
# then the scanner against fscanf in memory. Figures are printed with their
# targets; nothing here passes or fails on them.
set -eu
[ $# -eq 3 ] || {
    echo "usage: bench/run.sh RELEASE_BUILD STATIC_BUILD BENCH_BUILD" >&2
    exit 2
}
release=$1/userinput static=$2/userinput
baseline=$3/bench/baseline runs=$3/bench/runs peak_rss=$3/peak_rss
scanner_bench=$3/bench/scan_int_bench floor=$3/bench/floor
for program in "$release" "$static" "$baseline" "$runs" "$peak_rss" "$scanner_bench" "$floor"; do
    [ -x "$program" ] || {
        echo "bench: $program is not built (make bench builds it)" >&2
        exit 1
    }
done
command -v valgrind >/dev/null || {
    echo "bench: valgrind is needed (Debian: apt-get install valgrind)" >&2
    exit 1
}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Inputs, made here and removed after.
printf '30\n' >"$dir/short"
head -c 50000000 /dev/zero | tr '\0' ' ' >"$dir/blanks50" && printf '42\n' >>"$dir/blanks50"
head -c 20000000 /dev/zero | tr '\0' ' ' >"$dir/blanks20" && printf '42\n' >>"$dir/blanks20"
head -c 1000000 /dev/zero | tr '\0' '9' >"$dir/digits1" && printf '\n' >>"$dir/digits1"
head -c 50000000 /dev/zero | tr '\0' '9' >"$dir/digits50" && printf '\n' >>"$dir/digits50"

# instructions PROGRAM INPUT: callgrind's count for one run.
instructions() {
    env -i valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" <"$2" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# piped_instructions PROGRAM INPUT: the same with INPUT through a pipe (the
# cat is the point: a pipe, not a file, on standard input).
piped_instructions() {
    # shellcheck disable=SC2002
    cat "$2" | env -i valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# peak PROGRAM INPUT: the peak resident set of one run, in KiB.
peak() {
    "$peak_rss" "$dir/peak" "$1" <"$2" >/dev/null && cat "$dir/peak"
}
# milliseconds COMMAND: the wall time of one run of a shell command, the
# best of three.
milliseconds() {
    best=
    for _ in 1 2 3; do
        start=$(date +%s%N)
        sh -c "$1" >/dev/null
        end=$(date +%s%N)
        ms=$(((end - start) / 1000000))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# judge VALUE LIMIT: whether a ratio meets its target.
judge() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b ? "met" : "MISSED") }'; }

# measure PROGRAM: its figures, in the order the reads below take them.
measure() {
    echo "$(instructions "$1" "$dir/short") $(instructions "$1" "$dir/blanks50")" \
        "$(instructions "$1" "$dir/blanks20") $(piped_instructions "$1" "$dir/blanks20")" \
        "$(milliseconds "'$1' <'$dir/blanks20'") $(milliseconds "cat '$dir/blanks20' | '$1'")" \
        "$(peak "$1" "$dir/digits1") $(peak "$1" "$dir/digits50")"
}
read -r baseline_short baseline_blanks baseline_file_ins baseline_pipe_ins baseline_file_ms baseline_pipe_ms baseline_mem1 baseline_mem50 <<EOF
$(measure "$baseline")
EOF
read -r release_short release_blanks release_file_ins release_pipe_ins release_file_ms release_pipe_ms release_mem1 release_mem50 <<EOF
$(measure "$release")
EOF
read -r static_short static_blanks static_file_ins static_pipe_ins static_file_ms static_pipe_ms static_mem1 static_mem50 <<EOF
$(measure "$static")
EOF
# One run of each in turn, so that all three meet the same machine.
spawns=2000
{
    read -r baseline_us
    read -r release_us
    read -r static_us
    read -r floor_us
} <<EOF
$("$runs" "$spawns" "$dir/short" "$baseline" "$release" "$static" "$floor")
EOF

{
    rel_short=$(ratio "$release_short" "$baseline_short")
    sta_short=$(ratio "$static_short" "$baseline_short")
    rel_us=$(ratio "$release_us" "$baseline_us")
    sta_us=$(ratio "$static_us" "$baseline_us")
    floor_ratio=$(ratio "$floor_us" "$baseline_us")
    rel_blanks=$(ratio "$release_blanks" "$baseline_blanks")
    sta_blanks=$(ratio "$static_blanks" "$baseline_blanks")
    cores=$(nproc)
    model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    echo "Machine: ${model:-unknown processor}, $cores cores, $(uname -sm), Debian $(cat /etc/debian_version 2>/dev/null || echo '?')"
    echo
    cat <<TABLE
| Measure | baseline | release | static | target |
|---|---:|---:|---:|---|
| instructions, one dialogue ("30") | $baseline_short | $release_short (${rel_short}x) | $static_short (${sta_short}x) | release <= 1.00x: $(judge "$rel_short" 1.00); static <= 0.05x: $(judge "$sta_short" 0.05) |
| wall time of one run, median of $spawns, interleaved | $baseline_us us | $release_us us (${rel_us}x) | $static_us us (${sta_us}x) | static <= 0.20x: $(judge "$sta_us" 0.20) |
| the same for a static program that does nothing | | | $floor_us us (${floor_ratio}x) | the floor here |
| instructions, 50 MB of blanks then "42" | $baseline_blanks | $release_blanks (${rel_blanks}x) | $static_blanks (${sta_blanks}x) | release <= 0.75x: $(judge "$rel_blanks" 0.75) |
| instructions, 20 MB of blanks then "42" from a file | $baseline_file_ins | $release_file_ins | $static_file_ins | |
| instructions, the same through a pipe | $baseline_pipe_ins | $release_pipe_ins | $static_pipe_ins | a small multiple of the file's |
| wall time, 20 MB of blanks then "42" from a file | $baseline_file_ms ms | $release_file_ms ms | $static_file_ms ms | |
| wall time, the same through a pipe, \`cat\` included | $baseline_pipe_ms ms | $release_pipe_ms ms | $static_pipe_ms ms | a small multiple of the file's |
| peak memory, 1 MB of digits | $baseline_mem1 KiB | $release_mem1 KiB | $static_mem1 KiB | flat |
| peak memory, 50 MB of digits | $baseline_mem50 KiB | $release_mem50 KiB | $static_mem50 KiB | flat |
TABLE
}

echo
"$scanner_bench" --benchmark_min_time=0.2
