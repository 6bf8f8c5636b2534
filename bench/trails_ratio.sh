#!/bin/sh
# Times the shifter, noise and jpgplay sources against ffmpeg on the same
# 1920 x 1080 inputs, in one run, and prints the ratios (above 1: the
# engine is slower):
#   shifter's wrapping shift      ffmpeg -vf scroll=h=0.01:v=0.005
#   noise's render (a blend at half weight of the scrolled texture into
#   its last output)              ffmpeg blend=all_mode=normal:all_opacity=0.5
#   jpgplay's decode of a frame   ffmpeg -f image2 -i seq/%04d.jpg -f null -
#                                 (with -vf format=bgra, see below)
# Both sides get the same thread count, set explicitly (default 1; give a
# second argument for more: the engine's OpenMP team, ffmpeg's filter
# graph's nb_threads and every filter's threads, and -threads and
# -filter_threads for the decode), and run pinned to as many CPUs, the
# same ones. For the shift and the render both sides hold the very same
# bytes in memory: ffmpeg's graph runs in process through libavfilter
# (bench/lavfi_peer_time), and a sample of either side is its mean time per
# frame over half a second, no start-up, demuxing or copying in it. The
# decode is ffmpeg's command line reading the JPEG files the benchmark
# wrote (in the page cache); its time per frame is taken from two runs of
# different lengths, so its start-up drops out. What still differs:
# ffmpeg's scroll and blend work on gbrap planes (the same bytes, per byte
# either way), its blend mixes two fixed frames while the noise source
# first walks the texture row by row; the engine's decode is libjpeg-turbo
# (in bands of rows over its team when it has more than one thread),
# ffmpeg's is its own mjpeg decoder, which has no threads of its own
# whatever -threads says (its "Threading capabilities: none"), so above one
# thread the decode ratio sets a team against one thread and says so.
# Each side is timed five times, the
# engine's runs alternating with ffmpeg's: min and median shown, and the
# ratios of both. The decode asks ffmpeg for BGRA frames (-vf format=bgra),
# the output the engine makes, so both convert from YUV.
# Usage: bench/trails_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
threads=${2:-1}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target trails_bench lavfi_peer_time >/dev/null
repeats=5
. bench/peer_ratio_lib.sh
peer_pin "$threads"

files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
frames=$files

# The plain copy's times in milliseconds; the run also writes the files
# ffmpeg reads.
TRAILS_BENCH_FILES="$files" "$build/bench/trails_bench" --benchmark_filter="bm_copy/$threads\$" \
    --benchmark_repetitions=5 --benchmark_format=csv 2>/dev/null >"$files/engine.csv"

# Wall time in milliseconds of one ffmpeg run; the arguments follow -nostdin.
ffmpeg_ms() {
    start=$(date +%s%N)
    ffmpeg -hide_banner -loglevel error -nostdin -threads "$threads" -filter_threads "$threads" "$@"
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
scroll='scroll=h=0.01:v=0.005'
blend='[0:v][1:v]blend=all_mode=normal:all_opacity=0.5'
decode() {
    ffmpeg_ms -f image2 -start_number 1 -i "$files/seq/%04d.jpg" -frames:v "$1" -vf format=bgra -f null -
}
# One run of the engine benchmark $bench, in milliseconds.
trails_engine() {
    TRAILS_BENCH_FILES="$files" "$build/bench/trails_bench" --benchmark_filter="^$bench(/.*)?\$" \
        --benchmark_min_time="$sample_seconds" --benchmark_format=csv 2>/dev/null | awk -F, '/^"bm_/ { print $3 }'
}

# The engine benchmark $3 against ffmpeg's timer $4 with the arguments
# $5..., five times, the engine's runs alternating with ffmpeg's so a
# passing load meets both.
report() {
    name=$1 what=$2 bench=$3
    shift 3
    peer_alternate trails_engine "$@" | awk -v name="$name" -v what="$what" -v t="$threads" '{
        if ($4 <= 0) { printf "%s: ffmpeg run too short to time\n", name; exit }
        printf "%s (%d thread%s): engine min %.2f median %.2f ms, ffmpeg %s min %.2f median %.2f ms, ratio min %.3g med %.3g\n",
               name, t, t == 1 ? "" : "s", $1, $2, what, $3, $4, $1 / $3, $2 / $4
    }'
}

report "shifter shift 1920x1080" "scroll" "bm_shifter_shift/$threads" lavfi_ms "$scroll" gbrap:frame.raw
lavfi_describe "$scroll" gbrap:frame.raw
report "noise render 1920x1080" "blend" "bm_noise_render/$threads" lavfi_ms "$blend" gbrap:frame.raw gbrap:texture.raw
lavfi_describe "$blend" gbrap:frame.raw gbrap:texture.raw
report "jpgplay decode 1920x1080" "mjpeg decode (one thread)" "bm_jpgplay_decode/$threads" pair_frame decode 1 100
awk -F, '$1 ~ /^"bm_copy\// && $1 ~ /_median"$/ { printf "plain copy of a 1920x1080 frame: %.2f ms (the floor of every full-frame pass)\n", $3 }' \
    "$files/engine.csv"
