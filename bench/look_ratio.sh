#!/bin/sh
# Times RGB SPLIT against ffmpeg's rgbashift filter on the same
# 1920 x 1080 frame in one run, and prints min and median of each side and
# the ratio engine / ffmpeg (above 1: the engine is slower). NOISE is set
# beside its copy floor only.
#
# Both sides get the same thread count (argument 2, default 1: the engine's
# OpenMP team, the filter graph's nb_threads and every filter's threads) and it is printed.
# Both sides hold the very same bytes in memory and run in one process:
# ffmpeg's filter graph through libavfilter as one more benchmark of the
# engine's program (bm_lavfi_peer), the two sides' short samples
# interleaved at random (bench/peer_ratio_lib.sh, peer_together); a sample
# of either side is its mean time per frame, no start-up, demuxing or
# copying in it.
#
# What differs: RGB SPLIT moves red right and blue left by 8 and wraps the
# uncovered columns round; rgbashift=rh=8:bh=-8 smears the edge column
# instead (same bytes moved, same output size). Both ffmpeg filters work on
# planes and would convert packed bgra first, so the same bytes go in as
# gbrap. NOISE at grain 0 copies a
# noise texture row by row from random places, scales it to the frame with
# Lanczos (a 1:1 resize at grain 0) and cross-fades it in at 40 of 255,
# every frame; ffmpeg's noise=alls=40:allf=t draws a fresh random value per
# byte and adds it: another operation, so NOISE is set beside the plain
# copy of the frame (on the stage's thread count, interleaved) only.
# Usage: bench/look_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
. bench/peer_ratio_lib.sh
peer_start look_bench 5 "$@"

LOOK_BENCH_FRAMES="$frames" LOOK_BENCH_THREADS="$threads" peer_engine look_bench \
    --benchmark_filter='bm_copy'

peer_heading 1920x1080 bm_copy/real_time
compare "RGB SPLIT / rgbashift" bm_stage/0/real_time "[0:v]rgbashift=rh=8:bh=-8" gbrap:frame.raw
floor_only "NOISE grain 0 level 40" "ffmpeg's noise adds fresh random values, NOISE blends in a resized texture" \
    bm_stage/1/real_time
