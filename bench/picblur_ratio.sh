#!/bin/sh
# Times the picblur paint against ffmpeg on the same frames, in one run,
# and prints min and median of each side and the ratio engine / ffmpeg
# (above 1: the engine is slower):
#   the blend of a 1920 x 1080 picture into the trail at blur 64
#       ffmpeg blend=all_mode=normal:all_opacity=0.5 of the same two frames
#   a new choice of a 1024 x 768 picture: widened to 1920 x 1440 and blended
#       ffmpeg scale=1920:1440:flags=bilinear of the same picture (to gbrap),
#       a crop to 1920 x 1080 (no copy) and the same blend into the trail
# Both sides get the same thread count: one, then every processor (THREADS
# overrides the list; the engine's OpenMP team, the filter graph's
# nb_threads and every filter's threads, swscale's among them, since blend
# and scale both slice their rows), and it is printed.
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
# widening is a 4-tap bilinear of 16 x 16 weight steps into packed BGRA,
# ffmpeg's is swscale's bilinear converting to planes as it scales.
# Usage: bench/picblur_ratio.sh [build dir]   (default build-bench)
set -e
cd "$(dirname "$0")/.."
. bench/peer_ratio_lib.sh
THREADS=${THREADS:-"1 $(getconf _NPROCESSORS_ONLN)"}
build=${1:-build-bench}
repeats=${REPEATS:-5}
peer_prepare picblur_bench

for threads in $THREADS; do
    PICBLUR_BENCH_FILES="$frames" peer_engine picblur_bench \
        --benchmark_filter="bm_(copy|picblur_blend|picblur_widen)/$threads\$"
    peer_heading 1920x1080 bm_copy/$threads
    compare "blend / blend normal 0.5" bm_picblur_blend/$threads \
        "[0:v][1:v]blend=all_mode=normal:all_opacity=0.5" gbrap:frame.raw gbrap:trail.raw
    compare "widen / scale+crop+blend" bm_picblur_widen/$threads \
        "[0:v]scale=1920:1440:flags=bilinear,format=gbrap,crop=1920:1080:0:0[w];[w][1:v]blend=all_mode=normal:all_opacity=0.5" \
        bgra:small.raw:1024x768 gbrap:trail.raw
done
