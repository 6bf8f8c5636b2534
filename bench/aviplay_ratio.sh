#!/bin/sh
# Times the aviplay paint against ffmpeg on the same 1280 x 720 MJPEG clip
# (100 frames the bench writes), in one run, and prints min and median of
# each side and the ratio engine / ffmpeg (above 1: the engine is slower):
#   fetch (one decode) and stretch map to 1920 x 1080 BGRA
#       libavcodec's mjpeg decode of the next packet, then
#       scale=1920:1080:flags=neighbor,format=bgra (one swscale pass)
#   the same paint with the cross-fade from the previous output at weight 128
#       the decode, the scale to gbrap, then blend=all_mode=normal:
#       all_opacity=0.5 with the graph's own previous output
# Both sides run in ONE process, the engine's benchmark program: ffmpeg's
# side is one more benchmark of it (bm_lavc_peer, bench/lavc_peer_bm.cpp)
# that reads every packet of the clip into memory first, as the engine's
# side holds its clip; the two sides' short samples are interleaved at
# random by Google Benchmark (bench/peer_ratio_lib.sh, peer_together). A
# sample of either side is its mean time per frame, from the packet in to
# the 1920 x 1080 frame out; no start-up, opening or demuxing in it.
# Both sides get the same thread count (argument 2, default 1: the engine's
# OpenMP team; the graph's nb_threads, every filter's threads and the
# decoder's thread_count) and it is printed; the decoders run one thread on
# both sides (the engine's by design, mjpeg has no threads of its own).
#
# What differs: the engine converts every frame to packed BGRA at the
# clip's size (libswscale, on the team's thread count) and then maps it
# through its table; swscale resamples the
# decoded YUV planes and converts them in one pass. ffmpeg's blend works on
# gbrap planes, the engine's on packed BGRA bytes.
# Usage: bench/aviplay_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
build=${1:-build-bench}
threads=${2:-1}
repeats=${REPEATS:-3}
. bench/peer_ratio_lib.sh
peer_prepare aviplay_bench

AVIPLAY_BENCH_FILES="$frames" peer_engine aviplay_bench --benchmark_filter="bm_copy/$threads\$"
clip="$frames/dat/aviplay/clip.avi"
engine_env="AVIPLAY_BENCH_FILES=$frames LAVC_PEER_DECODE=$clip"
peer_benchmark=bm_lavc_peer

label_width=30
peer_heading "1280x720 MJPEG clip to 1920x1080" bm_copy/$threads
map='scale=1920:1080:flags=neighbor,format=bgra'
# shellcheck disable=SC2046
set -- $(peer_together aviplay_bench bm_aviplay_fetch_map/$threads "$map")
peer_line "fetch+map / decode+scale" "$1 $2" "$3 $4"
lavc_describe aviplay_bench "$map"
xfd='[0:v]scale=1920:1080:flags=neighbor,format=gbrap[s];[s][1:v]blend=all_mode=normal:all_opacity=0.5'
engine_env="$engine_env LAVC_PEER_FEEDBACK=gbrap:1920x1080"
# shellcheck disable=SC2046
set -- $(peer_together aviplay_bench bm_aviplay_paint_xfd/$threads "$xfd")
peer_line "paint+xfd / decode+scale+blend" "$1 $2" "$3 $4"
lavc_describe aviplay_bench "$xfd"
