#!/bin/sh
# Times the engine's bilinear picture scaling against stb_image_resize's
# triangle filter on the same 1920 x 1080 input, in one run, and prints the
# ratio for each output size (above 1: the engine is slower).
# Usage: bench/scale_ratio.sh [build dir]   (default build-bench)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target gfx_bench >/dev/null
"$build/bench/gfx_bench" --benchmark_filter='bm_scale_' --benchmark_format=csv 2>/dev/null |
awk -F, '
    # Times are in milliseconds (the benchmarks set that unit).
    /^"bm_scale_engine\// { split($1, n, "/"); size = n[2] "x" n[3]; sub(/"$/, "", size); engine[size] = $3 }
    /^"bm_scale_stb\//    { split($1, n, "/"); size = n[2] "x" n[3]; sub(/"$/, "", size); stb[size] = $3 }
    END {
        for (s in engine)
            if (s in stb)
                printf "scale 1920x1080 -> %s: engine %.2f ms, stb_image_resize %.2f ms, ratio %.2f\n",
                       s, engine[s], stb[s], engine[s] / stb[s]
    }'
