#!/bin/sh
# Times the shader pass's mixing modes "cross", "add" and "dif" at level 128
# against ffmpeg's blend filter (all_mode=normal:all_opacity=0.5, addition
# and difference) on the same two 1920 x 1080 frames, in one run, and
# prints the ratios (above 1: the engine is slower). Both sides get the same
# thread count (argument 2, default 4: the engine's OpenMP team, ffmpeg's
# filter graph's nb_threads and every filter's threads), printed, and run
# pinned to as many CPUs;
# PEER_SAMPLES samples a side (default 30), and min and median of each side
# are shown with the ratios of both.
# What differs: ffmpeg's blend works on planar frames, so the same bytes go
# in as gbrap; its "addition" saturates where "add" folds back and its
# "difference" is |a - b| where "dif" subtracts a scaled share; both are one
# pass over every byte, as ours.
# Both sides hold the very same bytes in memory and run in one process:
# ffmpeg's filter graph through libavfilter as one more benchmark of the
# engine's program (bm_lavfi_peer), the two sides' short samples
# interleaved at random (bench/peer_ratio_lib.sh, peer_together); a sample
# of either side is its mean time per frame, no start-up, demuxing or
# copying in it.
# Usage: bench/gpu_mix_ratio.sh [build dir] [threads]   (default build-bench, 4)
set -e
cd "$(dirname "$0")/.."
. bench/peer_ratio_lib.sh
peer_start gpu_bench 5 "${1:-build-bench}" "${2:-4}"
echo "threads: engine $threads (waits: $(peer_waits)), ffmpeg $threads"

export OMP_NUM_THREADS="$threads"
GPU_BENCH_FRAMES="$frames" peer_engine gpu_bench --benchmark_filter='^bm_(copy|mix/(0|4|6))$'

peer_heading 1920x1080 bm_copy
compare "cross / blend normal 0.5" bm_mix/0 "[0:v][1:v]blend=all_mode=normal:all_opacity=0.5" \
    gbrap:first.raw gbrap:second.raw
compare "add / blend addition" bm_mix/4 "[0:v][1:v]blend=all_mode=addition" gbrap:first.raw gbrap:second.raw
compare "dif / blend difference" bm_mix/6 "[0:v][1:v]blend=all_mode=difference" gbrap:first.raw gbrap:second.raw
