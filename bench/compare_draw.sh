#!/bin/sh
# Times our drawing primitives and the same shapes drawn by public libraries
# (cairo for anti-aliased lines and flat triangles, Mesa llvmpipe through a
# surfaceless EGL context for textured triangles) in one run, and prints the
# ratios of wall time (above 1: ours is slower). Ours and llvmpipe run with
# the same number of threads (OMP_NUM_THREADS and LP_NUM_THREADS, THREADS,
# default 4); cairo's image backend draws on one thread.
#
# Usage: bench/compare_draw.sh [BUILD_DIR [THREADS]]   (default build-bench,
# configured with -DMORPHOTRACK_BENCH=ON and built in Release when missing)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
threads=${2:-4}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON
fi
cmake --build "$build" --target draw_bench draw_ref_bench
ours=$(mktemp) ref=$(mktemp)
trap 'rm -f "$ours" "$ref"' EXIT
echo "threads: ours $threads (OpenMP, passive waits), llvmpipe $threads (LP_NUM_THREADS), cairo 1"
OMP_NUM_THREADS=$threads OMP_WAIT_POLICY=passive "$build/bench/draw_bench" --benchmark_format=json >"$ours"
LP_NUM_THREADS=$threads "$build/bench/draw_ref_bench" --benchmark_format=json >"$ref"
python3 - "$ours" "$ref" <<'PY'
import json, sys

def times(path):
    out = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("error_occurred"):
            continue
        name = b["name"].split("/")[0]
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        out[name] = b["real_time"] * scale
    return out

ours, ref = times(sys.argv[1]), times(sys.argv[2])
library = {"lines_aa": "cairo", "triangles_fill": "cairo", "triangles_textured": "llvmpipe"}
print("%-20s %12s %12s %10s  %s" % ("drawing", "ours ms", "theirs ms", "ratio", "library"))
for name in sorted(ours):
    if name in ref:
        print("%-20s %12.3f %12.3f %10.2f  %s" % (name, ours[name], ref[name], ours[name] / ref[name],
                                                 library.get(name, "")))
    else:
        print("%-20s %12.3f %12s %10s" % (name, ours[name], "-", "-"))
PY
