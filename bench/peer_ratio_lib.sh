#!/bin/sh
# Shared by the peer comparisons that time a stage bench against ffmpeg
# filters: sourced after the caller has set build, threads, repeats and
# frames (the folder the bench wrote its raw frames into); the caller pipes
# the engine bench's csv through engine_times. Both sides run with $threads
# threads.
#
# ffmpeg's filters are timed in process through libavfilter
# (bench/lavfi_peer_time) on the same bytes held in memory, as the engine's
# benchmarks are: a sample of either side is a mean over $sample_seconds
# of frames, with no process start-up in it.
#
# The machine these run on is shared, so a load that comes and goes must
# not move a ratio: both sides run on the same CPUs (peer_pin), the
# engine's and the peer's runs alternate (compare re-runs the engine bench
# before each ffmpeg run when peer_engine started it), and the minimum,
# the statistic least moved by interference, is printed and divided beside
# the median.

# Pins this shell, and so every program it starts afterwards (ours and the
# peer alike), to $1 CPUs: the least busy ones over a short sample, or the
# list in PEER_CPUS ("none": no pinning). Prints the CPUs used. The engine's
# OpenMP team waits passively unless OMP_WAIT_POLICY says otherwise, as
# ffmpeg's and llvmpipe's worker threads do: a spinning team on pinned CPUs
# that other work shares measures the other work.
peer_pin() {
    export OMP_WAIT_POLICY="${OMP_WAIT_POLICY:-passive}"
    # glibc's malloc gives freed memory at the top of the heap back to the
    # system once more than the trim threshold is free, and moves that
    # threshold (and the mmap one) by itself as large blocks come and go: a
    # side that frees many blocks then pays page faults that depend on what
    # ran before it in the process (mujs's strings time moved by a third
    # from run to run). Fixed thresholds, the same for both sides.
    export MALLOC_TRIM_THRESHOLD_=268435456 MALLOC_MMAP_THRESHOLD_=33554432
    echo "malloc: trim threshold 256 MB, mmap threshold 32 MB, fixed on both sides"
    case ${PEER_CPUS:-} in
    none) echo "cpus: not pinned; OpenMP waits $OMP_WAIT_POLICY"; return ;;
    "") cpus=$(peer_idle_cpus "$1") ;;
    *) cpus=$PEER_CPUS ;;
    esac
    if [ -n "$cpus" ] && taskset -p -c "$cpus" $$ >/dev/null; then
        echo "cpus: both sides pinned to $cpus; OpenMP waits $OMP_WAIT_POLICY"
    else
        echo "cpus: not pinned (taskset failed); OpenMP waits $OMP_WAIT_POLICY"
    fi
}

# The $1 CPUs that were least busy over half a second, as a list for taskset.
peer_idle_cpus() {
    { awk '/^cpu[0-9]/ { print $1, $2 + $3 + $4 + $7 + $8, $5 + $6 }' /proc/stat; sleep 0.5
      awk '/^cpu[0-9]/ { print $1, $2 + $3 + $4 + $7 + $8, $5 + $6 }' /proc/stat; } |
        awk '!($1 in b) { b[$1] = $2; i[$1] = $3; next }
             { d = $2 - b[$1] + $3 - i[$1]; print substr($1, 4), (d > 0) ? ($2 - b[$1]) / d : 0 }' |
        sort -k2,2g -k1,1n | head -n "$1" | awk '{ printf "%s%s", (NR > 1) ? "," : "", $1 }'
}

# The engine's benchmark output (csv on standard input) as one "name time"
# line per benchmark and repetition in $frames/engine.txt.
engine_times() {
    awk -F, '/^"bm_/ && !/_(mean|median|stddev|cv)"/ { gsub(/"/, "", $1); print $1, $3 }' >"$frames/engine.txt"
}

# Seconds of frames in one sample of either side (SAMPLE_SECONDS overrides).
sample_seconds=${SAMPLE_SECONDS:-0.5}

