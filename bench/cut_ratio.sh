#!/bin/sh
# Times mk-schm's zooming window (type 1: a 960 x 540 window of a 1920 x 1080
# picture scaled bilinearly onto the 1920 x 1080 frame) against ffmpeg's
# crop=960:540,scale=1920:1080:flags=bilinear on the same picture, in one
# run, and prints the ratio (above 1: the engine is slower). Both sides run
# THREADS threads (default 1, then 2): the engine's OpenMP team, ffmpeg's
# filter graph's nb_threads and every filter's threads (the scaler's
# slices among them). Both run in one process (the engine's benchmark
# program with ffmpeg's graph as bm_lavfi_peer), PEER_SAMPLES samples a side
# (default 30) of a tenth of a second, interleaved at random; min and
# median are printed.
# Both sides hold the very same picture in memory: ffmpeg's graph runs in
# process through libavfilter, and a sample of either side is its mean
# time per frame over its sample time, no start-up, demuxing or copying in it.
# What differs: ffmpeg's bilinear weights are exact where the engine's use
# 4-bit fractions.
# Usage: bench/cut_ratio.sh [build dir]   (default build-bench)
set -e
cd "$(dirname "$0")/.."
build=${1:-build-bench}
. bench/peer_ratio_lib.sh
peer_prepare cut_sources_bench

# The engine's settings for peer_together's runs of single benchmarks; a
# first short run writes the picture, which ffmpeg's side reads when its
# first sample comes before the engine's.
engine_env="CUT_BENCH_FRAMES=$frames"
env $engine_env "$build/bench/cut_sources_bench" --benchmark_filter='^bm_mkschm_type1_crop_scale/1/real_time$' \
    --benchmark_min_time=0.01 >/dev/null 2>&1

graph="crop=960:540:480:270,scale=1920:1080:flags=bilinear,format=bgra"
for threads in ${THREADS:-1 2}; do
    # Times are in milliseconds (the benchmark sets that unit).
    # Both sides in one process, their samples interleaved at random, so a
    # passing load meets both.
    peer_together cut_sources_bench "bm_mkschm_type1_crop_scale/$threads/real_time" "$graph" bgra:picture.raw | awk -v t="$threads" -v n="$peer_samples" '{
        if ($4 <= 0) { print "ffmpeg run too short to time"; exit 1 }
        printf "crop 960x540 + bilinear scale to 1920x1080, %d thread(s), %d samples a side: engine min %.2f median %.2f ms, ffmpeg min %.2f median %.2f ms, ratio min %.3g med %.3g\n", t, n, $1, $2, $3, $4, $1 / $3, $2 / $4
    }'
    lavfi_describe "$graph" bgra:picture.raw
done
