#!/bin/sh
# Times the shader pass's mixing modes "cross", "add" and "dif" at level 128
# against ffmpeg's blend filter (all_mode=normal:all_opacity=0.5, addition
# and difference) on the same two 1920 x 1080 frames, in one run, and
# prints the ratios (above 1: the engine is slower). The engine's thread
# count is OpenMP's default (printed); ffmpeg runs with -threads 0 (its
# default, one per processor) and its filter threads as it chooses.
# What differs: ffmpeg's blend works on planar frames, so the same bytes go
# in as gbrap; its "addition" saturates where "add" folds back and its
# "difference" is |a - b| where "dif" subtracts a scaled share; both are one
# pass over every byte, as ours. ffmpeg's time per frame comes from two
# runs of different lengths, so start-up drops out; it still includes
# reading the raw frames.
# Usage: bench/gpu_mix_ratio.sh [build dir]   (default build-bench)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target gpu_bench >/dev/null

frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
echo "engine threads: ${OMP_NUM_THREADS:-$(nproc) (OpenMP default)}"

# Minimum of five repeats, in milliseconds.
engine_ms() {
    GPU_BENCH_FRAMES="$frames" "$build/bench/gpu_bench" --benchmark_filter="^bm_mix/$1\$" \
        --benchmark_repetitions=5 --benchmark_format=csv 2>/dev/null |
        awk -F, '/^"bm_mix\/[0-9]+"/ { if (min == "" || $3 < min) min = $3 } END { print min }'
}

ffmpeg_ms() {
    loops=$(($2 - 1))
    start=$(date +%s%N)
    ffmpeg -hide_banner -loglevel error -nostdin -threads 0 \
        -f rawvideo -pix_fmt gbrap -s 1920x1080 -stream_loop "$loops" -i "$frames/first.raw" \
        -f rawvideo -pix_fmt gbrap -s 1920x1080 -stream_loop "$loops" -i "$frames/second.raw" \
        -filter_complex "[0:v][1:v]blend=$1" -f null -
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

compare() {
    engine=$(engine_ms "$1")
    short=$(ffmpeg_ms "$3" 1)
    long=$(ffmpeg_ms "$3" 101)
    awk -v n="$2" -v e="$engine" -v s="$short" -v l="$long" 'BEGIN {
        f = (l - s) / 100
        if (f <= 0) { print n ": ffmpeg run too short to time"; exit 0 }
        printf "%s 1920x1080: engine %.2f ms, ffmpeg %.2f ms, ratio %.2f\n", n, e, f, e / f
    }'
}

compare 0 cross all_mode=normal:all_opacity=0.5
compare 4 add all_mode=addition
compare 6 dif all_mode=difference
