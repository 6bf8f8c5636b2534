#!/bin/sh
# Times the fader mode "cross" at the middle value against ffmpeg's
# blend=all_mode=normal:all_opacity=0.5 on the same two 1920 x 1080 frames,
# in one run, and prints the ratio (above 1: the engine is slower).
# ffmpeg's blend works on planar frames, so the very same bytes go in as
# gbrap: the blend is per byte either way. Its time per frame is taken from
# two runs of different lengths, so start-up drops out; it still includes
# reading the raw frames.
# Usage: bench/fader_ratio.sh [build dir]   (default build-bench)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target mixer_bench >/dev/null

frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT

# Times are in milliseconds (the benchmark sets that unit).
engine=$(MIXER_BENCH_FRAMES="$frames" "$build/bench/mixer_bench" --benchmark_filter='bm_fader_cross' \
             --benchmark_format=csv 2>/dev/null | awk -F, '/^"bm_fader_cross/ { print $3 }')

# Wall time in milliseconds of ffmpeg blending the pair $1 times.
ffmpeg_ms() {
    loops=$(($1 - 1))
    start=$(date +%s%N)
    ffmpeg -hide_banner -loglevel error -nostdin \
        -f rawvideo -pix_fmt gbrap -s 1920x1080 -stream_loop "$loops" -i "$frames/left.raw" \
        -f rawvideo -pix_fmt gbrap -s 1920x1080 -stream_loop "$loops" -i "$frames/right.raw" \
        -filter_complex '[0:v][1:v]blend=all_mode=normal:all_opacity=0.5' -f null -
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

short=$(ffmpeg_ms 1)
long=$(ffmpeg_ms 101)
awk -v e="$engine" -v s="$short" -v l="$long" 'BEGIN {
    f = (l - s) / 100
    if (f <= 0) { print "ffmpeg run too short to time"; exit 1 }
    printf "cross 1920x1080: engine %.2f ms, ffmpeg blend %.2f ms, ratio %.2f\n", e, f, e / f
}'
