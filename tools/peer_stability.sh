#!/bin/sh
# Runs each peer comparison in bench/ RUNS times (default 5) and prints, for
# every ratio it reports, the smallest and largest value over the runs and
# the spread (largest / smallest - 1), flagging spreads over 20%. A ratio
# that moves more than that between runs of the same build says more about
# the machine's load than about the code, so the comparison measuring it
# needs mending before its figure is quoted.
#
# The runs go round the scripts (run 1 of every script, then run 2, ...), so
# each script's runs are spread over the whole session and meet whatever the
# machine is doing meanwhile; the load average is logged before every run.
# Every output is kept in the log folder, and the summary is written there
# as summary.txt as well as printed.
#
# A ratio is read from a line holding the word "ratio" followed by numbers
# ("ratio min 0.19 med 0.16", "ratio (median) 1.32", "ratio 0.5 (medians
# 0.6)"), or from a column headed "ratio..." in a table printed with
# right-aligned columns. Lines are told apart by their text with the numbers left
# out (and their order when that text repeats).
#
# The comparisons that run both sides in one process (bench/peer_ratio_lib.sh,
# peer_together) leave every sample in $name.$run.samples; the summary then
# also gives, per comparison, the spread over the runs of each side's own
# minimum, which tells whether the engine's side, ffmpeg's or both moved.
#
# Usage: tools/peer_stability.sh [-n RUNS] [-o LOG_DIR] [-b BUILD_DIR] [-s] [SCRIPT...]
#   -s prints the summary of the runs already in LOG_DIR without running
#   anything. SCRIPT defaults to every bench/*_ratio.sh, bench/compare_draw.sh,
#   bench/script_compare.sh and bench/tempo_compare.sh; each is given the
#   build folder (default build-bench) as its first argument and otherwise
#   its own defaults (REPEATS in the environment reaches those that read it).
set -e
cd "$(dirname "$0")/.."
runs=5
logs=""
build=build-bench
summary_only=""
while getopts n:o:b:s opt; do
    case $opt in
    n) runs=$OPTARG ;;
    o) logs=$OPTARG ;;
    b) build=$OPTARG ;;
    s) summary_only=1 ;;
    *) sed -n 's/^# Usage: //p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 0 ] && set -- bench/*_ratio.sh bench/compare_draw.sh bench/script_compare.sh bench/tempo_compare.sh
[ -n "$logs" ] || logs=$(mktemp -d /tmp/peer_stability.XXXXXX)
mkdir -p "$logs"

echo "peer stability: $runs runs of $# scripts, $(nproc) CPUs, logs in $logs"
r=1
[ -n "$summary_only" ] && r=$((runs + 1))
while [ $r -le "$runs" ]; do
    for script in "$@"; do
        name=$(basename "$script" .sh)
        echo "=== $name run $r $(date -u +%H:%M:%S) load $(cut -d' ' -f1-3 /proc/loadavg)"
        rm -f "$logs/$name.$r.samples"
        if ! PEER_LOG="$logs/$name.$r.samples" "$script" "$build" >"$logs/$name.$r.txt" 2>"$logs/$name.$r.err"; then
            echo "    $name failed on run $r (see $logs/$name.$r.err)"
        fi
    done
    r=$((r + 1))
done

python3 - "$logs" "$runs" "$@" <<'PY' | tee "$logs/summary.txt"
import os, re, sys

logs, runs, scripts = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
number = re.compile(r"-?\d+(?:\.\d+)?")
limit = 0.20

