#!/bin/sh
# Times the slider's transitions against ffmpeg on the same frames, in one
# run, and prints min and median of each side and the ratio engine / ffmpeg
# (above 1: the engine is slower):
#   the cross-fade of two 1920 x 1080 slides at level 128
#       ffmpeg blend=all_mode=normal:all_opacity=0.5 of the same two frames
#   the luma wipe of the same slides at level 128, against the same blend
# Both sides get the same thread count (argument 2, default 1: the engine's
# OpenMP team, ffmpeg's -threads and -filter_threads) and it is printed.
# The engine reads its slides from memory; ffmpeg reads the same bytes as
# raw frames, and its per-frame time comes from two runs of different
# lengths, so start-up and the first read drop out.
#
# What differs: ffmpeg's blend works on gbrap planes, the engine's on packed
# BGRA; the luma wipe also looks up one weight per pixel from the next
# slide's colour sum, which ffmpeg's normal blend has no counterpart for.
# Usage: bench/slider_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
threads=${2:-1}
repeats=5
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target slider_bench >/dev/null

. bench/peer_ratio_lib.sh

frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT

SLIDER_BENCH_FILES="$frames" "$build/bench/slider_bench" \
    --benchmark_filter="bm_(copy|slider_crossfade|slider_luma_wipe)/$threads\$" --benchmark_repetitions=$repeats \
    --benchmark_format=csv 2>/dev/null | engine_times

echo "1920x1080, $threads thread(s) on each side, $repeats repeats"
c=$(engine_stats bm_copy/$threads)
echo "plain copy of the frame: min/median $c ms"
compare "cross-fade / blend normal 0.5" bm_slider_crossfade/$threads \
    "[0:v][1:v]blend=all_mode=normal:all_opacity=0.5" gbrap:a.raw gbrap:b.raw
compare "luma wipe / blend normal 0.5" bm_slider_luma_wipe/$threads \
    "[0:v][1:v]blend=all_mode=normal:all_opacity=0.5" gbrap:a.raw gbrap:b.raw