# ffmpeg's side: bench/lavfi_peer_time runs the filter graph $2 (the
# -filter_complex text over [0:v], [1:v] ...) on the inputs $3.. (each
# "pix_fmt:file", or "pix_fmt:file:WxH" for another size than 1920 x 1080,
# files in $frames) with $threads threads, in its own process through
# libavfilter on the frames held in memory, for at least $1 seconds of
# timed frames. It prints the mean milliseconds per frame, and on standard
# error the threads every filter ran with and the conversions the graph
# added. No start-up, demuxing or encoding is timed, nor the copy in.
# With $1 0 it prints only the latter.
lavfi_run() {
    seconds=$1
    graph=$2
    shift 2
    files=""
    for spec in "$@"; do
        files="$files ${spec%%:*}:$frames/${spec#*:}"
    done
    # shellcheck disable=SC2086
    "$build/bench/lavfi_peer_time" "$threads" "$seconds" "$graph" $files
}

# ffmpeg's milliseconds per frame for lavfi_run's graph and inputs $1...:
# a mean over $sample_seconds, as compare_engine's runs report.
lavfi_ms() {
    lavfi_run "$sample_seconds" "$@" 2>/dev/null
}

# What ffmpeg's side runs with for lavfi_run's graph and inputs $1..., as a
# line to print under the ratio.
lavfi_describe() {
    echo "    ffmpeg: $(lavfi_run 0 "$@" 2>&1 >/dev/null)"
}

# Per-frame milliseconds of the timer $1 (called as "$1 COUNT ARGS..." and
# printing milliseconds): a short run of $2 frames and a long one of $3, the
# difference divided by the frames between, so start-up and the first read
# drop out. ARGS are $4...
pair_frame() {
    timer=$1
    short=$2
    long=$3
    shift 3
    s=$($timer "$short" "$@")
    l=$($timer "$long" "$@")
    echo "$s $l" | awk -v n=$((long - short)) '{ print ($2 - $1) / n }'
}

# min and median of $repeats runs of the timer $1 (printing milliseconds
# per frame), called with the arguments $2...
peer_frame() {
    i=0
    while [ $i -lt $repeats ]; do
        "$@"
        i=$((i + 1))
    done | min_median
}

# $repeats runs of the command $1 (printing the engine's milliseconds)
# alternating with runs of the command $2... (printing the peer's), so a
# load that comes or goes meets both sides alike. Prints the engine's and
# then the peer's min and median on one line.
peer_alternate() {
    engine_run=$1
    shift
    samples=$(i=0
              while [ $i -lt "$repeats" ]; do
                  echo "engine $($engine_run)"
                  echo "peer $("$@")"
                  i=$((i + 1))
              done)
    echo "$(echo "$samples" | awk '$1 == "engine" { print $2 }' | min_median)" \
        "$(echo "$samples" | awk '$1 == "peer" { print $2 }' | min_median)"
}

# One run of the engine benchmark $bench that peer_engine's bench holds, in
# milliseconds: a mean over $sample_seconds, as long as ffmpeg's samples, so
# that on a busy machine neither side's minimum has the better chance of a
# quiet spell.
compare_engine() {
    # shellcheck disable=SC2086
    env $engine_env "$build/bench/$engine_bench" --benchmark_filter="^$bench\$" --benchmark_min_time=$sample_seconds \
        --benchmark_format=csv 2>/dev/null | awk -F, '/^"bm_/ { print $3 }'
}

engine_stats() {
    grep "^$1 " "$frames/engine.txt" | awk '{ print $2 }' | sort -n |
        awk '{ v[NR] = $1 } END { print v[1], v[int((NR + 1) / 2)] }'
}

