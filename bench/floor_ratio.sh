#!/bin/sh
# Times each per-pixel stage against its floor, a plain copy of the same
# 1920 x 1080 frame's bytes on the same thread count, as one pair: the
# stage's benchmark and bm_copy run in ONE process, $PEER_SAMPLES samples
# of $SAMPLE_SECONDS each side, interleaved at random by Google Benchmark
# (a load that comes and goes meets both alike). Prints min and median of
# each side and the ratio stage / copy on both; a ratio above 1.5 is marked.
#
# The stages come from colour_bench and look_bench (their rows by number,
# bench/colour_bench.cpp and bench/look_bench.cpp); the copy is each
# program's own bm_copy, sliced over the stage's team. The stage works in
# place on a frame restored outside the timing; the copy reads one frame
# and writes another: the same bytes read and written. A second floor,
# bm_copy_restored, is the same copy timed as the stage is: the frame put
# back outside the timing before every run, then copied, so it reads what
# the put-back has just written and pays the timing's pauses as the stage
# does; its ratio is printed after the first.
#
# Usage: bench/floor_ratio.sh [build dir] [threads]   (default build-bench, 1)
#        FLOOR_STAGES="colour:2 look:1" picks the rows.
#        BENCH_ISA_CAP=1 runs every stage at AVX2 at most (0 portable).
set -e
cd "$(dirname "$0")/.."
. bench/peer_ratio_lib.sh
peer_start colour_bench 5 "$@"
cmake --build "$build" --target look_bench >/dev/null

# program:row label, one a line.
stages=${FLOOR_STAGES:-"colour:0 colour:1 colour:2 colour:3 colour:4 colour:5 colour:14 colour:15 colour:21 colour:22
look:1 look:2 look:9 look:10 look:13 look:14"}

# The stage bm_stage/$2 of $1_bench and its two copies, interleaved;
# prints the stage's min and median, then the copy's, then the restored
# copy's, in milliseconds.
floor_together() {
    ft_variable=$(echo "$1" | tr a-z A-Z)_BENCH_THREADS
    env "$ft_variable=$threads" "$build/bench/$1_bench" \
        --benchmark_filter="^bm_(copy|copy_restored|stage/$2)/real_time\$" \
        --benchmark_repetitions="$peer_samples" --benchmark_enable_random_interleaving=true \
        --benchmark_min_time="$sample_seconds" --benchmark_format=json 2>/dev/null |
        awk -F'"' '$2 == "name" { name = $4 } $2 == "run_type" { type = $4 } $2 == "real_time" { t = $3 }
            $2 == "label" && index(name, "bm_stage/") == 1 { print "label", $4 }
            $2 == "time_unit" && type == "iteration" {
                gsub(/[:, ]/, "", t)
                ms = t * ($4 == "ns" ? 1e-6 : $4 == "us" ? 1e-3 : $4 == "s" ? 1e3 : 1)
                print (index(name, "bm_copy/") == 1 ? "copy" : index(name, "bm_copy_restored/") == 1 ? "restored" : "stage"), ms }' >"$frames/pair.txt"
    ft_label=$(awk '$1 == "label" { $1 = ""; sub(/^ +/, ""); print; exit }' "$frames/pair.txt")
    echo "${ft_label:-?}|$(awk '$1 == "stage" { print $2 }' "$frames/pair.txt" | min_median)" \
        "$(awk '$1 == "copy" { print $2 }' "$frames/pair.txt" | min_median)" \
        "$(awk '$1 == "restored" { print $2 }' "$frames/pair.txt" | min_median)"
}

echo "1920x1080, $threads thread(s) for the stage and the copy; instruction set cap ${BENCH_ISA_CAP:-none}; $(peer_sampling)"
echo "$stages" | tr ' ' '\n' | while IFS=: read -r program row; do
    [ -n "$program" ] || continue
    floor_together "$program" "$row" | awk -F'|' -v p="$program" -v r="$row" '{
        split($2, v, " ")
        if (v[3] <= 0 || v[4] <= 0 || v[5] <= 0 || v[6] <= 0) { printf "%-28s copy run too short to time\n", p "/" r " " $1; next }
        rmin = v[1] / v[3]; rmed = v[2] / v[4]; qmin = v[1] / v[5]; qmed = v[2] / v[6]
        printf "%-28s stage min %6.3f med %6.3f ms | copy min %6.3f med %6.3f ms | ratio min %.3g med %.3g%s | restored copy min %6.3f, ratio min %.3g med %.3g%s\n",
            p "/" r " " $1, v[1], v[2], v[3], v[4], rmin, rmed, (rmin > 1.5) ? "  above 1.5" : "",
            v[5], qmin, qmed, (qmin > 1.5) ? "  above 1.5" : "" }'
done
