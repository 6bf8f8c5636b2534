#!/bin/sh
# Times the colour and blur stages against ffmpeg filters on the same
# 1920 x 1080 frame in one run, and prints min and median of each side and
# the ratio engine / ffmpeg (above 1: the engine is slower).
#
# Both sides get the same thread count (argument 2, default 1: the engine's
# OpenMP team, the filter graph's nb_threads and every filter's threads) and it is printed.
# Both sides hold the very same bytes in memory and run in one process:
# ffmpeg's filter graph through libavfilter as one more benchmark of the
# engine's program (bm_lavfi_peer), the two sides' short samples
# interleaved at random (bench/peer_ratio_lib.sh, peer_together); a sample
# of either side is its mean time per frame, no start-up, demuxing or
# copying in it.
#
# What differs: GAUSIAN both at window 32 is two running-sum passes, as
# avgblur with sizeX=16:sizeY=16 (radius 16, 33 taps); avgblur works on
# planes, so the same bytes go in as gbrap. BLUR 6 is a fixed 32-tap
# kernel whose taps spread 2.08 pixels across and 0.82 down (their
# standard deviations), as gblur with those sigmas on gbrap. negate and eq=gamma=1.5 are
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
. bench/peer_ratio_lib.sh
peer_start colour_bench 5 "$@"

# Engine: every repetition's time in milliseconds, one line per benchmark
# and repetition ("name time").
COLOUR_BENCH_FRAMES="$frames" COLOUR_BENCH_THREADS="$threads" peer_engine colour_bench \
    --benchmark_filter='bm_(copy|resize|stage/(0|2|3|6|7|10|11|18)/)'

peer_heading 1920x1080 bm_copy/real_time
compare "NEGA / negate" bm_stage/0/real_time "[0:v]negate" bgra:frame.raw
compare "HUE 96 / hue=h=90" bm_stage/2/real_time "[0:v]hue=h=90" bgra:frame.raw
compare "GAMMA 160 / eq=gamma=1.5" bm_stage/3/real_time "[0:v]eq=gamma=1.5" bgra:frame.raw
compare "GAUSIAN both 32 / avgblur" bm_stage/6/real_time "[0:v]avgblur=sizeX=16:sizeY=16" gbrap:frame.raw
compare "BLUR 6 / gblur 2.08 x 0.82" bm_stage/7/real_time "[0:v]gblur=sigma=2.08:sigmaV=0.82" gbrap:frame.raw
sharpen="'-1 -1 -1 -1 16 -1 -1 -1 -1'"
compare "SHARPEN / convolution" bm_stage/10/real_time \
    "[0:v]convolution=0m=$sharpen:1m=$sharpen:2m=$sharpen:3m=$sharpen:0rdiv=1/8:1rdiv=1/8:2rdiv=1/8:3rdiv=1/8" \
    gbrap:frame.raw
compare "MEDIAN hor 4 / median" bm_stage/11/real_time "[0:v]median=radius=4:radiusV=1" gbrap:frame.raw
compare "Lanczos resize / scale" bm_resize/real_time "[0:v]scale=1720:968:flags=lanczos" bgra:frame.raw
compare "ZOOM OUT 100 / scale" bm_stage/18/real_time "[0:v]scale=1720:968:flags=lanczos" bgra:frame.raw
