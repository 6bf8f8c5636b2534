#!/bin/sh
# Times the picblur paint against ffmpeg on the same frames, in one run,
# and prints min and median of each side and the ratio engine / ffmpeg
# (above 1: the engine is slower):
#   the blend of a 1920 x 1080 picture into the trail at blur 64
#       ffmpeg blend=all_mode=normal:all_opacity=0.5 of the same two frames
#   a new choice of a 1024 x 768 picture: widened to 1920 x 1440 and blended
#       ffmpeg scale=1920:1440:flags=bilinear of the same picture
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
# BGRA, and the engine's paint also copies the trail into the frame through
# the colour cut (a plain copy's time is printed as the floor); the engine's
# widening is a 4-tap bilinear of 16 x 16 weight steps followed by the
# blend, ffmpeg's scale is swscale's bilinear alone.
# Usage: bench/picblur_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
. bench/peer_ratio_lib.sh
peer_start picblur_bench 5 "$@"

PICBLUR_BENCH_FILES="$frames" peer_engine picblur_bench \
    --benchmark_filter="bm_(copy|picblur_blend|picblur_widen)/$threads\$"

peer_heading 1920x1080 bm_copy/$threads
compare "blend / blend normal 0.5" bm_picblur_blend/$threads \
    "[0:v][1:v]blend=all_mode=normal:all_opacity=0.5" gbrap:frame.raw gbrap:trail.raw
compare "widen / scale 1920x1440" bm_picblur_widen/$threads \
    "[0:v]scale=1920:1440:flags=bilinear" bgra:small.raw:1024x768
