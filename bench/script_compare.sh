#!/bin/sh
# Runs the script workloads bench/script_*.js (drawing, numeric, strings,
# calls, members) in our interpreter (the script_bench benchmark, replaying
# reader and plain one-pass reader) and in Debian's mujs and duktape
# command-line interpreters, in one run, checks that all engines give the
# same result and prints the times (min and median of several repeats) and
# the ratios ours / peer on the minimum. Everything runs on one thread.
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
runs=5
copies=20
workloads="drawing numeric strings calls members"

if [ ! -x "$build/bench/script_bench" ]; then
    cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
    cmake --build "$build" --target script_bench >/dev/null
fi
for tool in mujs duk; do
    command -v $tool >/dev/null || { echo "$tool is missing: tools/install-deps.sh bench" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "min median" wall time in microseconds of a command over $runs runs.
times_us() {
    i=0
    while [ $i -lt $runs ]; do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        echo $(( (end - start) / 1000 ))
        i=$((i + 1))
    done | sort -n | awk '{ t[NR] = $1 } END { print t[1], t[int((NR + 1) / 2)] }'
}

"$build/bench/script_bench" --benchmark_filter='^BM_script(_one_pass)?/' --benchmark_repetitions=5 \
    --benchmark_format=csv 2>/dev/null >"$work/ours.csv"

# "min median" in microseconds and the result of one of our benchmarks.
ours() {
    label=$(grep "^\"$1/$2\"," "$work/ours.csv" | head -1 | cut -d, -f8 | tr -d '"')
    grep "^\"$1/$2\"," "$work/ours.csv" | cut -d, -f3 | sort -g |
        awk -v label="$label" '{ t[NR] = $1 * 1000 } END { print t[1], t[int((NR + 1) / 2)], label }'
}

status=0
echo "threads: ours 1, mujs 1, duktape 1; peers: $copies copies of the text per process, $runs runs"
printf '%-8s %-9s %12s %12s %8s\n' workload engine "min ms" "median ms" "ours/x"
for w in $workloads; do
    { cat "$here/script_$w.js"; echo; echo 'print(result);'; } >"$work/$w.js"
    i=0
    while [ $i -lt $copies ]; do cat "$here/script_$w.js"; echo; i=$((i + 1)); done >"$work/${w}_copies.js"
    echo 'print(result);' >>"$work/${w}_copies.js"
    set -- $(ours BM_script "$w")
    ours_min=$1 ours_med=$2 ours_result=$3
    set -- $(ours BM_script_one_pass "$w")
    pass_min=$1 pass_med=$2
    printf '%-8s %-9s %12.3f %12.3f\n' "$w" ours "$(echo "$ours_min / 1000" | bc -l)" "$(echo "$ours_med / 1000" | bc -l)"
    printf '%-8s %-9s %12.3f %12.3f %8.2f\n' "$w" one-pass "$(echo "$pass_min / 1000" | bc -l)" \
        "$(echo "$pass_med / 1000" | bc -l)" "$(echo "$ours_min / $pass_min" | bc -l)"
    for tool in mujs duk; do
        result=$($tool "$work/$w.js")
        copies_result=$($tool "$work/${w}_copies.js")
        if [ "$result" != "$ours_result" ] || [ "$copies_result" != "$ours_result" ]; then
            echo "$w: $tool gives $result ($copies_result over $copies copies), ours $ours_result" >&2
            status=1
        fi
        set -- $(times_us $tool "$work/${w}_copies.js")
        min=$(($1 / copies)) med=$(($2 / copies))
        [ $min -lt 1 ] && min=1
        [ $med -lt 1 ] && med=1
        printf '%-8s %-9s %12.3f %12.3f %8.2f\n' "$w" $tool "$(echo "$min / 1000" | bc -l)" \
            "$(echo "$med / 1000" | bc -l)" "$(echo "$ours_min / $min" | bc -l)"
    done
    echo "$w result: $ours_result"
done
exit $status
