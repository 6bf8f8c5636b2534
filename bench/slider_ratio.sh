#!/bin/sh
# Times the slider's transitions against ffmpeg on the same frames, in one
# run, and prints min and median of each side and the ratio engine / ffmpeg
# (above 1: the engine is slower):
#   the cross-fade of two 1920 x 1080 slides at level 128
#       ffmpeg blend=all_mode=normal:all_opacity=0.5 of the same two frames
#   the luma wipe of the same slides at level 128, against the same blend
# Both sides get the same thread count (argument 2, default 1: the engine's
# OpenMP team, the filter graph's nb_threads and every filter's threads) and it is printed.
# Both sides hold the very same bytes in memory and run in one process:
# ffmpeg's filter graph through libavfilter as one more benchmark of the
# engine's program (bm_lavfi_peer), the two sides' short samples
# interleaved at random (bench/peer_ratio_lib.sh, peer_together); a sample
# of either side is its mean time per frame, no start-up, demuxing or
# copying in it.
#
# What differs: ffmpeg's blend works on gbrap planes, the engine's on packed
# BGRA; the luma wipe also looks up one weight per pixel from the next
# slide's colour sum, which ffmpeg's normal blend has no counterpart for.
# Usage: bench/slider_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
. bench/peer_ratio_lib.sh
peer_start slider_bench 5 "$@"

SLIDER_BENCH_FILES="$frames" peer_engine slider_bench \
    --benchmark_filter="bm_(copy|slider_crossfade|slider_luma_wipe)/$threads\$"

peer_heading 1920x1080 bm_copy/$threads
compare "cross-fade / blend normal 0.5" bm_slider_crossfade/$threads \
    "[0:v][1:v]blend=all_mode=normal:all_opacity=0.5" gbrap:a.raw gbrap:b.raw
compare "luma wipe / blend normal 0.5" bm_slider_luma_wipe/$threads \
    "[0:v][1:v]blend=all_mode=normal:all_opacity=0.5" gbrap:a.raw gbrap:b.raw
