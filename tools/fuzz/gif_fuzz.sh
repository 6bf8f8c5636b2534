#!/bin/sh
# Builds the GIF fuzzer with clang, seeds it with the GIFs of the engine's
# own writer (morphotrack-gifgen --seeds) and runs it for a number of
# inputs (default 10 million) on one process.
# Usage: tools/fuzz/gif_fuzz.sh [runs] [fuzz build dir] [engine build dir]
set -e
cd "$(dirname "$0")/../.."
tools/install-deps.sh fuzz
runs=${1:-10000000}
fuzz_build=${2:-build-fuzz}
build=${3:-build}
cmake -S tools/fuzz -B "$fuzz_build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$fuzz_build" >/dev/null
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target morphotrack-gifgen >/dev/null
corpus="$fuzz_build/corpus"
mkdir -p "$corpus"
"$build/tools/morphotrack-gifgen" --seeds "$corpus"
exec "$fuzz_build/gif_fuzz" -runs="$runs" -max_len=8192 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=16 \
    -print_final_stats=1 "$corpus"
