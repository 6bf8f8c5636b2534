#!/bin/sh
# Times the two-layer sources against ffmpeg on the same 1920 x 1080 bytes
# in one run, with one thread and with every processor on both sides, and
# prints the minimum and median of many short samples and the ratios
# engine / ffmpeg (below 1: the engine is faster); both sides run pinned to
# the same CPUs:
#   layer_blend cross 128    blend=all_mode=normal:all_opacity=0.5
#   layer_blend add 128      blend=all_mode=addition
#   layer_blend dif 128      blend=all_mode=difference
#   rotozoom, one layer      rotate=a=0.4909:bilinear=0 (the same angle:
#                            20 of the 256 steps of a turn), one thread and
#                            every processor on both sides
#   alfapic unrotated layer  overlay (one thread on both sides: the blit
#                            is single-threaded)
# What differs: ffmpeg's blend works on planar frames, so the same bytes go
# in as gbrap (per-byte arithmetic sees the same bytes); addition and
# difference saturate and take absolute values where the engine folds at
# level 128 (an add at 128 is P + F / 2, folded). rotate fills the corners
# with black and reads clipped texels where rotozoom tiles its picture.
# overlay takes the picture's alpha as a straight weight where the blit
# steps it through the blend table.
# Both sides hold the very same bytes in memory: ffmpeg's graph runs
# through libavfilter in the engine's benchmark program (bm_lavfi_peer)
# with the graph's nb_threads and every filter's threads set to the count,
# the two sides' samples interleaved at random (bench/peer_ratio_lib.sh,
# peer_together); a sample of either side is its mean time per frame over
# a tenth of a second, no start-up, demuxing or copying in it.
# Usage: bench/layers_ratio.sh [build dir] [repeats]   (default build-bench, 5;
# repeats of the plain copy and lumakey, which have no peer)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
repeats=${2:-5}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target layers_bench lavfi_peer_time >/dev/null
. bench/peer_ratio_lib.sh
all=$(getconf _NPROCESSORS_ONLN)
peer_pin "$all"

frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT

# Engine times in milliseconds, one line per benchmark: name/threads min median.
LAYERS_BENCH_FRAMES="$frames" "$build/bench/layers_bench" \
    --benchmark_repetitions="$repeats" --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"bm_/ && !/_(mean|median|stddev|cv)"/ { gsub(/"/, "", $1); print $1, $3 }' |
    sort -k1,1 -k2,2n |
    awk '{ t[$1] = t[$1] " " $2; n[$1]++ } END { for (k in t) { split(substr(t[k], 2), v, " ");
          printf "%s %s %s\n", k, v[1], v[int((n[k] + 1) / 2)] } }' > "$frames/engine.txt"

# The engine's settings for peer_together's runs of single benchmarks.
engine_env="LAYERS_BENCH_FRAMES=$frames"

# The benchmark $1 at $2 threads against the graph in $filter on the
# inputs in $inputs, both in one process, their samples interleaved at
# random, so a passing load meets both.
report() {
    name=$1 threads=$2 label=$3
    # shellcheck disable=SC2086
    peer_together layers_bench "$name/$threads" "$filter" $inputs | awk -v l="$label" -v t="$threads" '{
        printf "%-26s threads %d: engine min %.2f med %.2f ms, ffmpeg min %.2f med %.2f ms, ratio min %.3g med %.3g\n",
               l, t, $1, $2, $3, $4, $1 / $3, $2 / $4 }'
    # shellcheck disable=SC2086
    lavfi_describe "$filter" $inputs
}

echo "$(peer_sampling)"
for threads in 1 "$all"; do
    echo "plain copy of one frame on $threads thread(s): min/median $(awk -v b="bm_copy/$threads" '$1 == b { print $2, $3 }' "$frames/engine.txt") ms"
    inputs="gbrap:first.raw gbrap:second.raw"
    filter='[0:v][1:v]blend=all_mode=normal:all_opacity=0.5'
    report bm_cross "$threads" "cross / blend normal"
    filter='[0:v][1:v]blend=all_mode=addition'
    report bm_add "$threads" "add / blend addition"
    filter='[0:v][1:v]blend=all_mode=difference'
    report bm_dif "$threads" "dif / blend difference"
done
# rotozoom against rotate at one thread and on every processor (rotate
# slices its rows over the graph's threads), pinned to as many CPUs.
inputs="bgra:picture.raw"
filter="[0:v]rotate=a=$(awk 'BEGIN { printf "%.9f", 20 * 2 * 3.14159265358979 / 256 }'):bilinear=0"
for threads in 1 "$all"; do
    report bm_rotozoom "$threads" "rotozoom / rotate"
done
inputs="bgra:first.raw bgra:picture.raw"
filter='[0:v][1:v]overlay=format=rgb'
report bm_alfapic_layer 1 "alfapic layer / overlay"
echo "lumakey (no ffmpeg peer of its own): $(awk '$1 ~ /^bm_lumakey/ { printf "%s %s ms  ", $1, $2 }' "$frames/engine.txt")"
