#!/bin/sh
# Compiles the engine's sources and the generators with clang, as
# tools/fuzz.sh builds them, so the fuzz build keeps building where only
# g++ builds every day. Sources with wider instruction-set
# clones (functions with a target attribute) are compiled to objects:
# clang checks the vector arguments of calls between clones and plain
# functions as it generates code, where g++ does not. The others are only
# checked (-fsyntax-only), which finds what clang refuses in the language
# (a template argument g++ takes and clang 14 does not, say) in a fraction
# of the time; all on every processor.
# Usage: tools/check_clang.sh BUILD_DIR    (exit 77: no clang here)
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build-test"}
command -v clang++ >/dev/null 2>&1 || { echo "no clang++: skipped"; exit 77; }
cd "$top" || exit 1
jobs=$(nproc 2>/dev/null || echo 2)
dirs="core gfxlib mixer posteffects sources show script gui platform tools"
wide=$(grep -rlE 'GFX_AVX512|target(_clones)?\("' --include='*.cpp' $dirs)
plain=$(grep -rLE 'GFX_AVX512|target(_clones)?\("' --include='*.cpp' $dirs)
export top build
# One file a call: prints "clang refuses FILE" and its errors when it fails.
check='f=$1; shift
    clang++ -std=c++20 -fopenmp=libomp -D_REENTRANT -w -I"$top" -I"$build/generated" \
        -isystem /usr/include/SDL2 -isystem /usr/include/stb -isystem /usr/include/freetype2 \
        -isystem /usr/include/libpng16 -isystem /usr/include/opus "$@" "$f" 2>&1 || echo "clang refuses $f"'
out=$( {
    printf '%s\n' $wide | xargs -P "$jobs" -I{} sh -c "$check" sh {} -O0 -c -o /dev/null
    printf '%s\n' $plain | xargs -P "$jobs" -I{} sh -c "$check" sh {} -fsyntax-only
} )
if printf '%s\n' "$out" | grep -q '^clang refuses'; then
    printf '%s\n' "$out"
    exit 1
fi
echo "clang builds $(printf '%s\n' $wide | wc -l) sources with wider clones" \
    "and checks $(printf '%s\n' $plain | wc -l) more"
