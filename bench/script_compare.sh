#!/bin/sh
# Runs the script workloads bench/script_*.js (drawing, numeric, strings,
# calls, members) in our interpreter (the script_bench benchmark, replaying
# reader and plain one-pass reader) and in Debian's mujs and duktape
# command-line interpreters, in one run, checks that all engines give the
# same result and prints the times (min and median of REPEATS rounds,
# default 9) and the ratios ours / peer on the minimum and on the median.
# Everything runs on one thread, and all of it pinned to the same CPU.
# Each round times ours, then mujs, then duktape (every other round the
# other way round), so a load that comes and goes on this shared machine
# meets all three alike; the minimum is the figure least moved by it.
# What differs: ours is timed in-process (a fresh instance with its natives,
# then the text); a peer runs $copies copies of the text one after the other
# in one process, and its time is that process's time divided by the
# copies, so its start-up weighs 1/$copies of a copy (no empty run is taken
# off). The peers compile to bytecode; ours compiles expressions and simple
# statements to trees when they first run and reads the rest (loops, var,
# function definitions) from its cached tokens.
# Usage: bench/script_compare.sh [build-dir]   (a build with MORPHOTRACK_BENCH=ON;
#        default build-bench, configured and built here when missing)
# Needs: tools/install-deps.sh bench (mujs, duktape). Results must hold no comma (CSV).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
repeats=${REPEATS:-9}
copies=20
workloads="drawing numeric strings calls members"

if [ ! -x "$build/bench/script_bench" ]; then
    cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
    cmake --build "$build" --target script_bench >/dev/null
fi
for tool in mujs duk; do
    command -v $tool >/dev/null || { echo "$tool is missing: tools/install-deps.sh bench" >&2; exit 1; }
done

build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$here/.."
. bench/peer_ratio_lib.sh
peer_pin 1

# Wall time in microseconds of one run of a command.
wall_us() {
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

# One round of workload $1: ours (both readers, in-process, one repetition)
# and each peer over its copies, one "engine microseconds" line each,
# appended to $work/$1.times; $2 odd runs the peers first.
round() {
    if [ $(($2 % 2)) -eq 1 ]; then
        for tool in mujs duk; do echo "$tool $(wall_us $tool "$work/${1}_copies.js")"; done
    fi
    "$build/bench/script_bench" --benchmark_filter="^BM_script(_one_pass)?/$1\$" --benchmark_format=csv \
        2>/dev/null | awk -F, '/^"BM_script/ { n = ($1 ~ /one_pass/) ? "one-pass" : "ours"; print n, $3 * 1000 }'
    if [ $(($2 % 2)) -eq 0 ]; then
        for tool in mujs duk; do echo "$tool $(wall_us $tool "$work/${1}_copies.js")"; done
    fi
}

# "min median" in milliseconds of engine $2 in $work/$1.times; peers' times
# are divided by the copies.
stats() {
    d=1
    case $2 in mujs | duk) d=$copies ;; esac
    awk -v e="$2" -v d="$d" '$1 == e { print $2 / d / 1000 }' "$work/$1.times" | min_median
}

status=0
echo "threads: ours 1, mujs 1, duktape 1; peers: $copies copies of the text per process; $repeats rounds, interleaved"
for w in $workloads; do
    { cat "$here/script_$w.js"; echo; echo 'print(result);'; } >"$work/$w.js"
    i=0
    while [ $i -lt $copies ]; do cat "$here/script_$w.js"; echo; i=$((i + 1)); done >"$work/${w}_copies.js"
    echo 'print(result);' >>"$work/${w}_copies.js"
    ours_result=$("$build/bench/script_bench" --benchmark_filter="^BM_script/$w\$" --benchmark_min_time=0.01 \
        --benchmark_format=csv 2>/dev/null | grep '^"BM_script/' | cut -d, -f8 | tr -d '"')
    for tool in mujs duk; do
        result=$($tool "$work/$w.js")
        copies_result=$($tool "$work/${w}_copies.js")
        if [ "$result" != "$ours_result" ] || [ "$copies_result" != "$ours_result" ]; then
            echo "$w: $tool gives $result ($copies_result over $copies copies), ours $ours_result" >&2
            status=1
        fi
    done
    : >"$work/$w.times"
    r=0
    while [ $r -lt $repeats ]; do
        round "$w" $r >>"$work/$w.times"
        r=$((r + 1))
    done
    set -- $(stats "$w" ours)
    ours_min=$1 ours_med=$2
    printf '%-8s %-9s min %8.3f med %8.3f ms\n' "$w" ours "$ours_min" "$ours_med"
    for engine in one-pass mujs duk; do
        set -- $(stats "$w" $engine)
        echo "$1 $2" | awk -v w="$w" -v e="$engine" -v a="$ours_min" -v b="$ours_med" '{
            printf "%-8s %-9s min %8.3f med %8.3f ms | ours/%s ratio min %.3g med %.3g\n", w, e, $1, $2, e, a / $1, b / $2 }'
    done
    echo "$w result: $ours_result"
done
exit $status
