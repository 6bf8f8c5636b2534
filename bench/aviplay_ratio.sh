#!/bin/sh
# Times the aviplay paint against ffmpeg on the same 1280 x 720 MJPEG clip
# (100 frames the bench writes), in one run, and prints min and median of
# each side and the ratio engine / ffmpeg (above 1: the engine is slower):
#   fetch (one decode) and stretch map to 1920 x 1080
#       ffmpeg -i clip.avi -vf scale=1920:1080:flags=neighbor -f null -
#   the same paint with the cross-fade from the previous output at weight 128
#       the scale, split, then blend=all_mode=normal:all_opacity=0.5
# Both sides get the same thread count (argument 2, default 1: the engine's
# OpenMP team; ffmpeg's -threads and -filter_threads) and it is printed; the
# decoders run one thread on the engine's side, as the engine's do.
# ffmpeg's per-frame time comes from two runs of different lengths (1 and 11
# passes over the clip), so start-up and opening drop out.
#
# What differs: ffmpeg's neighbour scale resamples the decoded YUV planes
# and hands them to the null muxer as they are, while the engine converts
# every frame to packed BGRA at the clip's size and then maps it through
# its table; ffmpeg's blend works on YUV planes, the engine's on packed
# BGRA bytes.
# Usage: bench/aviplay_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
threads=${2:-1}
repeats=3
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target aviplay_bench >/dev/null

. bench/peer_ratio_lib.sh

frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
bench=$(cd "$build/bench" && pwd)/aviplay_bench

(cd "$frames" && AVIPLAY_BENCH_FILES="$frames" "$bench" \
    --benchmark_filter="bm_(copy|aviplay_fetch_map|aviplay_paint_xfd)/$threads\$" \
    --benchmark_repetitions=$repeats --benchmark_format=csv 2>/dev/null) | engine_times
clip="$frames/dat/aviplay/clip.avi"

# Per-frame time of ffmpeg over the clip: runs of 1 and 11 passes.
clip_ms() {
    loops=$1
    start=$(date +%s%N)
    ffmpeg -hide_banner -loglevel error -nostdin -threads "$threads" -filter_threads "$threads" \
        -stream_loop $((loops - 1)) -i "$clip" -filter_complex "$2" -f null -
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
clip_frame() {
    i=0
    while [ $i -lt $repeats ]; do
        s=$(clip_ms 1 "$1")
        l=$(clip_ms 11 "$1")
        echo "$s $l" | awk '{ print ($2 - $1) / 1000 }'
        i=$((i + 1))
    done | sort -n | awk '{ v[NR] = $1 } END { print v[1], v[int((NR + 1) / 2)] }'
}
clip_compare() {
    e=$(engine_stats "$2")
    f=$(clip_frame "$3")
    echo "$e $f" | awk -v l="$1" '{
        if ($3 <= 0 || $4 <= 0) { printf "%-30s ffmpeg run too short to time\n", l; next }
        printf "%-30s engine min %6.2f med %6.2f ms | ffmpeg min %6.2f med %6.2f ms | ratio (median) %.2f\n",
            l, $1, $2, $3, $4, $2 / $4 }'
}

echo "1280x720 MJPEG clip to 1920x1080, $threads thread(s) on each side, $repeats repeats"
c=$(engine_stats bm_copy/$threads)
echo "plain copy of the frame: min/median $c ms"
clip_compare "fetch+map / scale neighbor" bm_aviplay_fetch_map/$threads \
    "[0:v]scale=1920:1080:flags=neighbor"
clip_compare "paint+xfd / scale+blend 0.5" bm_aviplay_paint_xfd/$threads \
    "[0:v]scale=1920:1080:flags=neighbor,split[a][b];[a][b]blend=all_mode=normal:all_opacity=0.5"
