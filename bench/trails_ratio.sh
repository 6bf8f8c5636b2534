#!/bin/sh
# Times the shifter, noise and jpgplay sources against ffmpeg on the same
# 1920 x 1080 inputs, in one run, and prints the ratios (above 1: the
# engine is slower):
#   shifter's wrapping shift      scroll=h=0.01:v=0.005 (libavfilter)
#   noise's render (a blend at half weight of the scrolled texture into
#   its last output)              blend=all_mode=normal:all_opacity=0.5
#   jpgplay's decode of a JPEG    libavcodec's mjpeg decoder on the same
#   into BGRA                     JPEG bytes, then format=bgra (swscale)
# Both sides get the same thread count, set explicitly (default 1; give a
# second argument for more: the engine's OpenMP team, ffmpeg's filter
# graph's nb_threads, every filter's threads and the decoder's
# thread_count), and run pinned to as many CPUs, the same ones. Every pair
# runs in ONE process, the engine's benchmark program: ffmpeg's side is one
# more benchmark of it (bm_lavfi_peer for the filters, bm_lavc_peer for the
# decode, bench/lavc_peer_bm.cpp), on the very same bytes held in memory
# (the JPEG's packet is read into memory before anything is timed), the two
# sides' short samples interleaved at random by Google Benchmark
# (bench/peer_ratio_lib.sh, peer_together): min and median printed, and
# the ratios of both. No start-up, demuxing or copying in.
# What still differs: ffmpeg's scroll and blend work on gbrap planes (the
# same bytes, per byte either way), its blend mixes two fixed frames while
# the noise source first walks the texture row by row; the engine's decode
# is libjpeg-turbo (in bands of rows over its team when it has more than
# one thread) writing BGRA, ffmpeg's is its own mjpeg decoder, which has no
# threads of its own whatever thread_count says (the line under the ratio
# prints its threading), followed by swscale's conversion of the YUV planes
# to BGRA, so above one thread the decode ratio sets a team against one
# thread.
# Usage: bench/trails_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
build=${1:-build-bench}
threads=${2:-1}
repeats=5
. bench/peer_ratio_lib.sh
peer_prepare trails_bench

# The plain copy's times in milliseconds; the run also writes the files
# ffmpeg reads.
TRAILS_BENCH_FILES="$frames" peer_engine trails_bench --benchmark_filter="bm_copy/$threads\$"
engine_env="TRAILS_BENCH_FILES=$frames"

label_width=26
peer_heading 1920x1080 bm_copy/$threads
compare "shifter shift / scroll" bm_shifter_shift/$threads 'scroll=h=0.01:v=0.005' gbrap:frame.raw
compare "noise render / blend" bm_noise_render/$threads \
    '[0:v][1:v]blend=all_mode=normal:all_opacity=0.5' gbrap:frame.raw gbrap:texture.raw
# The decode: bm_lavc_peer decodes the JPEG the benchmark decodes.
engine_env="$engine_env LAVC_PEER_DECODE=$frames/seq/0001.jpg"
# shellcheck disable=SC2046
set -- $(peer_benchmark=bm_lavc_peer peer_together trails_bench bm_jpgplay_decode/$threads 'format=bgra')
peer_line "jpgplay decode / mjpeg" "$1 $2" "$3 $4"
lavc_describe trails_bench 'format=bgra'
