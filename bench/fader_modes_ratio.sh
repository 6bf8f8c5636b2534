#!/bin/sh
# Times the fader modes add, addsatur, dif, colorize, mapalfa and lumakey
# at value 128 against ffmpeg's blend (addition, difference, multiply),
# maskedmerge and lumakey followed by overlay, on the same 1920 x 1080
# frames in one process (bench/fader_peer_bench.cpp links Debian's
# libavfilter), with one thread and with every processor (THREADS
# overrides the list) on both sides, and prints
# the minimum and median of each (the two sides' samples run in a random
# order) with the ratios engine / ffmpeg (below
# 1: the engine is faster), each pass pinned to as many CPUs as it has
# threads, the same CPUs for both sides. What differs between the two sides is written
# at the top of bench/fader_peer_bench.cpp.
# The engine waits as shipped (its own pool) unless OMP_WAIT_POLICY is
# given (bench/peer_ratio_lib.sh, peer_pin).
# Usage: bench/fader_modes_ratio.sh [build dir] [runs]   (default build-bench, 41)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
runs=${2:-41}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target fader_peer_bench >/dev/null
. bench/peer_ratio_lib.sh
for threads in ${THREADS:-1 $(getconf _NPROCESSORS_ONLN)}; do
    peer_pin "$threads"
    "$build/bench/fader_peer_bench" "$threads" "$runs"
    echo
done