def ratios(path):
    """(label, value name) -> value for every ratio in one output."""
    found, seen, header = {}, {}, None
    for line in open(path, errors="replace").read().splitlines():
        masked = " ".join(number.sub("#", line).split())
        m = re.search(r"\bratio\b", line)
        if m and not number.search(line):
            # A table's header: where each "ratio..." column stands.
            header = [(c.end(), c.group()) for c in re.finditer(r"ratio(?: [a-z]+)?", line)]
            continue
        values = []
        if m:
            after = line[m.end():].split(";")[0]
            name = ""
            for tok in re.finditer(r"[A-Za-z]+|-?\d+(?:\.\d+)?", after):
                if tok.group()[0].isalpha():
                    name = tok.group()
                else:
                    values.append((name, float(tok.group())))
        elif header and number.search(line):
            # Columns are right-aligned: a value ends where its heading ends.
            for end, heading in header:
                for tok in number.finditer(line):
                    if tok.end() == end:
                        values.append((heading, float(tok.group())))
        else:
            header = None
        if not values:
            continue
        seen[masked] = seen.get(masked, 0) + 1
        label = masked if seen[masked] == 1 else "%s (#%d)" % (masked, seen[masked])
        for name, v in values:
            found[(label, name)] = v
    return found

flagged = held = 0
# Per kind of ratio (on the minimum, on the median, other): [held, all].
kinds = {"minimum": [0, 0], "median": [0, 0], "other": [0, 0]}
for script in scripts:
    name = os.path.basename(script)[:-3]
    per_run = []
    for r in range(1, runs + 1):
        path = os.path.join(logs, "%s.%d.txt" % (name, r))
        per_run.append(ratios(path) if os.path.exists(path) else {})
    keys = []
    for found in per_run:
        keys += [k for k in found if k not in keys]
    print("== %s" % name)
    if not keys:
        print("   no ratio found")
        continue
    for label, vname in keys:
        vals = [f[(label, vname)] for f in per_run if (label, vname) in f]
        lo, hi = min(vals), max(vals)
        spread = hi / lo - 1 if lo > 0 else float("inf")
        bad = spread > limit or len(vals) < runs
        flagged += bad
        held += not bad
        kind = kinds["minimum" if "min" in vname else "median" if "med" in vname else "other"]
        kind[0] += not bad
        kind[1] += 1
        short = label if len(label) <= 70 else label[:67] + "..."
        print("   %-70s %-8s min %7.3f max %7.3f spread %5.0f%%%s%s" % (
            short, vname, lo, hi, 100 * spread, "" if len(vals) == runs else " (%d of %d runs)" % (len(vals), runs),
            "  OVER 20%" if spread > limit else ""))
print("ratios within 20%%: %d, over 20%% or missing: %d" % (held, flagged))
for name, (ok, n) in kinds.items():
    if n:
        print("  on the %s: %d of %d within 20%%" % (name, ok, n))

# Each side's minimum per comparison and run, from the sample logs: a
# comparison is a block of lines whose sample numbers start again at 1.
def sides(path):
    blocks, last = [], None
    for line in open(path, errors="replace"):
        f = line.split()
        if len(f) != 5:
            continue
        bench, threads, idx, side, ms = f[0], f[1], int(f[2]), f[3], float(f[4])
        if idx == 1 or last is None:
            blocks.append(("%s threads %s" % (bench, threads), {}))
        last = idx
        blocks[-1][1].setdefault(side, []).append(ms)
    return blocks

side_lines = []
for script in scripts:
    name = os.path.basename(script)[:-3]
    per_run = []
    for r in range(1, runs + 1):
        path = os.path.join(logs, "%s.%d.samples" % (name, r))
        if os.path.exists(path):
            per_run.append(sides(path))
    if not per_run:
        continue
    side_lines.append("== %s (each side's minimum over the runs; samples a run)" % name)
    for b in range(max(len(p) for p in per_run)):
        label = next(p[b][0] for p in per_run if b < len(p))
        text = "   %-40s" % label
        for side in ("engine", "peer"):
            mins = [min(p[b][1][side]) for p in per_run if b < len(p) and side in p[b][1]]
            counts = [len(p[b][1][side]) for p in per_run if b < len(p) and side in p[b][1]]
            if mins:
                text += " | %s min %8.3f max %8.3f spread %4.0f%% (%d)" % (
                    side, min(mins), max(mins), 100 * (max(mins) / min(mins) - 1) if min(mins) > 0 else 0,
                    min(counts))
        side_lines.append(text)
if side_lines:
    print()
    print("\n".join(side_lines))
PY
