#!/bin/sh
# Runs every fuzz target of tests/fuzz under libFuzzer (clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer) for TIME seconds each,
# one after another, starting from the seeds, the kept regression inputs and
# the corpus earlier runs grew (build-fuzz/corpus/TARGET). A finding is
# written to build-fuzz/findings/ and makes the run fail; keep it beside its
# target in tests/fuzz/regressions/TARGET once it is fixed.
# Usage: tools/fuzz.sh [TIME] [TARGET...]     (TIME defaults to 60)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh fuzz
time=${1:-60}
[ $# -gt 0 ] && shift
# Absolute paths: the targets work in a run folder of their own.
top=$(pwd)
build="$top/build-fuzz"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DMORPHOTRACK_SANITIZE=ON -DMORPHOTRACK_LIBFUZZER=ON >/dev/null
cmake --build "$build" --target fuzz_targets
targets=${*:-"pack picture gif gif_engine records script lines combo clip canvas mk3d_3d mk3d_3ds mk3d_list swf vecwrl poemviz"}
mkdir -p "$build/findings"
failed=""
for t in $targets; do
    corpus="$build/corpus/$t"
    mkdir -p "$corpus"
    echo "== $t: $time s"
    # One process, one thread of ours (OMP_NUM_THREADS=1): the findings
    # repeat, and a slow input is the input's fault, not the machine's.
    if ! OMP_NUM_THREADS=1 "$build/tests/fuzz/fuzz_$t" -max_total_time="$time" -timeout=20 \
            -rss_limit_mb=2560 -max_len=16384 -print_final_stats=1 \
            -artifact_prefix="$build/findings/$t-" \
            "$corpus" "$build/fuzz-seeds/$t" "$top/tests/fuzz/regressions/$t"; then
        failed="$failed $t"
    fi
done
if [ -n "$failed" ]; then
    echo "fuzz: findings in:$failed (see build-fuzz/findings/)"
    exit 1
fi
echo "fuzz: no findings"
