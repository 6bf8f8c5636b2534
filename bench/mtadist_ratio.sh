#!/bin/sh
# Times mtadist at 1920 x 1080 against ffmpeg's remap on the same picture
# in one run and prints min and median of each side and the ratio engine /
# ffmpeg (above 1: the engine is slower).
#
# The benchmark writes the picture (frame.raw, bgra) and mtadist's source
# place of every pixel at the clock it runs at: the source column and the
# source row as 16-bit maps (xmap.pgm and ymap.pgm, and the same bytes as
# gray16le raw frames for the in-process graph). ffmpeg's remap then makes
# the very frame mtadist makes, one gathered pixel per pixel; mtadist
# works its 1,920 columns' places out afresh every frame (from the
# spectrum and the clock) and fills the frame row by row from them, while
# remap reads two 16-bit map values a pixel.
#
# Both sides get the same thread count (argument 2, default 1) and run in
# one process, their samples interleaved at random (bench/peer_ratio_lib.sh).
# Usage: bench/mtadist_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
. bench/peer_ratio_lib.sh
peer_start generative_bench 5 "$@"

GENERATIVE_BENCH_FRAMES="$frames" GENERATIVE_BENCH_THREADS="$threads" peer_engine generative_bench \
    --benchmark_filter='bm_(copy|mtadist)'

peer_heading 1920x1080 bm_copy/real_time
compare "mtadist / remap" bm_mtadist/real_time "[0:v][1:v][2:v]remap" \
    bgra:frame.raw gray16le:xmap.raw gray16le:ymap.raw
