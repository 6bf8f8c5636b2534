#!/bin/sh
# Times OVERLAY and GRAD MAP's painting against ffmpeg's overlay and
# pseudocolor on the same 1920 x 1080 inputs in one run, and prints min and
# median of each side and the ratio engine / ffmpeg (above 1: the engine is
# slower). The bench also prints VECTORIZE and VECT GRAD, which have no
# filter to compare with, beside a plain copy of the frame.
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
# What differs: OVERLAY "alfa" at level 255 blends the 100 x 50 picture
# (with alpha) into the frame at (910, 515) in place, as
# overlay=x=910:y=515:format=rgb does with the same bgra bytes (overlay's
# default format, yuv420, would time two conversions of the inputs);
# ffmpeg also hands the whole frame through its graph, while the engine's
# bench restores only the picture's rectangle before each run, so the
# engine blends into bytes in its first-level cache. GRAD MAP at level 0 paints the 256-entry gradient of the ring
# map into a bgra frame (one lookup and one 32-bit store a pixel);
# pseudocolor looks up three component tables from the map (given as gbrp,
# the map in every plane) and writes three planes.
# Usage: bench/mesh_gradient_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
. bench/peer_ratio_lib.sh
peer_start mesh_gradient_bench 5 "$@"

MESH_BENCH_FRAMES="$frames" MESH_BENCH_THREADS="$threads" peer_engine mesh_gradient_bench

peer_heading 1920x1080 bm_copy/real_time
for case in "0 VECTORIZE flat 1000" "1 VECTORIZE wire 1000" "4 VECT GRAD cached" "5 VECT GRAD radial moving" \
    "6 VECT GRAD angle moving" "3 GRAD MAP colorize 150" "8 OVERLAY add"; do
    echo "$case: min/median $(engine_stats "bm_stage/${case%% *}/real_time") ms (no peer)"
done
compare "OVERLAY alfa / overlay" bm_stage/7/real_time "[0:v][1:v]overlay=x=910:y=515:format=rgb" \
    bgra:frame.raw bgra:pic.raw:100x50
compare "GRAD MAP paint / pseudocolor" bm_stage/2/real_time \
    "[0:v]pseudocolor=c0='60+val*195/255':c1='val*200/255':c2='120-val*80/255':i=0" gbrp:map.raw