# One result line: label $1, the engine's min and median $2 and the peer's
# $3 (each "min median"); labels are padded to $label_width (default 28).
peer_line() {
    echo "$2 $3" | awk -v l="$1" -v w="${label_width:-28}" '{
        f = "%-" w "s"
        if ($3 <= 0 || $4 <= 0) { printf f " ffmpeg run too short to time\n", l; next }
        printf f " engine min %6.2f med %6.2f ms | ffmpeg min %6.2f med %6.2f ms | ratio min %.3g med %.3g\n",
            l, $1, $2, $3, $4, $1 / $3, $2 / $4 }'
}

# Compares the engine benchmark $2 with the ffmpeg graph and inputs $3...
# When peer_engine ran the engine bench, each of the $repeats ffmpeg runs
# follows a fresh run of that one benchmark, so a load that comes or goes
# meets both sides alike; otherwise the times engine_times kept are used.
# Both sides' samples are means per frame over $sample_seconds, both in
# process.
compare() {
    label=$1
    bench=$2
    shift 2
    if [ -n "${engine_bench:-}" ]; then
        set -- "$label" $(peer_alternate compare_engine lavfi_ms "$@") "$@"
        peer_line "$1" "$2 $3" "$4 $5"
        shift 5
    else
        peer_line "$label" "$(engine_stats "$bench")" "$(peer_frame lavfi_ms "$@")"
    fi
    lavfi_describe "$@"
}

# The heading of a comparison over frames of size $1: the thread count, the
# repeats and the plain copy's time (the engine benchmark $2) as the floor.
peer_heading() {
    echo "$1, $threads thread(s) on each side, $repeats repeats"
    echo "plain copy of the frame: min/median $(engine_stats "$2") ms"
}

# min and (true) median of the numbers on standard input, "%.3f %.3f".
min_median() {
    sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f", v[1], m }'
}

# The real times of every repetition of the engine benchmarks whose names
# start with $1, from the benchmark's csv on standard input, as min_median.
engine_min_median() {
    awk -F, -v b="\"$1" 'index($1, b) == 1 && $1 ~ /real_time"?$/ && !/_mean|_median|_stddev|_cv/ { print $3 }' | min_median
}

# The usual start of a comparison: the bench packages, the Release build of
# the bench target $1 in $build, and a folder $frames for the raw frames
# (in tmpfs when /dev/shm is there, so ffmpeg reads them from memory as the
# engine does), removed at exit. Both sides are pinned to as many CPUs as
# the most threads the comparison uses ($threads, or the largest of
# $THREADS, default "1 2", for the scripts that loop over thread counts).
peer_prepare() {
    tools/install-deps.sh bench
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
    cmake --build "$build" --target "$1" lavfi_peer_time >/dev/null
    peer_pin "${threads:-$(echo ${THREADS:-1 2} | tr ' ' '\n' | sort -n | tail -n 1)}"
    base=/tmp
    [ -d /dev/shm ] && base=/dev/shm
    frames=$(mktemp -d "$base/peer_ratio.XXXXXX")
    trap 'rm -rf "$frames"' EXIT
}

# The usual arguments of a comparison, [build dir] [threads] (default
# build-bench and 1) after the bench target $1 and the default repeat count
# $2 (REPEATS in the environment overrides it), then peer_prepare.
peer_start() {
    build=${3:-build-bench}
    threads=${4:-1}
    repeats=${REPEATS:-$2}
    peer_prepare "$1"
}

# Runs the engine bench $1 with the options $2..., every repetition in
# csv through engine_times, and keeps its name and the *_BENCH_* and OMP_*
# settings it ran with for compare's runs of single benchmarks.
peer_engine() {
    engine_bench=$1
    engine_env=$(env | grep -E '^([A-Z_]*_BENCH_[A-Z_]*|OMP_[A-Z_]*)=' | tr '\n' ' ')
    shift
    "$build/bench/$engine_bench" "$@" --benchmark_repetitions=$repeats --benchmark_format=csv 2>/dev/null | engine_times
}
