#!/bin/sh
# Times the capture source's YUYV conversion of a 1920 x 1080 frame and its
# scale-map path to 1280 x 720 against ffmpeg on the same frame, in one
# run, one thread on each side (OMP_NUM_THREADS=1; ffmpeg -threads 1
# -filter_threads 1), five repeats each, and prints min, median and the
# engine/ffmpeg ratio (above 1: the engine is slower).
# What differs: ffmpeg's times include reading the raw frame from the page
# cache and its per-frame pipeline; ours convert from memory. ffmpeg's scale
# also converts to bgra in the same pass; ours reads the converted slot.
# Usage: bench/capture_ratio.sh [build dir]   (default build-bench)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target capture_bench >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
head -c $((1920 * 1080 * 2)) /dev/urandom >"$tmp/frame.yuv"
frames=100
peer() {    # ms per frame of one ffmpeg run
    ffmpeg -hide_banner -nostdin -benchmark -threads 1 -filter_threads 1 -stream_loop $((frames - 1)) \
        -f rawvideo -pix_fmt yuyv422 -s 1920x1080 -i "$tmp/frame.yuv" "$@" -f null - 2>&1 |
        sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p' | awk -v n=$frames '{ printf "%.3f\n", $1 * 1000 / n }'
}
stats() { sort -n | awk '{ v[NR] = $1 } END { printf "%s %s\n", v[1], v[int((NR + 1) / 2)] }'; }
for i in 1 2 3 4 5; do peer -pix_fmt bgra; done | stats >"$tmp/peer_convert"
for i in 1 2 3 4 5; do peer -vf scale=1280:720:flags=neighbor -pix_fmt bgra; done | stats >"$tmp/peer_scale"
OMP_NUM_THREADS=1 "$build/bench/capture_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=false \
    --benchmark_format=csv 2>/dev/null | awk -F, '/^"bm_capture_yuyv_1080"/ { print $3 }' | stats >"$tmp/ours_convert"
OMP_NUM_THREADS=1 "$build/bench/capture_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=false \
    --benchmark_format=csv 2>/dev/null | awk -F, '/^"bm_capture_scale_720"/ { print $3 }' | stats >"$tmp/ours_scale"
report() {
    read -r omin omed <"$tmp/ours_$1"
    read -r pmin pmed <"$tmp/peer_$1"
    awk -v w="$2" -v a="$omin" -v b="$omed" -v c="$pmin" -v d="$pmed" 'BEGIN {
        printf "%s (1 thread): engine min %.3f median %.3f ms, ffmpeg min %.3f median %.3f ms, ratio (min) %.2f\n",
               w, a, b, c, d, a / c }'
}
report convert "YUYV 1920x1080 to 32-bit"
report scale "1920x1080 to 1280x720 nearest"
