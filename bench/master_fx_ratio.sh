#!/bin/sh
# Times the master effects against ffmpeg filters on the same 1920 x 1080
# frame in one run, and prints min and median of each side and the ratio
# engine / ffmpeg (above 1: the engine is slower). Time distortion has no
# peer filter; it is printed beside the plain copy only.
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
# What differs: lutrgb gets colorize's own three tables (written by the
# bench) and maps the bgra frame through them as colorize does. gausian at
# 32 is two running-sum passes of 32 taps; avgblur=sizeX=32:sizeY=32 is two
# passes of radius 32 (65 taps, also a running sum) on planes, so the same
# bytes go in as gbrap. motion at strength 96 keeps 193/256 of the trail
# and blends in the new frame; lagfun=decay=0.75 keeps the larger of the
# new frame and 3/4 of the trail, per byte. lagfun takes no 8-bit format
# with alpha (it would convert gbrap to float planes, and that would be
# timed), so the very same BGRA bytes go in as one gray plane four times as
# wide (gray, 7680 x 1080): every byte of the four channels is filtered, as
# motion filters them, and nothing is converted.
# The engine waits as shipped (its own pool); OMP_WAIT_POLICY=passive in
# the environment (passed through) puts every loop on OpenMP's team, whose
# threads sleep as ffmpeg's workers do.
# Usage: bench/master_fx_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
build=${1:-build-bench}
threads=${2:-1}
repeats=5
. bench/peer_ratio_lib.sh
peer_prepare master_fx_bench

MASTER_FX_BENCH_FRAMES="$frames" MASTER_FX_BENCH_THREADS="$threads" peer_engine master_fx_bench

# lutrgb's expression for one table: a tree of if(lt(val,m),...) eight deep
# (ffmpeg's expressions refuse a flat sum of 256 terms as too deep).
lut() {
    sed -n "${1}p" "$frames/tables.txt" | awk '
        function tree(lo, hi,   mid) {
            if (lo == hi) return $(lo + 1)
            mid = int((lo + hi + 1) / 2)
            return "if(lt(val\\," mid ")\\," tree(lo, mid - 1) "\\," tree(mid, hi) ")"
        }
        { print tree(0, 255) }'
}
graph="[0:v]lutrgb=r=$(lut 1):g=$(lut 2):b=$(lut 3)"

echo "1920x1080, $threads thread(s) on each side; $(peer_sampling)"
echo "plain copy of the frame: min/median $(engine_stats bm_copy/real_time) ms"
compare "colorize / lutrgb" bm_colorize/real_time "$graph" bgra:frame.raw
compare "gausian 32 / avgblur 32" bm_blur/5/real_time "[0:v]avgblur=sizeX=32:sizeY=32" gbrap:frame.raw
compare "motion 96 / lagfun 0.75" bm_blur/0/real_time "[0:v]lagfun=decay=0.75" gray:frame.raw:7680x1080
for n in 1 2 3 4; do
    echo "blur $n (lumasatur, luma, horizontal, vertical): min/median $(engine_stats bm_blur/$n/real_time) ms"
done
for n in 1 2 3; do
    echo "time distortion type $n (norm, fast, framemap): min/median $(engine_stats bm_time_distort/$n/real_time) ms"
done
