#!/bin/sh
# Times 3D PLANE and KALEIDO against ffmpeg's perspective and the frei0r
# plugin kaleid0sc0pe (through ffmpeg's frei0r filter) on the same
# 1920 x 1080 frame in one run, and prints min and median of each side and
# the ratio engine / ffmpeg (above 1: the engine is slower). MOSAIC sqr 16
# and MOSAIC 8/16 "16" are set beside their copy floor only.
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
# What differs: MOSAIC sqr and MOSAIC 8/16 "16" fill each 16 x 16 block
# with its top-left pixel, one read a block; ffmpeg's pixelize averages
# every pixel of the block (another operation, 256 reads a block), and no
# filter samples one pixel a block in place (a neighbour scale down and up
# is two passes and picks another pixel): the mosaics are set beside the
# plain copy of the frame, on the stage's thread count, interleaved.
# perspective resamples the whole frame through a bilinear warp of four
# corners (here those of the engine's turned plane), 3D PLANE clears the
# frame and draws two perspective-correct textured triangles with nearest
# texels. kaleid0sc0pe mirrors segments around the centre per pixel,
# KALEIDO draws hundreds of small textured triangles. Debian's frei0r
# plugins before 2.0 have no kaleid0sc0pe: the line then says so.
# Usage: bench/geometry_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
. bench/peer_ratio_lib.sh
peer_start geometry_bench 5 "$@"

GEOM_BENCH_FRAMES="$frames" GEOM_BENCH_THREADS="$threads" peer_engine geometry_bench \
    --benchmark_filter='bm_copy'

peer_heading 1920x1080 bm_copy/real_time
floor_only "MOSAIC 8/16 16" "pixelize averages, MOSAIC samples the block's first pixel" bm_stage/11/real_time
floor_only "MOSAIC sqr 16" "pixelize averages, MOSAIC samples the block's first pixel" bm_stage/10/real_time
# The corners of the engine's bench plane (angles 220, 280, 256).
compare "3D PLANE / perspective" bm_stage/6/real_time \
    "[0:v]perspective=x0=150:y0=170:x1=1770:y1=40:x2=100:y2=1010:x3=1820:y3=1120:sense=destination" gbrap:frame.raw
plugin=""
for dir in /usr/lib/frei0r-1 /usr/lib/*/frei0r-1 /usr/local/lib/frei0r-1; do
    [ -f "$dir/kaleid0sc0pe.so" ] && plugin=$dir/kaleid0sc0pe.so
done
if [ -n "$plugin" ]; then
    compare "KALEIDO / kaleid0sc0pe" bm_stage/8/real_time "[0:v]frei0r=filter_name=$plugin" bgra:frame.raw
else
    echo "KALEIDO / kaleid0sc0pe: not timed, this system's frei0r plugins have no kaleid0sc0pe; the copy floor instead"
    floor_line "" bm_stage/8/real_time
fi
