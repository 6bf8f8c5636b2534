#!/bin/sh
# The GIF reader and the GIF recording against their public peers, in one
# run, on the same input:
# - decoding: our reader and Debian's libgif (DGifSlurp) decode the same
#   60-frame 1920 x 1080 GIF from memory (gif_bench, 5 repetitions). Before
#   timing, gif_bench checks that both give the same index rows and tables
#   for that file and for every GIF morphotrack-gifgen writes.
# - quantise and write: our recording of a 1920 x 1080 frame (Wu's
#   quantiser and the LZW writer, into memory) against
#   ffmpeg -f rawvideo -pix_fmt bgra -s 1920x1080 -i frames.bgra
#     -filter_complex "split[a][b];[a]palettegen=stats_mode=single[p];
#                      [b][p]paletteuse=dither=none:new=1" out.gif
#   on the same frames. ffmpeg's time per frame comes from runs of 2 and 6
#   frames (so its start-up drops out; it still reads the raw frames and
#   writes the file, and its GIF encoder only codes what changed between
#   frames). Both GIFs are decoded by ffmpeg and measured against the
#   source: the mean squared error of blue, green and red.
# Ratios above 1: the engine is slower. Threads: GIF_BENCH_THREADS (default
# 1) for ours, the same count for ffmpeg's filters and codec; both run
# pinned to as many CPUs, the same ones.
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
    "$build/bench/gif_bench" --benchmark_repetitions=5 --benchmark_format=csv >"$work/bench.csv" 2>"$work/bench.err" ||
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

# Wall time in milliseconds of ffmpeg's palette pipeline over $1 frames.
ffmpeg_ms() {
    start=$(date +%s%N)
    ffmpeg -hide_banner -loglevel error -nostdin -y -threads "$threads" -filter_complex_threads "$threads" \
        -f rawvideo -pix_fmt bgra -s 1920x1080 -i "$work/frames.bgra" \
        -filter_complex "split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=dither=none:new=1" \
        -frames:v "$1" "$work/out$1.gif"
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
per_frame=""
for run in 1 2 3; do
    short=$(ffmpeg_ms 2)
    long=$(ffmpeg_ms 6)
    per_frame="$per_frame $(((long - short) / 4))"
done
set -- $(echo $per_frame | tr ' ' '\n' | sort -n); ff_min=$1 ff_med=$2

set -- $(stat_ms bm_gif_quantise_write); q_min=$1 q_med=$2
set -- $(stat_ms bm_gif_quantise_copy); qc_min=$1
frame_bytes=$((1920 * 1080 * 4))
head -c $((frame_bytes * 6)) "$work/frames.bgra" >"$work/source6.bgra"
ffmpeg -hide_banner -loglevel error -nostdin -y -i "$work/ours.gif" -frames:v 6 -f rawvideo -pix_fmt bgra "$work/ours6.bgra"
ffmpeg -hide_banner -loglevel error -nostdin -y -i "$work/out6.gif" -f rawvideo -pix_fmt bgra "$work/ffmpeg6.bgra"
mse_ours=$("$build/bench/gif_mse" "$work/source6.bgra" "$work/ours6.bgra")
mse_ff=$("$build/bench/gif_mse" "$work/source6.bgra" "$work/ffmpeg6.bgra")
awk -v a="$q_min" -v b="$q_med" -v c="$ff_min" -v d="$ff_med" -v e="$qc_min" -v t="$threads" \
    -v mo="$mse_ours" -v mf="$mse_ff" 'BEGIN {
    if (c <= 0) { print "ffmpeg run too short to time"; exit 1 }
    printf "quantise and write 1920x1080, %d thread(s): ours min %.1f ms median %.1f ms a frame, ffmpeg palettegen+paletteuse+gif min %.0f ms median %.0f ms, ratio %.3f (medians %.3f); plain copy of a frame %.2f ms\n", t, a, b, c, d, a / c, b / d, e
    printf "mean squared error against the source (blue, green, red): ours %.2f, ffmpeg %.2f\n", mo, mf
}'
