#!/bin/sh
# Usage: tools/shots.sh BUILD_DIR OUT_DIR -- plays the built show under Xvfb, saves a screenshot a second and counts the one-colour shots.
# Shots taken before the engine's inner loop starts (the loading) or after it
# has ended are named load-NNN and end-NNN and counted apart from the show's.
# A shot counts as one colour when more than 99% of its pixels (sampled on
# a 320 x 180 grid, no averaging) have the same value. Needs xvfb-run and
# ImageMagick (tools/install-deps.sh test). The log goes to OUT_DIR/log.txt.
set -e
if [ $# -ne 2 ]; then
    echo "usage: tools/shots.sh BUILD_DIR OUT_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
rm -f "$out"/shot-*.png "$out"/load-*.png "$out"/end-*.png "$out"/*.miff
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT

# The program runs in the background of the X session; the shooter takes a
# shot every second until the program has ended, named by the second it
# was taken at (a busy machine leaves gaps), as uncompressed MIFF so that a
# shot costs little beside the show; the shots become PNG after. The sound
# goes to SDL's dummy driver unless SDL_AUDIODRIVER says otherwise.
XDG_RUNTIME_DIR="$runtime" xvfb-run -a -s "-screen 0 1920x1080x24" sh -c '
    cd "$1/run"
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} ./morphotrack fs > "$2/log.txt" 2>&1 &
    pid=$!
    start=$(date +%s)
    while kill -0 $pid 2>/dev/null; do
        sleep 1 &
        tick=$!
        n=$(($(date +%s) - start))
        phase=load
        if grep -q "average fps" "$2/log.txt"; then
            phase=end
        elif grep -q "inner loop start" "$2/log.txt"; then
            phase=shot
        fi
        import -window root "$2/$(printf %s-%03d.miff $phase $n)" 2>/dev/null || true
        wait $tick
    done
    wait $pid
    echo "program exit code $?" >> "$2/log.txt"' shots "$build" "$out" || true

flat=0
total=0
others=0
other_flat=0
for m in "$out"/*.miff; do
    [ -f "$m" ] || continue
    f=${m%.miff}.png
    convert "$m" "$f" && rm -f "$m"
    top=$(convert "$f" -sample '320x180!' -format %c histogram:info:- | sort -rn | head -1 | cut -d: -f1 | tr -d ' ')
    one=0
    if [ $((top * 100)) -gt $((320 * 180 * 99)) ]; then
        one=1
        echo "one colour: $(basename "$f")"
    fi
    case $(basename "$f") in
    shot-*) total=$((total + 1)); flat=$((flat + one)) ;;
    *) others=$((others + 1)); other_flat=$((other_flat + one)) ;;
    esac
done
echo "$flat of $total shots of the show one colour ($other_flat of $others during loading and after the end)"
