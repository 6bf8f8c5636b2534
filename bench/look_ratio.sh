#!/bin/sh
# Times RGB SPLIT and NOISE against ffmpeg's rgbashift and noise filters on
# the same 1920 x 1080 frame in one run, and prints min and median of each
# side and the ratio engine / ffmpeg (above 1: the engine is slower).
#
# Both sides get the same thread count (argument 2, default 1: the engine's
# OpenMP team, ffmpeg's -threads and -filter_threads) and it is printed.
# The engine's input is in memory; ffmpeg reads the very same bytes as raw
# frames, and its per-frame time comes from two runs of different lengths,
# so start-up and the first read drop out.
#
# What differs: RGB SPLIT moves red right and blue left by 8 and wraps the
# uncovered columns round; rgbashift=rh=8:bh=-8 smears the edge column
# instead (same bytes moved, same output size). Both ffmpeg filters work on
# planes and would convert packed bgra first, so the same bytes go in as
# gbrap. NOISE at grain 0 copies a
# noise texture row by row, scales it to the frame with Lanczos (a 1:1
# resize at grain 0) and cross-fades it in at 40 of 255, every frame;
# noise=alls=40:allf=t draws a fresh random value per byte and adds it.
# Usage: bench/look_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
threads=${2:-1}
repeats=5
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target look_bench >/dev/null

. bench/peer_ratio_lib.sh

frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT

LOOK_BENCH_FRAMES="$frames" LOOK_BENCH_THREADS="$threads" "$build/bench/look_bench" \
    --benchmark_filter='bm_(copy|stage/(0|1)/)' --benchmark_repetitions=$repeats \
    --benchmark_format=csv 2>/dev/null | engine_times

echo "1920x1080, $threads thread(s) on each side, $repeats repeats"
c=$(engine_stats bm_copy/real_time)
echo "plain copy of the frame: min/median $c ms"
compare "RGB SPLIT / rgbashift" bm_stage/0/real_time "[0:v]rgbashift=rh=8:bh=-8" gbrap:frame.raw
compare "NOISE / noise" bm_stage/1/real_time "[0:v]noise=alls=40:allf=t" gbrap:frame.raw
