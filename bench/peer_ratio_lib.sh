#!/bin/sh
# Shared by the peer comparisons that time a stage bench against ffmpeg
# filters: sourced after the caller has set build, threads, repeats and
# frames (the folder the bench wrote its raw frames into); the caller pipes
# the engine bench's csv through engine_times. Both sides run with $threads
# threads.
#
# ffmpeg's filters are timed in process through libavfilter, on the same
# bytes held in memory as the engine's benchmarks: compare runs the
# engine's benchmark and ffmpeg's graph (bm_lavfi_peer, bench/lavfi_peer_bm.cpp)
# in ONE process, $peer_samples samples of $sample_seconds each, the two
# sides' samples interleaved at random by Google Benchmark.
#
# The machine these run on is shared, so a load that comes and goes must
# not move a ratio: both sides run on the same CPUs (peer_pin), their
# short samples are mixed at random in one process (so a passing load
# meets both alike, both thread pools stay warm, and a quiet spell long
# enough for one sample is likely), and the minimum, the statistic least
# moved by interference, is printed and divided beside the median.

# Pins this shell, and so every program it starts afterwards (ours and the
# peer alike), to $1 CPUs: the least busy ones over a short sample, or the
# list in PEER_CPUS ("none": no pinning). Prints the CPUs used and how the
# engine's threads wait: as shipped, on its own pool (a short spin between
# loops that gives way to other programs), unless OMP_WAIT_POLICY or
# GOMP_SPINCOUNT is set, when every loop runs on OpenMP's team with that
# policy (OMP_WAIT_POLICY=passive: threads that sleep at once, as ffmpeg's
# and llvmpipe's workers do).
peer_pin() {
    # glibc's malloc gives freed memory at the top of the heap back to the
    # system once more than the trim threshold is free, and moves that
    # threshold (and the mmap one) by itself as large blocks come and go: a
    # side that frees many blocks then pays page faults that depend on what
    # ran before it in the process (mujs's strings time moved by a third
    # from run to run). Fixed thresholds, the same for both sides.
    export MALLOC_TRIM_THRESHOLD_=268435456 MALLOC_MMAP_THRESHOLD_=33554432
    echo "malloc: trim threshold 256 MB, mmap threshold 32 MB, fixed on both sides"
    case ${PEER_CPUS:-} in
    none) echo "cpus: not pinned; waits $(peer_waits)"; return ;;
    "") cpus=$(peer_idle_cpus "$1") ;;
    *) cpus=$PEER_CPUS ;;
    esac
    if [ -n "$cpus" ] && taskset -p -c "$cpus" $$ >/dev/null; then
        echo "cpus: both sides pinned to $cpus; waits $(peer_waits)"
    else
        echo "cpus: not pinned (taskset failed); waits $(peer_waits)"
    fi
}

