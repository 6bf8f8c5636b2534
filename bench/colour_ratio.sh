#!/bin/sh
# Times the colour and blur stages against ffmpeg filters on the same
# 1920 x 1080 frame in one run, and prints min and median of each side and
# the ratio engine / ffmpeg (above 1: the engine is slower).
#
# Both sides get the same thread count (argument 2, default 1: the engine's
# OpenMP team, the filter graph's nb_threads and every filter's threads,
# vips's workers) and it is printed.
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
# standard deviations), as gblur with those sigmas on gbrap. negate is
# per-byte as NEGA.
# GAMMA 160 and HUE 96 are set against ffmpeg twice. First against eq and
# hue in their own pixel format, yuv444p (3 bytes a pixel to our 4, read
# from memory already converted), with the conversions bgra->yuv444p and
# back timed on their own: eq=gamma=1.5 is GAMMA 160's curve (the same
# exponent) on the luma plane only, the two chroma planes copied; hue=h=90
# turns the two chroma bytes of each pixel through a 2-D table, luma
# untouched, in place. Then against the same work in our format, bgra:
# lutrgb with gammaval(1/1.5) on R, G and B is GAMMA's per-byte table
# (lutrgb also passes alpha through a table); colorchannelmixer with the
# weights of HUE 96's coltab rows (31/127 and 96/127) mixes two channels
# into each, as HUE does by two table look-ups and a sum. eq, hue and
# avgblur have no slice threads in Debian's ffmpeg 5.1: one-thread rows
# only. SHARPEN is (16 c - 8 neighbours) / 8 with replicated edges on all
# four bytes, as convolution with that matrix and rdiv 1/8 on the four
# planes of gbrap (ffmpeg rounds halves up, SHARPEN to even). MEDIAN across
# at level L is a median per byte over a window (2L + 1) wide and one row
# high (down: one column wide, 2L + 1 high, through two transposes);
# ffmpeg's median has no one-row window (radiusV 1 is already three rows),
# so the peer is libvips's vips_rank over the same window
# (bench/vips_peer_bm.cpp), each band on its own, frame to frame in memory;
# vips extends the edges by copying, MEDIAN zero-pads and mirrors its
# border columns. vips ranks bytes through a 256-bin histogram per output
# byte, slow for short windows: the copy floor is printed under each median
# row as well. The resize is the whole frame to 1720 x 968 (what ZOOM OUT
# 100 makes) with 3-lobe Lanczos, as scale=...:flags=lanczos on bgra
# (swscale's Lanczos also has 3 lobes but widens the kernel when
# shrinking); ZOOM OUT 100 adds the paste over the frame.
# A peer that runs on one thread gets no row at more threads; the stage is
# set beside its copy floor there instead.
# Usage: bench/colour_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
. bench/peer_ratio_lib.sh
peer_start colour_bench 5 "$@"

# Engine: every repetition's time in milliseconds, one line per benchmark
# and repetition ("name time").
COLOUR_BENCH_FRAMES="$frames" COLOUR_BENCH_THREADS="$threads" peer_engine colour_bench \
    --benchmark_filter='bm_copy'

# The frame in ffmpeg's own format for eq and hue, converted outside the
# timing (the conversions are timed apart below).
ffmpeg -hide_banner -loglevel error -nostdin -f rawvideo -pix_fmt bgra -s 1920x1080 -i "$frames/frame.raw" \
    -pix_fmt yuv444p -f rawvideo -y "$frames/frame.yuv444p"

peer_heading 1920x1080 bm_copy/real_time
compare "NEGA / negate" bm_stage/0/real_time "[0:v]negate" bgra:frame.raw
compare "HUE 96 / hue=h=90 yuv444p" bm_stage/2/real_time "[0:v]hue=h=90" yuv444p:frame.yuv444p
compare "HUE 96 / colorchannelmixer" bm_stage/2/real_time \
    "[0:v]colorchannelmixer=rr=31/127:rg=96/127:gg=31/127:gb=96/127:bb=31/127:br=96/127" bgra:frame.raw
compare "GAMMA 160 / eq yuv444p" bm_stage/3/real_time "[0:v]eq=gamma=1.5" yuv444p:frame.yuv444p
compare "GAMMA 160 / lutrgb gamma" bm_stage/3/real_time \
    "[0:v]lutrgb=r=gammaval(1/1.5):g=gammaval(1/1.5):b=gammaval(1/1.5)" bgra:frame.raw
conversion_alone "bgra->yuv444p (for eq, hue)" "[0:v]format=yuv444p" bgra:frame.raw
conversion_alone "yuv444p->bgra (back)" "[0:v]format=bgra" yuv444p:frame.yuv444p
compare "GAUSIAN both 32 / avgblur" bm_stage/6/real_time "[0:v]avgblur=sizeX=16:sizeY=16" gbrap:frame.raw
compare "BLUR 6 / gblur 2.08 x 0.82" bm_stage/7/real_time "[0:v]gblur=sigma=2.08:sigmaV=0.82" gbrap:frame.raw
sharpen="'-1 -1 -1 -1 16 -1 -1 -1 -1'"
compare "SHARPEN / convolution" bm_stage/10/real_time \
    "[0:v]convolution=0m=$sharpen:1m=$sharpen:2m=$sharpen:3m=$sharpen:0rdiv=1/8:1rdiv=1/8:2rdiv=1/8:3rdiv=1/8" \
    gbrap:frame.raw
# MEDIAN across 4 and 40 and down 4 against vips_rank over the same window,
# both in one process (bm_vips_rank is built into colour_bench when libvips
# is there).
median_peer() {
    if VIPS_PEER_RANK=1x1 "$build/bench/colour_bench" --benchmark_list_tests 2>/dev/null | grep -q '^bm_vips_rank'; then
        VIPS_PEER_RANK=$2 VIPS_PEER_INPUT="$frames/frame.raw" VIPS_PEER_THREADS="$threads" \
            pair_together colour_bench "$3" bm_vips_rank/real_time | {
            read -r e_min e_med p_min p_med
            peer_line "$1" "$e_min $e_med" "$p_min $p_med" | sed 's/ffmpeg/vips  /'
        }
        echo "    vips: libvips $(pkg-config --modversion vips 2>/dev/null) in process, vips_rank $2, index the middle, $threads worker thread(s)"
        # vips ranks bytes through a 256-bin histogram per output byte: a
        # peer of the same window, no speed reference; the floor is.
        floor_line "    beside the copy floor" "$3"
    else
        floor_only "$1" "ffmpeg's median has no one-row window; libvips is not built in" "$3"
    fi
}
median_peer "MEDIAN hor 4 / vips rank" 9x1 bm_stage/11/real_time
median_peer "MEDIAN ver 4 / vips rank" 1x9 bm_stage/12/real_time
median_peer "MEDIAN hor 40 / vips rank" 81x1 bm_stage/20/real_time
compare "Lanczos resize / scale" bm_resize/real_time "[0:v]scale=1720:968:flags=lanczos" bgra:frame.raw
compare "ZOOM OUT 100 / scale" bm_stage/18/real_time "[0:v]scale=1720:968:flags=lanczos" bgra:frame.raw
