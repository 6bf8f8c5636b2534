#!/bin/sh
# Times the two-layer sources against ffmpeg on the same 1920 x 1080 bytes
# in one run, with one thread and with four on both sides, and prints the
# minimum and median of several repeats and the ratios engine / ffmpeg
# (below 1: the engine is faster); both sides run pinned to the same four
# CPUs:
#   layer_blend cross 128    blend=all_mode=normal:all_opacity=0.5
#   layer_blend add 128      blend=all_mode=addition
#   layer_blend dif 128      blend=all_mode=difference
#   rotozoom, one layer      rotate=a=0.5:bilinear=0
#   alfapic unrotated layer  overlay (one thread on both sides: the blit
#                            is single-threaded)
# What differs: ffmpeg's blend works on planar frames, so the same bytes go
# in as gbrap (per-byte arithmetic sees the same bytes); addition and
# difference saturate and take absolute values where the engine folds at
# level 128 (an add at 128 is P + F / 2, folded). rotate fills the corners
# with black and reads clipped texels where rotozoom tiles its picture.
# overlay takes the picture's alpha as a straight weight where the blit
# steps it through the blend table. ffmpeg's time per frame comes from two
# runs of 1 and 61 frames (start-up and decoding of the raw input drop
# out); the engine's from Google Benchmark, its runs alternating with
# ffmpeg's.
# Usage: bench/layers_ratio.sh [build dir] [repeats]   (default build-bench, 5)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
repeats=${2:-5}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target layers_bench >/dev/null
. bench/peer_ratio_lib.sh
peer_pin 4

frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT

# Engine times in milliseconds, one line per benchmark: name/threads min median.
OMP_WAIT_POLICY=passive LAYERS_BENCH_FRAMES="$frames" "$build/bench/layers_bench" \
    --benchmark_repetitions="$repeats" --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"bm_/ && !/_(mean|median|stddev|cv)"/ { gsub(/"/, "", $1); print $1, $3 }' |
    sort -k1,1 -k2,2n |
    awk '{ t[$1] = t[$1] " " $2; n[$1]++ } END { for (k in t) { split(substr(t[k], 2), v, " ");
          printf "%s %s %s\n", k, v[1], v[int((n[k] + 1) / 2)] } }' > "$frames/engine.txt"

# Milliseconds of ffmpeg running `filter` over $1 frames with $2 threads.
ffmpeg_ms() {
    loops=$(($1 - 1))
    start=$(date +%s%N)
    ffmpeg -hide_banner -loglevel error -nostdin -filter_threads "$2" -filter_complex_threads "$2" \
        -f rawvideo -pix_fmt "$fmt" -s 1920x1080 -stream_loop "$loops" -i "$frames/$in1" \
        -f rawvideo -pix_fmt "$fmt" -s 1920x1080 -stream_loop "$loops" -i "$frames/$in2" \
        -filter_complex "$filter" -f null -
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

# One run of the engine benchmark $name at $threads threads, in milliseconds.
layers_engine() {
    OMP_WAIT_POLICY=passive LAYERS_BENCH_FRAMES="$frames" "$build/bench/layers_bench" \
        --benchmark_filter="^$name/$threads\$" --benchmark_format=csv 2>/dev/null | awk -F, '/^"bm_/ { print $3 }'
}

# The benchmark $1 at $2 threads against the graph in $filter: the
# engine's runs and ffmpeg's alternate, so a passing load meets both.
report() {
    name=$1 threads=$2 label=$3
    peer_alternate layers_engine pair_frame ffmpeg_ms 1 61 "$threads" | awk -v l="$label" -v t="$threads" '{
        printf "%-26s threads %d: engine min %.2f med %.2f ms, ffmpeg min %.2f med %.2f ms, ratio min %.3g med %.3g\n",
               l, t, $1, $2, $3, $4, $1 / $3, $2 / $4 }'
}

echo "plain copy of one frame: $(awk '$1 == "bm_copy" { print $2 }' "$frames/engine.txt") ms"
for threads in 1 4; do
    fmt=gbrap in1=first.raw in2=second.raw
    filter='[0:v][1:v]blend=all_mode=normal:all_opacity=0.5'
    report bm_cross "$threads" "cross / blend normal"
    filter='[0:v][1:v]blend=all_mode=addition'
    report bm_add "$threads" "add / blend addition"
    filter='[0:v][1:v]blend=all_mode=difference'
    report bm_dif "$threads" "dif / blend difference"
    fmt=bgra in1=picture.raw in2=picture.raw
    filter='[0:v]rotate=a=0.5:bilinear=0;[1:v]nullsink'
    report bm_rotozoom "$threads" "rotozoom / rotate"
done
fmt=bgra in1=first.raw in2=picture.raw
filter='[0:v][1:v]overlay=format=rgb'
report bm_alfapic_layer 1 "alfapic layer / overlay"
echo "lumakey (no ffmpeg peer of its own): $(awk '$1 ~ /^bm_lumakey/ { printf "%s %s ms  ", $1, $2 }' "$frames/engine.txt")"