# How the engine's threads wait in this run.
peer_waits() {
    if [ -n "${OMP_WAIT_POLICY:-}${GOMP_SPINCOUNT:-}" ]; then
        echo "OpenMP's team, OMP_WAIT_POLICY=${OMP_WAIT_POLICY:-} GOMP_SPINCOUNT=${GOMP_SPINCOUNT:-}"
    else
        echo "the engine's own (as shipped)"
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

# Seconds of frames in one sample of either side (SAMPLE_SECONDS overrides)
# and the samples of each side in compare (PEER_SAMPLES overrides). Short
# samples: a team of N threads needs N quiet CPUs at once, and the shorter
# the sample the likelier such a window; many of them, so the minimum finds
# one. A sample is at least one frame, whatever it lasts.
sample_seconds=${SAMPLE_SECONDS:-0.1}
peer_samples=${PEER_SAMPLES:-30}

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
# a mean over $sample_seconds, as the engine benchmarks report theirs.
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

# Both sides in one process: the engine benchmark $2 (its full name, e.g.
# bm_blur/5/real_time) of the program $build/bench/$1 and ffmpeg's graph $3
# on the inputs $4... (bm_lavfi_peer in the same program), $peer_samples
# samples of $sample_seconds each side, interleaved at random; each
# sample is a mean per frame. (JSON, not csv: Google Benchmark's csv
# reporter stops the program when two benchmarks report different
# counters.) The engine program runs with $engine_env
# (settings of its own) on top of this environment. Prints the engine's
# min and median, then ffmpeg's, in milliseconds; with PEER_LOG set, adds
# every sample to that file. peer_benchmark names ffmpeg's side when it is
# not bm_lavfi_peer (bm_lavc_peer: a codec's, bench/lavc_peer_bm.cpp).
peer_together() {
    pt_program=$1
    pt_name=$2
    pt_graph=$3
    shift 3
    pt_files=""
    for spec in "$@"; do
        pt_files="$pt_files ${spec%%:*}:$frames/${spec#*:}"
    done
    LAVFI_PEER_GRAPH="$pt_graph" LAVFI_PEER_INPUTS="$pt_files" LAVFI_PEER_THREADS="$threads" \
        pair_together "$pt_program" "$pt_name" "${peer_benchmark:-bm_lavfi_peer}/manual_time"
}

# The benchmarks $2 (ours) and $3 (the other side: a peer linked into the
# program, or the plain copy) of the program $build/bench/$1 in ONE
# process, $peer_samples samples of $sample_seconds each, interleaved at
# random by Google Benchmark; each sample is a mean per frame. (JSON, not
# csv: Google Benchmark's csv reporter stops the program when two
# benchmarks report different counters.) The program runs with
# $engine_env (settings of its own) on top of this environment. Prints our
# min and median, then the other side's, in milliseconds; with PEER_LOG
# set, adds every sample to that file.
pair_together() {
    # shellcheck disable=SC2086
    pt_samples=$(env ${engine_env:-} "$build/bench/$1" --benchmark_filter="^($2|$3)\$" \
        --benchmark_repetitions="$peer_samples" --benchmark_enable_random_interleaving=true \
        --benchmark_min_time="$sample_seconds" --benchmark_format=json 2>/dev/null |
        awk -F'"' -v other="$3" '$2 == "name" { name = $4 } $2 == "run_type" { type = $4 } $2 == "real_time" { t = $3 }
            $2 == "time_unit" && type == "iteration" {
                gsub(/[:, ]/, "", t)
                ms = t * ($4 == "ns" ? 1e-6 : $4 == "us" ? 1e-3 : $4 == "s" ? 1e3 : 1)
                print (index(name, other) == 1 ? "peer" : "engine"), ms }')
    # Every sample (each side's in the order run), for a look at their spread.
    [ -z "${PEER_LOG:-}" ] || echo "$pt_samples" | awk -v n="$2" -v t="$threads" '{ print n, t, NR, $0 }' >>"$PEER_LOG"
    echo "$(echo "$pt_samples" | awk '$1 == "engine" { print $2 }' | min_median)" \
        "$(echo "$pt_samples" | awk '$1 == "peer" { print $2 }' | min_median)"
}

# The engine benchmark $2 beside the program's plain copy (on the stage's
# thread count: $floor_bench, which peer_heading names, else
# bm_copy/real_time), interleaved in one process, as a line labelled $1.
floor_line() {
    echo "$(pair_together "$engine_bench" "$2" "${floor_bench:-bm_copy/real_time}")" | awk -v l="$1" -v w="${label_width:-28}" "$awk_ms"'{
        if ($3 <= 0 || $4 <= 0) { printf "%-" w "s copy run too short to time\n", l; next }
        printf "%-" w "s engine min %s med %s ms | copy   min %s med %s ms | ratio min %.3g med %.3g\n",
            l, ms($1), ms($2), ms($3), ms($4), $1 / $3, $2 / $4 }'
}

# A stage no peer does the same work of: label $1, why $2, the engine
# benchmark $3 timed against its copy floor only.
floor_only() {
    echo "$1: no peer does it ($2): copy floor only"
    floor_line "" "$3"
}

# ffmpeg's conversion graph $2 on the inputs $3... timed on its own, label
# $1, beside the plain copy of the engine program (interleaved in one
# process): what a pipeline in our pixel format pays on top of a filter
# that works in its own.
conversion_alone() {
    ca_label=$1
    shift
    set -- "$ca_label" $(peer_together "$engine_bench" "${floor_bench:-bm_copy/real_time}" "$@") "$@"
    echo "$2 $3 $4 $5" | awk -v l="$1" -v w="${label_width:-28}" '{
        if ($3 <= 0) { printf "%-" w "s ffmpeg run too short to time\n", l; next }
        printf "%-" w "s ffmpeg min %6.2f med %6.2f ms (plain copy beside it min %.2f med %.2f ms)\n", l, $3, $4, $1, $2 }'
    shift 5
    lavfi_describe "$@"
}

