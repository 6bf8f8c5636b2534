#!/bin/sh
# Times the scene fades "cross" (half way) and "adds" (w 127) against
# ffmpeg's blend=all_mode=normal:all_opacity=0.5 and blend=all_mode=addition
# on the same two 1920 x 1080 frames, in one run, and prints the ratios
# (above 1: the engine is slower), with the plain frame copy for scale.
# Both sides run with the same thread count (THREADS, default 2): the
# engine's OpenMP team and the filter graph's nb_threads and every filter's threads.
# Each side is sampled PEER_SAMPLES times (default 30), pinned to the same
# THREADS CPUs; min and median are shown, and the ratios of both.
# Both sides hold the very same bytes in memory and run in one process:
# ffmpeg's filter graph through libavfilter as one more benchmark of the
# engine's program (bm_lavfi_peer), the two sides' short samples
# interleaved at random (bench/peer_ratio_lib.sh, peer_together); a sample
# of either side is its mean time per frame, no start-up, demuxing or
# copying in it.
# What differs: ffmpeg blends planar gbrap frames (the very same bytes); the
# engine's adds at w 127 adds 127/128 of the live frame, not all of it.
# Usage: bench/scene_fade_ratio.sh [build dir]   (default build-bench)
set -e
cd "$(dirname "$0")/.."
build=${1:-build-bench}
threads=${THREADS:-2}
repeats=${REPEATS:-5}
. bench/peer_ratio_lib.sh
peer_prepare fx_scene_bench

export OMP_NUM_THREADS="$threads"
FX_BENCH_FRAMES="$frames" peer_engine fx_scene_bench

echo "threads: $threads (engine OpenMP, ffmpeg graph and filters)"
peer_heading 1920x1080 bm_frame_copy/real_time
compare "cross / blend normal 0.5" bm_fade_cross/real_time "[0:v][1:v]blend=all_mode=normal:all_opacity=0.5" \
    gbrap:snap.raw gbrap:live.raw
compare "adds / blend addition" bm_fade_adds/real_time "[0:v][1:v]blend=all_mode=addition" gbrap:snap.raw gbrap:live.raw
