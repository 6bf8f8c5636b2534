#!/bin/sh
# Times FLIP (hor, ver), OFFSET and the stage blend's cross against
# ffmpeg's hflip, vflip, displace and blend=all_mode=normal:all_opacity=0.5
# on the same 1920 x 1080 frames in one run, and prints min and median of
# each side and the ratio engine / ffmpeg (above 1: the engine is slower).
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
# What differs: hflip moves the same bytes (bgra) as FLIP; vflip only
# turns the frame's row pointers round, so copy follows it to write the
# flipped rows into a frame of their own, as FLIP does. displace moves each
# pixel by (map - 128) from its own place, while OFFSET at level 255 takes
# the start-up's full table of absolute places built from its two 8-bit
# maps. The bytes each side reads per output pixel are not the same, and
# no layout of displace's inputs makes them so (its maps must be in the
# frame's format, one map byte per colour byte): OFFSET reads one 32-bit
# table entry (4 bytes) and gathers one 32-bit pixel; displace, given the
# maps as bgra (the map byte in B, G and R) before the timing, reads 4
# bytes of each map (8 a pixel, twice OFFSET's 4) and gathers each of the
# four bytes on its own. Both write 4 bytes a pixel. displace, vflip and
# copy have no slice threads in Debian's ffmpeg 5.1, so those rows are
# one-thread only. blend works on planes, so
# the same bytes go in as gbrap; the engine's cross weighs every byte the
# same way at level 128.
# Usage: bench/remap_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
. bench/peer_ratio_lib.sh
peer_start remap_bench 5 "$@"

# Engine: every repetition's time in milliseconds, one line per benchmark
# and repetition ("name time").
REMAP_BENCH_FRAMES="$frames" REMAP_BENCH_THREADS="$threads" peer_engine remap_bench \
    --benchmark_filter='bm_copy'

peer_heading 1920x1080 bm_copy/real_time
compare "FLIP hor / hflip" bm_flip/0/real_time "[0:v]hflip" bgra:frame.raw
compare "FLIP ver / vflip,copy" bm_flip/1/real_time "[0:v]vflip,copy" bgra:frame.raw
for map in xmap ymap; do
    ffmpeg -hide_banner -loglevel error -nostdin -f rawvideo -pix_fmt gray -s 1920x1080 -i "$frames/$map.raw" \
        -pix_fmt bgra -f rawvideo -y "$frames/$map.bgra"
done
echo "OFFSET reads 4 + 4 bytes a pixel (table entry, pixel), displace 8 + 4 (two bgra maps, four bytes)"
compare "OFFSET 255 / displace" bm_offset/255/real_time "[0:v][1:v][2:v]displace" bgra:frame.raw bgra:xmap.bgra bgra:ymap.bgra
compare "blend cross 128 / blend" bm_blend/0/real_time "[0:v][1:v]blend=all_mode=normal:all_opacity=0.5" \
    gbrap:frame.raw gbrap:stage.raw
