#!/bin/sh
# Times the capture source's YUYV conversion of a 1920 x 1080 frame and its
# scale-map path to 1280 x 720 against ffmpeg on the same bytes in one run,
# and prints min and median of each side and the ratio engine / ffmpeg
# (above 1: the engine is slower); a plain copy of the same bytes is printed
# beside each engine row.
#
# Both sides run with each thread count of THREADS (default "1 2": the
# engine's OpenMP team, the filter graph's nb_threads and every filter's
# threads), PEER_SAMPLES samples a side (default 30). The engine converts the very frame ffmpeg gets (the
# bench loads it from CAPTURE_BENCH_FRAME).
# Both sides hold the very same bytes in memory and run in one process:
# ffmpeg's filter graph through libavfilter as one more benchmark of the
# engine's program (bm_lavfi_peer), the two sides' short samples
# interleaved at random (bench/peer_ratio_lib.sh, peer_together); a sample
# of either side is its mean time per frame, no start-up, demuxing or
# copying in it.
#
# What differs: the conversion is yuyv422 to bgra on both sides (ffmpeg's
# format=bgra). The engine's scale-map path reads the converted 32-bit
# slot, so its like is ffmpeg scaling the same frame as bgra to 1280 x 720
# bgra with flags=neighbor; ffmpeg's scale of the yuyv422 frame itself
# (-vf scale=1280:720:flags=neighbor, yuyv422 out) is printed too.
# Usage: bench/capture_ratio.sh [build dir]   (default build-bench)
set -e
cd "$(dirname "$0")/.."
build=${1:-build-bench}
repeats=${REPEATS:-5}
. bench/peer_ratio_lib.sh
peer_prepare capture_bench
head -c $((1920 * 1080 * 2)) /dev/urandom >"$frames/frame.yuv"
ffmpeg -hide_banner -loglevel error -nostdin -f rawvideo -pix_fmt yuyv422 -s 1920x1080 -i "$frames/frame.yuv" \
    -pix_fmt bgra -f rawvideo "$frames/frame.bgra"

for threads in ${THREADS:-1 2}; do
    CAPTURE_BENCH_FRAME="$frames/frame.yuv" peer_engine capture_bench --benchmark_filter="/$threads/real_time"
    echo "$threads thread(s); $(peer_sampling):"
    for row in "bm_copy_yuyv_1080 plain copy (4 MB in, 8 MB out)" "bm_copy_720 plain copy (3.7 MB)"; do
        e=$(engine_stats "${row%% *}/$threads/real_time")
        echo "$e" | awk -v l="${row#* }" '{ printf "%-28s engine min %6.2f med %6.2f ms\n", l, $1, $2 }'
    done
    compare "YUYV 1920x1080 to bgra" "bm_capture_yuyv_1080/$threads/real_time" "format=bgra" "yuyv422:frame.yuv"
    compare "scale map bgra to 1280x720" "bm_capture_scale_720/$threads/real_time" \
        "scale=1280:720:flags=neighbor,format=bgra" "bgra:frame.bgra"
    compare "(vs yuyv422 scale)" "bm_capture_scale_720/$threads/real_time" \
        "scale=1280:720:flags=neighbor" "yuyv422:frame.yuv"
done
