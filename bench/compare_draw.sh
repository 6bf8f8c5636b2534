#!/bin/sh
# Times our drawing primitives and the same shapes drawn by public libraries
# (cairo for anti-aliased lines and circle outlines, flat triangles and geneviz's discs and
# rectangle blends, Mesa llvmpipe through a
# surfaceless EGL context for textured triangles) in one run, and prints the
# ratios of wall time (above 1: ours is slower). Ours and llvmpipe run with
# the same number of threads (OMP_NUM_THREADS and LP_NUM_THREADS, THREADS,
# default 4); cairo's image backend draws on one thread. Both programs are
# pinned to the same THREADS CPUs and run in turn, REPEATS rounds (default
# 9; every other round the peer goes first), so a load that comes and goes
# on a shared machine meets both; minimum and median over all the samples
# are printed, and the ratios of both.
#
# mk-3d's passes over the 30,000-face sphere (bench/mk3d_bench, the whole
# paint with culling, clipping and sorting) are set against llvmpipe drawing
# the very triangles it drew, in its order, and reading the frame back.
#
# Usage: bench/compare_draw.sh [BUILD_DIR [THREADS]]   (default build-bench,
# configured with -DMORPHOTRACK_BENCH=ON and built in Release when missing)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
threads=${2:-4}
repeats=${REPEATS:-9}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON
fi
cmake --build "$build" --target draw_bench draw_ref_bench geneviz_scene_bench mk3d_bench run_dir >/dev/null
. bench/peer_ratio_lib.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
peer_pin "$threads"
echo "threads: ours $threads (waits: $(peer_waits)), llvmpipe $threads (LP_NUM_THREADS), cairo 1; $repeats rounds"
# Short samples (0.1 s, five a round) so the minimum can find the moments
# the other work leaves the CPUs alone.
samples="--benchmark_repetitions=5 --benchmark_min_time=0.1 --benchmark_format=json"
# mk-3d's passes: the triangles its textured pass hands the hooks, in its
# order, are written once for llvmpipe to draw the same.
MK3D_DUMP="$work/mk3d.tris" "$build/bench/mk3d_bench" --benchmark_filter=mk3d_textured \
    --benchmark_min_time=0.01 >/dev/null
ours() {
    OMP_NUM_THREADS=$threads "$build/bench/draw_bench" $samples >"$work/ours.$1"
    OMP_NUM_THREADS=$threads "$build/bench/geneviz_scene_bench" \
        --benchmark_filter='geneviz_(discs|blends)' $samples >"$work/ours.geneviz.$1"
    OMP_NUM_THREADS=$threads "$build/bench/mk3d_bench" $samples >"$work/ours.mk3d.$1"
}
theirs() {
    LP_NUM_THREADS=$threads MK3D_TRIANGLES="$work/mk3d.tris" "$build/bench/draw_ref_bench" $samples >"$work/ref.$1"
}
r=0
while [ $r -lt "$repeats" ]; do
    if [ $((r % 2)) -eq 0 ]; then ours $r; theirs $r; else theirs $r; ours $r; fi
    r=$((r + 1))
done
python3 - "$work" <<'PY'
import glob, json, statistics, sys

def times(prefix):
    out = {}
    for path in sorted(glob.glob(sys.argv[1] + "/" + prefix + ".*")):
        for b in json.load(open(path))["benchmarks"]:
            if b.get("error_occurred") or b.get("run_type") == "aggregate":
                continue
            name = b["name"].split("/")[0]
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
            out.setdefault(name, []).append(b["real_time"] * scale)
    return {k: (min(v), statistics.median(v)) for k, v in out.items()}

ours, ref = times("ours"), times("ref")
library = {"lines_aa": "cairo", "circles_aa": "cairo", "triangles_fill": "cairo", "triangles_textured": "llvmpipe",
           "geneviz_discs": "cairo", "geneviz_blends": "cairo",
           "mk3d_textured": "llvmpipe", "mk3d_flat": "llvmpipe", "mk3d_wire": "llvmpipe"}
for name in sorted(ours):
    o = ours[name]
    if name in ref:
        t = ref[name]
        print("%-20s ours min %8.3f med %8.3f ms | %-8s min %8.3f med %8.3f ms | ratio min %.3g med %.3g" %
              (name, o[0], o[1], library.get(name, ""), t[0], t[1], o[0] / t[0], o[1] / t[1]))
    else:
        print("%-20s ours min %8.3f med %8.3f ms (no peer)" % (name, o[0], o[1]))
PY
