#!/bin/sh
# Times the scene fades "cross" (half way) and "adds" (w 127) against
# ffmpeg's blend=all_mode=normal:all_opacity=0.5 and blend=all_mode=addition
# on the same two 1920 x 1080 frames, in one run, and prints the ratios
# (above 1: the engine is slower), with the plain frame copy for scale.
# Both sides run with the same thread count (THREADS, default 2): the
# engine's OpenMP team and ffmpeg's -threads and -filter_threads.
# Each side is measured REPEATS times (default 5); min and median are shown
# and the ratio uses the medians.
# What differs: ffmpeg blends planar gbrap frames (the very same bytes) and
# its time per frame includes reading the raw input, taken as the difference
# of a run of 101 frames and a run of 1 so start-up drops out; the engine's
# adds at w 127 adds 127/128 of the live frame, not all of it.
# Usage: bench/scene_fade_ratio.sh [build dir]   (default build-bench)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
threads=${THREADS:-2}
repeats=${REPEATS:-5}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target fx_scene_bench >/dev/null

frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT

# min and median of the numbers on standard input
stats() {
    sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f\n", v[1], m }'
}

# Engine times in milliseconds, one line per repetition.
FX_BENCH_FRAMES="$frames" OMP_NUM_THREADS=$threads "$build/bench/fx_scene_bench" \
    --benchmark_repetitions="$repeats" --benchmark_format=csv 2>/dev/null >"$frames/engine.csv"
engine() {
    awk -F, -v name="\"$1/real_time\"" '$1 == name { print $3 }' "$frames/engine.csv" | stats
}

# Wall time in milliseconds of ffmpeg blending the pair $2 times with mode $1.
ffmpeg_run() {
    loops=$(($2 - 1))
    start=$(date +%s%N)
    ffmpeg -hide_banner -loglevel error -nostdin -threads "$threads" -filter_threads "$threads" \
        -f rawvideo -pix_fmt gbrap -s 1920x1080 -stream_loop "$loops" -i "$frames/snap.raw" \
        -f rawvideo -pix_fmt gbrap -s 1920x1080 -stream_loop "$loops" -i "$frames/live.raw" \
        -filter_complex "[0:v][1:v]blend=$1" -f null -
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
peer() {
    i=0
    while [ $i -lt "$repeats" ]; do
        short=$(ffmpeg_run "$1" 1)
        long=$(ffmpeg_run "$1" 101)
        awk -v s="$short" -v l="$long" 'BEGIN { printf "%.3f\n", (l - s) / 100 }'
        i=$((i + 1))
    done | stats
}

echo "threads: $threads (engine OpenMP, ffmpeg -threads/-filter_threads), repeats: $repeats"
set -- $(engine bm_frame_copy)
echo "frame copy 1920x1080: min $1 ms, median $2 ms"
for pair in "cross bm_fade_cross all_mode=normal:all_opacity=0.5" \
            "adds bm_fade_adds all_mode=addition"; do
    set -- $pair
    what=$1 bench=$2 mode=$3
    set -- $(engine "$bench")
    e_min=$1 e_med=$2
    set -- $(peer "$mode")
    awk -v w="$what" -v m="$mode" -v a="$e_min" -v b="$e_med" -v c="$1" -v d="$2" 'BEGIN {
        if (d <= 0) { print w ": ffmpeg run too short to time"; exit 1 }
        printf "%s 1920x1080: engine min %.3f median %.3f ms, ffmpeg blend=%s min %.3f median %.3f ms, ratio %.2f\n",
               w, a, b, m, c, d, b / d
    }'
done
