#!/bin/sh
# Runs the script workloads bench/script_*.js (drawing, numeric, strings,
# calls, members; arrays of 1,000 and 10,000 elements read and written by
# index, push and pop, a 100 x 100 grid of nested arrays, small objects
# sorted by a key, a table of 5,000 string keys) in our interpreter (replaying reader and plain one-pass
# reader) and in mujs and duktape, in one run, checks that all engines give
# the same result and prints the times (min and median) and the ratios
# ours / peer on the minimum and on the median.
# All of it happens in one process, script_bench, which links Debian's
# libmujs and libduktape: every run is a fresh interpreter with its standard
# library running the whole text, timed the same way for all engines, with
# no process start-up in any figure. Everything runs on one thread, pinned
# to one CPU, and the REPEATS repetitions (default 30, 0.05 s each) of every
# engine and workload are interleaved at random, so a load that comes and
# goes on this shared machine meets all engines alike; the minimum is the
# figure least moved by it.
# What differs: the peers compile to bytecode; ours compiles expressions
# and simple statements to trees when they first run and reads the rest
# (loops, var, function definitions) from its cached tokens. Ours has the
# engine's general and math natives; the peers their standard libraries.
# Usage: [REPEATS=n] [WORKLOADS="names"] [SCRIPT_BENCH=binary] [SCRIPT_CLOCK=cpu] bench/script_compare.sh [build-dir]   (a build with MORPHOTRACK_BENCH=ON;
#        default build-bench, configured and built here)
# Needs: tools/install-deps.sh bench (libmujs-dev, duktape-dev). Results must hold no comma (CSV).
set -e
cd "$(dirname "$0")/.."
build=${1:-build-bench}
repeats=${REPEATS:-30}
workloads=${WORKLOADS:-"drawing numeric strings calls members arrays arrays_big stack grid sort table"}

# SCRIPT_BENCH names a script_bench built elsewhere (an older version, for a
# before-and-after figure); otherwise the one of the build dir is built.
bench_bin=${SCRIPT_BENCH:-$build/bench/script_bench}
if [ -z "${SCRIPT_BENCH:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
    cmake --build "$build" --target script_bench >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. bench/peer_ratio_lib.sh
peer_pin 1

"$bench_bin" --benchmark_filter="^BM_(script|script_one_pass|mujs|duk)/($(echo $workloads | tr ' ' '|'))\$" \
    --benchmark_repetitions="$repeats" --benchmark_enable_random_interleaving=true --benchmark_min_time=0.05 \
    --benchmark_format=csv 2>/dev/null | grep -v '_\(mean\|median\|stddev\|cv\)"' >"$work/all.csv"
grep -q '^"BM_mujs/' "$work/all.csv" ||
    { echo "script_bench has no peers: tools/install-deps.sh bench, then reconfigure $build" >&2; exit 1; }

# "min median" in milliseconds of benchmark $1/$2: wall time, or with
# SCRIPT_CLOCK=cpu the thread's processor time, which a machine whose other
# processes take the pinned CPU away for a while moves less.
clock_field=3
[ "${SCRIPT_CLOCK:-}" = cpu ] && clock_field=4
script_times() {
    grep "^\"$1/$2\"," "$work/all.csv" | cut -d, -f$clock_field | min_median
}
# The result the benchmark $1/$2 left in its label.
script_result() {
    grep "^\"$1/$2\"," "$work/all.csv" | head -n 1 | cut -d, -f8 | tr -d '"'
}

status=0
echo "threads: ours 1, mujs 1, duktape 1 (one process); $repeats repetitions interleaved; clock: ${SCRIPT_CLOCK:-wall}"
for w in $workloads; do
    ours_result=$(script_result BM_script "$w")
    for b in BM_script_one_pass BM_mujs BM_duk; do
        if [ "$(script_result $b "$w")" != "$ours_result" ]; then
            echo "$w: $b gives $(script_result $b "$w"), ours $ours_result" >&2
            status=1
        fi
    done
    set -- $(script_times BM_script "$w")
    ours_min=$1 ours_med=$2
    printf '%-8s %-9s min %8.3f med %8.3f ms\n' "$w" ours "$ours_min" "$ours_med"
    for pair in one-pass:BM_script_one_pass mujs:BM_mujs duk:BM_duk; do
        echo "$(script_times "${pair#*:}" "$w")" | awk -v w="$w" -v e="${pair%%:*}" -v a="$ours_min" -v b="$ours_med" '{
            printf "%-8s %-9s min %8.3f med %8.3f ms | ours/%s ratio min %.3g med %.3g\n", w, e, $1, $2, e, a / $1, b / $2 }'
    done
    echo "$w result: $ours_result"
done
exit $status
