#!/bin/sh
# Times the engine's bilinear picture scaling against swscale's fast
# bilinear filter (the same kind of filter: two taps each way) and
# stb_image_resize's triangle filter on the same 1920 x 1080 input in
# memory, in one run, and prints the ratios for each output size (above 1:
# the engine is slower). Ours and swscale get the same thread count
# (argument 2, default 1: the engine's OpenMP team over output rows,
# swscale's slice threads); stb has no threads and always runs on one (its
# ratio at more threads is ours on the team against stb on one). All run
# pinned to as many CPUs. Each side allocates its output inside the timing;
# swscale's context is made once outside it. REPEATS (default 15)
# repetitions of 0.2 s each, interleaved at random among the three sides
# in one process so a load that comes and goes meets all of them; minimum
# and median printed, and the ratios of both.
# Usage: bench/scale_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target gfx_bench >/dev/null
. bench/peer_ratio_lib.sh
threads=${2:-1}
peer_pin "$threads"
repeats=${REPEATS:-15}
echo "threads: engine $threads, swscale $threads, stb_image_resize 1; $repeats repetitions interleaved"
OMP_NUM_THREADS=$threads "$build/bench/gfx_bench" --benchmark_filter='bm_scale_' --benchmark_repetitions="$repeats" \
    --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2 --benchmark_format=csv 2>/dev/null |
awk -F, '
    # Times are in milliseconds (the benchmarks set that unit).
    /^"bm_scale_/ && !/_(mean|median|stddev|cv)"/ {
        split($1, n, "/"); who = n[1]; sub(/^"bm_scale_/, "", who); size = n[2] "x" n[3]; sub(/"$/, "", size)
        k = who SUBSEP size; c[k]++; t[k, c[k]] = $3; sizes[size] = 1
    }
    function stat(k,   i, j, v, m, tmp) {
        m = c[k]; for (i = 1; i <= m; i++) v[i] = t[k, i]
        for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (v[j] < v[i]) { tmp = v[i]; v[i] = v[j]; v[j] = tmp }
        smin = v[1]; smed = (m % 2) ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
    }
    END {
        for (s in sizes) {
            if (!(("engine" SUBSEP s) in c)) continue
            stat("engine" SUBSEP s); emin = smin; emed = smed
            printf "scale 1920x1080 -> %s: engine min %.2f med %.2f ms\n", s, emin, emed
            if (("swscale" SUBSEP s) in c) {
                stat("swscale" SUBSEP s)
                printf "    swscale fast bilinear to %s min %.2f med %.2f ms, ratio min %.3g med %.3g\n", s, smin, smed, emin / smin, emed / smed
            }
            if (("stb" SUBSEP s) in c) {
                stat("stb" SUBSEP s)
                printf "    stb_image_resize triangle to %s min %.2f med %.2f ms, ratio min %.3g med %.3g\n", s, smin, smed, emin / smin, emed / smed
            }
        }
    }'
