#!/bin/sh
# The soak: plays the sample show over and over, headless, in one process
# for SECONDS (an hour by default), under the fixed-step clock without the
# frame limiter. At the end of every loop it samples the process's resident
# memory and the engine's own count of allocated bytes (alloc_mem_total),
# and fails when either has grown after the first loop. The engine's log
# keeps every line by design; its entries are counted and dropped at each
# sample, so they do not count as growth (the count is printed). The
# engine waits as shipped, on its own pool, unless OMP_WAIT_POLICY is set.
#
#   tools/soak.sh [SECONDS]
set -e
cd "$(dirname "$0")/.."
seconds=${1:-3600}
tools/install-deps.sh bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON > /dev/null
cmake --build build-bench --target show_bench
samples=build-bench/soak.txt
echo "soak: $seconds s; samples in $samples, the engine's log in build-bench/soak.log"
build-bench/bench/show_bench --soak "$seconds" > "$samples" 2> build-bench/soak.log
# Lines: loop, resident kB, alloc_mem_total, the part of it that pack reads
# added (they count and are never subtracted, by design: every preset read
# again adds its size), record events, and the bytes the C allocator has
# handed out and not had back (the engine's count and everything else:
# script interpreters, containers, libraries).
# The reference is the larger of the first two loops' samples: the first
# loop loads what the show keeps (pictures, caches), and resident memory
# moves by some tens of MB from loop to loop. Allowed: 16 MB more resident
# memory (the allocator's own fragmentation), 256 kB more allocated by the
# engine outside pack reads, and 16 MB more held in the C heap (the
# interpreters' bounded source caches fill while the show repeats itself).
awk '
/^log / { logs = $2; next }
NF == 6 {
    n++
    kept = $3 - $4
    if (n <= 2 && $2 > rss0) rss0 = $2
    if (n <= 2 && (n == 1 || kept > mem0)) mem0 = kept
    if (n <= 2 && $6 > heap0) heap0 = $6
    printf "loop %3d  resident %8d kB  allocated %12d B (pack reads %10d B)  events %6d  heap %12d B\n", $1, $2, $3, $4, $5, $6
    rss = $2; mem = kept; heap = $6
}
END {
    printf "log lines dropped while sampling: %d\n", logs
    if (n < 3) { print "soak: FAILED, fewer than three loops played"; exit 1 }
    bad = 0
    if (rss > rss0 + 16384) { printf "soak: resident memory grew from %d to %d kB\n", rss0, rss; bad = 1 }
    if (mem > mem0 + 262144) { printf "soak: alloc_mem_total less pack reads grew from %d to %d\n", mem0, mem; bad = 1 }
    if (heap > heap0 + 16777216) { printf "soak: the C heap in use grew from %d to %d\n", heap0, heap; bad = 1 }
    if (bad) { print "soak: FAILED"; exit 1 }
    printf "soak: passed, %d loops\n", n
}' "$samples"
