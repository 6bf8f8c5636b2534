#!/bin/sh
# Times the fader mode "cross" at the middle value against ffmpeg's
# blend=all_mode=normal:all_opacity=0.5 on the very same two 1920 x 1080
# frames, both in one process and from memory (bench/fader_peer_bench.cpp
# feeds libavfilter's graph from frames it holds), with the same thread
# count on both sides (the engine's OpenMP team and the graph's
# nb_threads), one thread and THREADS (default: every processor). It prints the minimum
# and median of RUNS samples a side (each the mean of frames lasting about
# 25 ms; the two sides' samples run in a random order)
# and the ratios engine / ffmpeg (above 1: the
# engine is slower), each pass pinned to as many CPUs as it has threads
# (the same CPUs for both sides). What differs: ffmpeg blends planar frames, so the same
# bytes go in as gbrap; the blend is per byte either way.
# Usage: bench/fader_ratio.sh [build dir] [THREADS] [RUNS]   (default build-bench, every processor, 41)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
threads=${2:-$(getconf _NPROCESSORS_ONLN)}
runs=${3:-41}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target fader_peer_bench >/dev/null
. bench/peer_ratio_lib.sh
for t in 1 "$threads"; do
    peer_pin "$t"
    echo "threads: engine $t, ffmpeg $t"
    "$build/bench/fader_peer_bench" "$t" "$runs" cross
done
