#!/bin/sh
# Times the colour and blur stages against ffmpeg filters on the same
# 1920 x 1080 frame in one run, and prints min and median of each side and
# the ratio engine / ffmpeg (above 1: the engine is slower).
#
# Both sides get the same thread count (argument 2, default 1: the engine's
# OpenMP team, ffmpeg's -threads and -filter_threads) and it is printed.
# The engine's input is in memory; ffmpeg reads the very same bytes as raw
# frames, and its per-frame time comes from two runs of different lengths,
# so start-up and the first read drop out.
#
# What differs: GAUSIAN both at window 32 is two running-sum passes, as
# avgblur with sizeX=16:sizeY=16 (radius 16, 33 taps); avgblur works on
# planes, so the same bytes go in as gbrap. negate and eq=gamma=1.5 are
# per-byte as NEGA and GAMMA 160 (the same exponent); hue=h=90 works in
# YUV, so ffmpeg adds a conversion from bgra that HUE 96 (a quarter turn
# through coltab rows) does not need. SHARPEN is (16 c - 8 neighbours) / 8
# with replicated edges on all four bytes, as convolution with that matrix
# and rdiv 1/8 on the four planes of gbrap (ffmpeg rounds halves up, SHARPEN
# to even). MEDIAN across at level 4 is a 1 x 9 median per byte; ffmpeg's
# median=radius=4:radiusV=1 is a 9 x 3 window on planes, so it sorts three
# times the values. The resize is the whole frame to 1720 x 968 (what
# ZOOM OUT 100 makes) with 3-lobe Lanczos, as scale=...:flags=lanczos on
# bgra (swscale's Lanczos also has 3 lobes but widens the kernel when
# shrinking); ZOOM OUT 100 adds the paste over the frame.
# Usage: bench/colour_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
threads=${2:-1}
repeats=5
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target colour_bench >/dev/null

. bench/peer_ratio_lib.sh

frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT

# Engine: every repetition's time in milliseconds, one line per benchmark
# and repetition ("name time").
COLOUR_BENCH_FRAMES="$frames" COLOUR_BENCH_THREADS="$threads" "$build/bench/colour_bench" \
    --benchmark_filter='bm_(copy|resize|stage/(0|2|3|6|10|11|18)/)' --benchmark_repetitions=$repeats \
    --benchmark_format=csv 2>/dev/null | engine_times

echo "1920x1080, $threads thread(s) on each side, $repeats repeats"
c=$(engine_stats bm_copy/real_time)
echo "plain copy of the frame: min/median $c ms"
compare "NEGA / negate" bm_stage/0/real_time "[0:v]negate" bgra:frame.raw
compare "HUE 96 / hue=h=90" bm_stage/2/real_time "[0:v]hue=h=90" bgra:frame.raw
compare "GAMMA 160 / eq=gamma=1.5" bm_stage/3/real_time "[0:v]eq=gamma=1.5" bgra:frame.raw
compare "GAUSIAN both 32 / avgblur" bm_stage/6/real_time "[0:v]avgblur=sizeX=16:sizeY=16" gbrap:frame.raw
sharpen="'-1 -1 -1 -1 16 -1 -1 -1 -1'"
compare "SHARPEN / convolution" bm_stage/10/real_time \
    "[0:v]convolution=0m=$sharpen:1m=$sharpen:2m=$sharpen:3m=$sharpen:0rdiv=1/8:1rdiv=1/8:2rdiv=1/8:3rdiv=1/8" \
    gbrap:frame.raw
compare "MEDIAN hor 4 / median" bm_stage/11/real_time "[0:v]median=radius=4:radiusV=1" gbrap:frame.raw
compare "Lanczos resize / scale" bm_resize/real_time "[0:v]scale=1720:968:flags=lanczos" bgra:frame.raw
compare "ZOOM OUT 100 / scale" bm_stage/18/real_time "[0:v]scale=1720:968:flags=lanczos" bgra:frame.raw
