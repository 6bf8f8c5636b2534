#!/bin/sh
# Times the picblur paint against ffmpeg on the same frames, in one run,
# and prints the ratios (above 1: the engine is slower):
#   the blend of a 1920 x 1080 picture into the trail at blur 64
#       ffmpeg blend=all_mode=normal:all_opacity=0.5 of the same two frames
#   a new choice of a 1024 x 768 picture: widened to 1920 x 1440 and blended
#       ffmpeg scale=1920:1440:flags=bilinear of the same picture
# Both sides get the same thread count, set explicitly (default 1; give a
# second argument for more). The engine reads its inputs from memory;
# ffmpeg reads the same bytes from files the benchmark wrote (in the page
# cache), and its time per frame is taken from two runs of different
# lengths, so its start-up drops out. What still differs: ffmpeg's blend
# works on gbrap planes, the engine's on packed BGRA, and the engine's paint
# also copies the trail into the frame through the colour cut (a plain
# copy's time is printed as the floor); the engine's widening is a 4-tap
# bilinear of 16 x 16 weight steps and is followed by the blend, ffmpeg's
# scale is swscale's bilinear alone. Each side is timed five times: min and
# median shown, the ratio is of the medians.
# Usage: bench/picblur_ratio.sh [build dir] [threads]   (default build-bench, 1)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
threads=${2:-1}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target picblur_bench >/dev/null

files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT

PICBLUR_BENCH_FILES="$files" "$build/bench/picblur_bench" \
    --benchmark_filter="bm_(copy|picblur_blend|picblur_widen)/$threads\$" \
    --benchmark_repetitions=5 --benchmark_format=csv 2>/dev/null >"$files/engine.csv"
engine() {
    awk -F, -v n="$1" '$1 ~ "^\"" n && $1 ~ /_median"$/ { print $3 }' "$files/engine.csv"
}
engine_min() {
    awk -F, -v n="$1" 'index($1, "\"" n) == 1 && $1 !~ /_(mean|median|stddev|cv)"$/ {
        if (min == "" || $3 < min) min = $3 } END { print min }' "$files/engine.csv"
}

ffmpeg_ms() {
    start=$(date +%s%N)
    ffmpeg -hide_banner -loglevel error -nostdin -threads "$threads" -filter_threads "$threads" "$@"
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
raw="-f rawvideo -pix_fmt bgra -s 1920x1080"
blend() {
    ffmpeg_ms $raw -stream_loop $(($1 - 1)) -i "$files/frame.raw" $raw -stream_loop $(($1 - 1)) \
        -i "$files/trail.raw" -filter_complex '[0:v][1:v]blend=all_mode=normal:all_opacity=0.5' -f null -
}
scale() {
    ffmpeg_ms -f rawvideo -pix_fmt bgra -s 1024x768 -stream_loop $(($1 - 1)) -i "$files/small.raw" \
        -vf scale=1920:1440:flags=bilinear -pix_fmt bgra -f null -
}
per_frame() {
    for r in 1 2 3 4 5; do
        short=$($1 "$2")
        long=$($1 "$3")
        awk -v s="$short" -v l="$long" -v n=$(($3 - $2)) 'BEGIN { printf "%.3f\n", (l - s) / n }'
    done | sort -n
}
report() {
    name=$1 what=$2 em=$3 emin=$4
    shift 4
    per_frame "$@" >"$files/peer"
    awk -v name="$name" -v what="$what" -v em="$em" -v emin="$emin" -v t="$threads" '
        { v[NR] = $1 }
        END {
            if (v[3] <= 0) { printf "%s: ffmpeg run too short to time\n", name; exit }
            printf "%s (%d thread%s): engine min %.2f median %.2f ms, ffmpeg %s min %.2f median %.2f ms, ratio %.2f\n",
                   name, t, t == 1 ? "" : "s", emin, em, what, v[1], v[3], em / v[3]
        }' "$files/peer"
}

report "picblur blend 1920x1080" "blend" "$(engine bm_picblur_blend/$threads)" \
    "$(engine_min bm_picblur_blend/$threads)" blend 1 101
report "picblur widen 1024x768 to 1920x1440" "scale" "$(engine bm_picblur_widen/$threads)" \
    "$(engine_min bm_picblur_widen/$threads)" scale 1 101
awk -F, '$1 ~ /^"bm_copy\// && $1 ~ /_median"$/ { printf "plain copy of a 1920x1080 frame: %.2f ms (the floor of every full-frame pass)\n", $3 }' \
    "$files/engine.csv"