engine_stats() {
    grep "^$1 " "$frames/engine.txt" | awk '{ print $2 }' | sort -n |
        awk '{ v[NR] = $1 } END { print v[1], v[int((NR + 1) / 2)] }'
}

# One result line: label $1, the engine's min and median $2 and the peer's
# $3 (each "min median"); labels are padded to $label_width (default 28).
peer_line() {
    echo "$2 $3" | awk -v l="$1" -v w="${label_width:-28}" "$awk_ms"'{
        f = "%-" w "s"
        if ($3 <= 0 || $4 <= 0) { printf f " ffmpeg run too short to time\n", l; next }
        printf f " engine min %s med %s ms | ffmpeg min %s med %s ms | ratio min %.3g med %.3g\n",
            l, ms($1), ms($2), ms($3), ms($4), $1 / $3, $2 / $4 }'
}

# Compares the engine benchmark $2 with the ffmpeg graph and inputs $3...
# When peer_engine ran the engine bench, both run in one process
# (peer_together); otherwise the times engine_times kept are used against
# lavfi_peer_time's. Both sides' samples are means per frame over
# $sample_seconds, both in process.
compare() {
    label=$1
    bench=$2
    shift 2
    if ! peer_threads "$1"; then
        # Our team against ffmpeg's one thread would flatter us by the team.
        echo "$label: ffmpeg's filter runs on one thread in this build: no $threads-thread peer row, the floor instead"
        [ -z "${engine_bench:-}" ] || floor_line "" "$bench"
        return
    fi
    if [ -n "${engine_bench:-}" ]; then
        set -- "$label" $(peer_together "$engine_bench" "$bench" "$@") "$@"
        peer_line "$1" "$2 $3" "$4 $5"
        shift 5
    else
        peer_line "$label" "$(engine_stats "$bench")" "$(peer_frame lavfi_ms "$@")"
    fi
    lavfi_describe "$@"
}

# Whether every filter of ffmpeg's graph $1 works on more than one thread
# (slice threading, or swscale's own threads for scale and format), so
# that a row at $threads threads is fair; always true at one thread.
peer_threads() {
    [ "$threads" -le 1 ] && return 0
    # The filters' names: escaped commas, quoted text and pad labels out,
    # then what stands before each filter's options.
    for pt_filter in $(echo "$1" | sed -e 's/\\,//g' -e "s/'[^']*'//g" -e 's/\[[^]]*\]//g' | tr ',;' '\n\n' | sed 's/=.*//'); do
        case $pt_filter in
        scale | format) continue ;;
        esac
        ffmpeg -hide_banner -h filter="$pt_filter" 2>/dev/null | grep -q 'slice threading' || return 1
    done
}

# The heading of a comparison over frames of size $1: the thread count, the
# samples and the plain copy's time (the engine benchmark $2, which copies
# on as many threads as the stage runs on) as the floor.
peer_heading() {
    floor_bench=$2
    echo "$1, $threads thread(s) on each side; $(peer_sampling)"
    echo "plain copy of the frame on $threads thread(s): min/median $(engine_stats "$2") ms"
}

# How compare samples, as printed under the headings.
peer_sampling() {
    echo "$peer_samples samples of $sample_seconds s a side, interleaved at random in one process"
}

# An awk function ms(v): milliseconds in six columns, two decimals, or
# four below 0.1 ms (a stage on a small picture takes microseconds).
awk_ms='function ms(v) { return sprintf(v < 0.1 ? "%6.4f" : "%6.2f", v) }'

# min and (true) median of the numbers on standard input, six significant
# digits each.
min_median() {
    sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.6g %.6g", v[1], m }'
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

# What bm_lavc_peer ran with in the program $1, for the graph $2 on the
# inputs $3... (as peer_together takes them; LAVC_PEER_* come from
# $engine_env), as a line to print under the ratio.
lavc_describe() {
    ld_program=$1
    ld_graph=$2
    shift 2
    ld_files=""
    for spec in "$@"; do
        ld_files="$ld_files ${spec%%:*}:$frames/${spec#*:}"
    done
    # shellcheck disable=SC2086
    echo "    ffmpeg: $(env ${engine_env:-} LAVFI_PEER_GRAPH="$ld_graph" LAVFI_PEER_INPUTS="$ld_files" LAVFI_PEER_THREADS="$threads" \
        "$build/bench/$ld_program" --benchmark_filter='^bm_lavc_peer/manual_time$' --benchmark_min_time=0.01 2>&1 >/dev/null |
        sed -n 's/^lavc_peer: //p')"
}
