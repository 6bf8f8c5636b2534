#!/bin/sh
# Shared by the peer comparisons that time a stage bench against ffmpeg
# filters: sourced after the caller has set build, threads, repeats and
# frames (the folder the bench wrote its raw frames into); the caller pipes
# the engine bench's csv through engine_times. Both sides run with $threads
# threads.

# The engine's benchmark output (csv on standard input) as one "name time"
# line per benchmark and repetition in $frames/engine.txt.
engine_times() {
    awk -F, '/^"bm_/ && !/_(mean|median|stddev|cv)"/ { gsub(/"/, "", $1); print $1, $3 }' >"$frames/engine.txt"
}

# Wall time in milliseconds of ffmpeg running the filter graph $2 over $1
# frames of the inputs $3.. (each "pix_fmt:file", or "pix_fmt:file:WxH" for
# an input of another size than 1920 x 1080).
ffmpeg_ms() {
    count=$1
    graph=$2
    shift 2
    inputs=""
    for spec in "$@"; do
        size=1920x1080
        case $spec in *:*:*) size=${spec##*:} spec=${spec%:*} ;; esac
        inputs="$inputs -f rawvideo -pix_fmt ${spec%%:*} -s $size -stream_loop $((count - 1)) -i $frames/${spec#*:}"
    done
    start=$(date +%s%N)
    # shellcheck disable=SC2086
    ffmpeg -hide_banner -loglevel error -nostdin -threads "$threads" -filter_threads "$threads" \
        $inputs -filter_complex "$graph" -f null -
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

# min and median of the per-frame times of $repeats pairs of runs.
ffmpeg_frame() {
    i=0
    while [ $i -lt $repeats ]; do
        s=$(ffmpeg_ms 1 "$@")
        l=$(ffmpeg_ms 51 "$@")
        echo "$s $l" | awk '{ print ($2 - $1) / 50 }'
        i=$((i + 1))
    done | sort -n | awk '{ v[NR] = $1 } END { print v[1], v[int((NR + 1) / 2)] }'
}

engine_stats() {
    grep "^$1 " "$frames/engine.txt" | awk '{ print $2 }' | sort -n |
        awk '{ v[NR] = $1 } END { print v[1], v[int((NR + 1) / 2)] }'
}

compare() {
    label=$1
    bench=$2
    shift 2
    e=$(engine_stats "$bench")
    f=$(ffmpeg_frame "$@")
    echo "$e $f" | awk -v l="$label" '{
        if ($3 <= 0 || $4 <= 0) { printf "%-28s ffmpeg run too short to time\n", l; next }
        printf "%-28s engine min %6.2f med %6.2f ms | ffmpeg min %6.2f med %6.2f ms | ratio (median) %.2f\n",
            l, $1, $2, $3, $4, $2 / $4 }'
}


# The usual start of a comparison: the bench packages, the Release build of
# the bench target $1 in $build, and a folder $frames for the raw frames,
# removed at exit.
peer_prepare() {
    tools/install-deps.sh bench
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
    cmake --build "$build" --target "$1" >/dev/null
    frames=$(mktemp -d)
    trap 'rm -rf "$frames"' EXIT
}
