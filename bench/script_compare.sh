#!/bin/sh
# Runs bench/script_drawing.js in our interpreter (the script_bench
# benchmark) and in Debian's mujs and duktape command-line interpreters, in
# one run, checks that all three give the same result and prints the time
# ratios. Each engine's time is the best of several runs of the whole text;
# for mujs and duk the start-up of an empty script is taken off.
# Usage: bench/script_compare.sh [build-dir]   (a build with MORPHOTRACK_BENCH=ON;
#        default build-bench, configured and built here when missing)
# Needs: tools/install-deps.sh bench (mujs, duktape). The result must hold no comma (CSV).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
runs=15

if [ ! -x "$build/bench/script_bench" ]; then
    cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
    cmake --build "$build" --target script_bench >/dev/null
fi
for tool in mujs duk; do
    command -v $tool >/dev/null || { echo "$tool is missing: tools/install-deps.sh bench" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{ cat "$here/script_drawing.js"; echo; echo 'print(result);'; } >"$work/drawing.js"
echo 'print(1);' >"$work/empty.js"

# Best wall time in milliseconds of a command over $runs runs.
best_ms() {
    best=""
    i=0
    while [ $i -lt $runs ]; do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        t=$(( (end - start) / 1000 ))
        if [ -z "$best" ] || [ $t -lt $best ]; then best=$t; fi
        i=$((i + 1))
    done
    echo "$best"
}

csv=$("$build/bench/script_bench" --benchmark_filter=BM_script_drawing --benchmark_format=csv 2>/dev/null |
      grep '^"BM_script_drawing"')
ours_ms=$(echo "$csv" | cut -d, -f3)
ours_result=$(echo "$csv" | cut -d, -f8 | tr -d '"')

status=0
for tool in mujs duk; do
    result=$($tool "$work/drawing.js")
    if [ "$result" != "$ours_result" ]; then
        echo "$tool gives $result, ours $ours_result" >&2
        status=1
    fi
    us=$(( $(best_ms $tool "$work/drawing.js") - $(best_ms $tool "$work/empty.js") ))
    [ $us -lt 1 ] && us=1
    echo "$tool $us" >>"$work/times"
done

echo "script: bench/script_drawing.js (result $ours_result)"
awk -v ours="$ours_ms" '
    { printf "%-5s %10.3f ms   ours / %s = %.1f\n", $1, $2 / 1000, $1, ours / ($2 / 1000) }
    BEGIN { printf "ours  %10.3f ms\n", ours }' "$work/times"
exit $status
