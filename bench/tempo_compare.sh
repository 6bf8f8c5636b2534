#!/bin/sh
# Tempo estimates of the generated drum tracks (morphotrack-tempogen: 72,
# 94, 120, 140 and 174 bpm, and 120 bpm with a swung hi-hat) by our
# detector and by aubio's "aubio tempo" (Debian's aubio-tools), side by
# side with their run times, and whether each is right: within 1 bpm of the
# track's tempo or of the octave the track row states (174 bpm: 87).
#
# The same WAV files on both sides, kept on a memory file system when
# /dev/shm exists. Both run on one thread (aubio has no threads; ours gets
# OMP_NUM_THREADS=1), pinned to the same CPU. Each run is repeated, ours
# and aubio's in turn; min and median are printed.
# What differs: aubio's time is the whole command (interpreter start-up,
# file decoding, its onset and beat tracking); ours is printed twice, the
# whole command ("wall", decoding included) and the audio step alone
# ("step": hand-over, FFT of every block, the detector's feed and its
# estimate every 129th block), which is the work the show pays for.
# "aubio tempo" prints one summary tempo; the last column, for reference,
# is 60 / the median gap between the beats "aubio beat" marks (not timed).
# Usage: bench/tempo_compare.sh [build dir] [repeats]   (default build-bench 9)
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh bench
build=${1:-build-bench}
repeats=${2:-9}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORPHOTRACK_BENCH=ON >/dev/null
cmake --build "$build" --target tempo_file morphotrack-tempogen >/dev/null

base=/tmp
[ -d /dev/shm ] && base=/dev/shm
tracks=$(mktemp -d "$base/tempo-compare.XXXXXX")
trap 'rm -rf "$tracks"' EXIT
"$build/tools/morphotrack-tempogen" --out "$tracks" --seconds 30 >/dev/null
. bench/peer_ratio_lib.sh
peer_pin 1

export OMP_NUM_THREADS=1
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# min and median of the numbers on standard input
stats() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f %.1f", v[1], v[int((NR + 1) / 2)] }'; }

echo "threads: 1 on both sides; $repeats runs each; times in ms (min / median); ratio = aubio wall / our wall"
printf "%-16s %5s %6s | %8s %3s %13s %13s | %8s %3s %13s | %9s %9s | %s\n" \
    track truth stated ours ok "wall" "step" aubio ok "wall" "ratio min" "ratio med" "beats"
# name tempo stated
for row in "tempo_072 72 72" "tempo_094 94 94" "tempo_120 120 120" "tempo_140 140 140" \
           "tempo_174 174 87" "tempo_120_swing 120 120"; do
    set -- $row
    wav="$tracks/$1.wav"
    ours_wall="" ours_step="" aubio_wall=""
    i=0
    while [ $i -lt "$repeats" ]; do
        t0=$(now_ms)
        line=$("$build/bench/tempo_file" "$wav")
        t1=$(now_ms)
        ours_wall="$ours_wall $((t1 - t0))"
        ours_step="$ours_step $(echo "$line" | awk '{ print $3 }')"
        ours=$(echo "$line" | awk '{ print $2 }')
        t0=$(now_ms)
        aubio=$(aubio tempo "$wav" 2>/dev/null | awk '/bpm/ { v = $1 } END { print (v == "" || v == "unknown") ? 0 : v }')
        t1=$(now_ms)
        aubio_wall="$aubio_wall $((t1 - t0))"
        i=$((i + 1))
    done
    ow=$(echo $ours_wall | tr ' ' '\n' | stats)
    os=$(echo $ours_step | tr ' ' '\n' | stats)
    aw=$(echo $aubio_wall | tr ' ' '\n' | stats)
    beats=$(aubio beat "$wav" 2>/dev/null | awk 'NR > 1 { print $1 - last } { last = $1 }' | sort -n |
            awk '{ v[NR] = $1 } END { if (NR) printf "%.2f", 60 / v[int((NR + 1) / 2)]; else print 0 }')
    awk -v n="$1" -v t="$2" -v s="$3" -v o="$ours" -v a="$aubio" -v ow="$ow" -v os="$os" -v aw="$aw" -v b="$beats" 'BEGIN {
        split(ow, w); split(aw, x)
        ok_o = (o - s <= 1 && s - o <= 1) || (o - t <= 1 && t - o <= 1) ? "yes" : "no"
        ok_a = (a - s <= 1 && s - a <= 1) || (a - t <= 1 && t - a <= 1) ? "yes" : "no"
        printf "%-16s %5d %6d | %8.2f %3s %13s %13s | %8.2f %3s %13s | %9.3g %9.3g | %s\n", n, t, s, o, ok_o, ow, os, a, ok_a, aw, x[1] / w[1], x[2] / w[2], b
    }'
done
