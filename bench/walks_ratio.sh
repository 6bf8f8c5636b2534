#!/bin/sh
# Times picplasma (a 1920 x 1080 picture walked row by row, rows in
# parallel) against the frei0r plasma generator run through ffmpeg's
# frei0r_src (size=1920x1080:framerate=60:filter_name=plasma) in one run,
# and prints the ratio (above 1: the engine is slower). One thread on both
# sides: the engine's OpenMP team, ffmpeg's graph's nb_threads and every
# filter's threads. There is no all-thread row: frei0r_src calls the
# plugin's update once per frame on one thread whatever the graph's
# threads (the plugin has no threads of its own), so a team of ours
# against it would set many threads against one. Both run in one process
# (the engine's benchmark program with ffmpeg's graph as bm_lavfi_peer),
# PEER_SAMPLES samples a side (default 30) of a tenth of a second,
# interleaved at random; min and median are printed.
# ffmpeg's graph runs in process through libavfilter and a sample of
# either side is its mean time per frame over its sample time, no start-up
# in it.
# What differs: not the same operation. The plugin computes its plasma
# from sines and palettes, the engine walks a picture through a step
# table; both write 1920 x 1080 32-bit frames, and no peer walks a
# picture. ffmpeg's frei0r_src refuses an empty parameter list, so the
# plugin's parameters are given explicitly.
# Usage: bench/walks_ratio.sh [build dir]   (default build-bench)
set -e
cd "$(dirname "$0")/.."
build=${1:-build-bench}
. bench/peer_ratio_lib.sh
threads=1
peer_prepare walks_bench

plasma='frei0r_src=size=1920x1080:framerate=60:filter_name=plasma:filter_params=0.5|0.5'

# Both sides in one process, their samples interleaved at random, so a
# passing load meets both.
peer_together walks_bench "bm_picplasma/$threads/real_time" "$plasma" | awk -v t="$threads" -v n="$peer_samples" '{
    if ($4 <= 0) { print "ffmpeg run too short to time"; exit 1 }
    printf "picplasma vs frei0r plasma, 1920x1080, %d thread(s), %d samples a side: engine min %.2f median %.2f ms, frei0r min %.2f median %.2f ms, ratio min %.3g med %.3g\n", t, n, $1, $2, $3, $4, $1 / $3, $2 / $4
}'
lavfi_describe "$plasma"
