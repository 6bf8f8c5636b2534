#!/bin/sh
# The GIF reader and the GIF recording against their public peers, in one
# run, on the same input, each pair in ONE process with the two sides'
# samples interleaved at random by Google Benchmark:
# - decoding: our reader and Debian's libgif (DGifSlurp) decode the same
#   60-frame 1920 x 1080 GIF from memory (gif_bench, 5 repetitions). Before
#   timing, gif_bench checks that both give the same index rows and tables
#   for that file and for every GIF morphotrack-gifgen writes.
# - quantise and write: our recording of a 1920 x 1080 frame (Wu's
#   quantiser and the LZW writer, into memory) against libavfilter's
#     split[a][b];[a]palettegen=stats_mode=single[p];
#     [b][p]paletteuse=dither=none:new=1
#   and libavcodec's gif encoder into a packet in memory (bm_lavc_peer in
#   gif_bench, bench/lavc_peer_bm.cpp), on the same 30 frames held in
#   memory, taken round and round on both sides. The encoder runs with
#   gifflags=0, so it codes every frame whole as ours does (by default it
#   codes only the rectangle that changed and makes unchanged pixels
#   transparent). Both GIFs are decoded by ffmpeg and measured against the
#   source: the mean squared error of blue, green and red (ffmpeg's file
#   for this comes from its command line with the same filters and flags;
#   that run is not timed).
# Ratios above 1: the engine is slower. Threads: GIF_BENCH_THREADS (default
# 1) for ours, the same count for ffmpeg's graph, filters and codec (the
# line under the ratio prints what they do with it); both run pinned to as
# many CPUs, the same ones.
# Usage: bench/gif_ratio.sh [build dir]   (default build-bench)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
threads=${GIF_BENCH_THREADS:-1}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target gif_bench gif_mse morphotrack-gifgen >/dev/null
. bench/peer_ratio_lib.sh
peer_pin "$threads"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/morphotrack-gifgen" --out "$work/gifs" --seeds "$work/gifs/seeds"
GIF_BENCH_CHECK="$work/gifs" GIF_BENCH_FRAMES="$work" GIF_BENCH_THREADS=$threads \
    "$build/bench/gif_bench" --benchmark_filter='^bm_gif_(decode|quantise_copy)' --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true --benchmark_format=csv >"$work/bench.csv" 2>"$work/bench.err" ||
    { cat "$work/bench.err"; exit 1; }
grep '^gif_bench:' "$work/bench.err"

# min and median of a benchmark's repetitions, in milliseconds
stat_ms() {
    awk -F, -v n="\"$1\"" -v m="\"$1_median\"" '
        $1 == n { if (min == "" || $3 < min) min = $3 }
        $1 == m { med = $3 }
        END { printf "%.2f %.2f\n", min, med }' "$work/bench.csv"
}
set -- $(stat_ms bm_gif_decode_ours); ours_min=$1 ours_med=$2
set -- $(stat_ms bm_gif_decode_libgif); lib_min=$1 lib_med=$2
set -- $(stat_ms bm_gif_decode_copy); copy_min=$1
awk -v a="$ours_min" -v b="$ours_med" -v c="$lib_min" -v d="$lib_med" -v e="$copy_min" 'BEGIN {
    printf "decode 60 x 1920x1080 (both serial): ours min %.1f ms median %.1f ms, DGifSlurp min %.1f ms median %.1f ms, ratio %.2f (medians %.2f); plain copy of the indices %.1f ms\n", a, b, c, d, a / c, b / d, e
}'

# Ours and ffmpeg's palette pipeline and encoder in one process.
frames=$work
palette='split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=dither=none:new=1'
engine_env="GIF_BENCH_THREADS=$threads GIF_BENCH_FRAMES=$work LAVC_PEER_ENCODE=gif LAVC_PEER_OPTIONS=gifflags=0"
# shellcheck disable=SC2046
set -- $(peer_benchmark=bm_lavc_peer peer_together gif_bench bm_gif_quantise_write "$palette" bgra:frames.bgra)
q_min=$1 q_med=$2 ff_min=$3 ff_med=$4
ffmpeg -hide_banner -loglevel error -nostdin -y -threads "$threads" -filter_complex_threads "$threads" \
    -f rawvideo -pix_fmt bgra -s 1920x1080 -i "$work/frames.bgra" -filter_complex "$palette" \
    -gifflags 0 -frames:v 6 "$work/out6.gif"
set -- $(stat_ms bm_gif_quantise_copy); qc_min=$1
frame_bytes=$((1920 * 1080 * 4))
head -c $((frame_bytes * 6)) "$work/frames.bgra" >"$work/source6.bgra"
ffmpeg -hide_banner -loglevel error -nostdin -y -i "$work/ours.gif" -frames:v 6 -f rawvideo -pix_fmt bgra "$work/ours6.bgra"
ffmpeg -hide_banner -loglevel error -nostdin -y -i "$work/out6.gif" -f rawvideo -pix_fmt bgra "$work/ffmpeg6.bgra"
mse_ours=$("$build/bench/gif_mse" "$work/source6.bgra" "$work/ours6.bgra")
mse_ff=$("$build/bench/gif_mse" "$work/source6.bgra" "$work/ffmpeg6.bgra")
awk -v a="$q_min" -v b="$q_med" -v c="$ff_min" -v d="$ff_med" -v e="$qc_min" -v t="$threads" \
    -v mo="$mse_ours" -v mf="$mse_ff" -v n="$peer_samples" 'BEGIN {
    if (c <= 0) { print "ffmpeg run too short to time"; exit 1 }
    printf "quantise and write 1920x1080, %d thread(s), %s samples a side interleaved at random: ours min %.1f ms median %.1f ms a frame, ffmpeg palettegen+paletteuse+gif min %.1f ms median %.1f ms, ratio %.3f (medians %.3f); plain copy of a frame %.2f ms\n", t, n, a, b, c, d, a / c, b / d, e
    printf "mean squared error against the source (blue, green, red): ours %.2f, ffmpeg %.2f\n", mo, mf
}'
lavc_describe gif_bench "$palette" bgra:frames.bgra
