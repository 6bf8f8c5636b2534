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
build=${1:-build-bench}
threads=${2:-1}
repeats=${REPEATS:-3}
. bench/peer_ratio_lib.sh
peer_prepare aviplay_bench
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
# clip_ms over $1 frames (whole passes of the clip's 100 frames).
clip_frames() {
    clip_ms $(($1 / 100)) "$2"
}
# One run of the engine benchmark $bench, in milliseconds.
clip_engine() {
    (cd "$frames" && AVIPLAY_BENCH_FILES="$frames" "$bench" --benchmark_filter="^$bench_name\$" \
        --benchmark_format=csv 2>/dev/null) | awk -F, '/^"bm_/ { print $3 }'
}
# The engine's runs of the benchmark $2 alternate with ffmpeg's pairs over
# the graph $3, so a passing load meets both.
clip_compare() {
    bench_name=$2
    set -- $(peer_alternate clip_engine pair_frame clip_frames 100 1100 "$3") "$1"
    peer_line "$5" "$1 $2" "$3 $4"
}

label_width=30
peer_heading "1280x720 MJPEG clip to 1920x1080" bm_copy/$threads
clip_compare "fetch+map / scale neighbor" bm_aviplay_fetch_map/$threads \
    "[0:v]scale=1920:1080:flags=neighbor"
clip_compare "paint+xfd / scale+blend 0.5" bm_aviplay_paint_xfd/$threads \
    "[0:v]scale=1920:1080:flags=neighbor,split[a][b];[a][b]blend=all_mode=normal:all_opacity=0.5"
