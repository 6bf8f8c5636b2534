#!/bin/sh
# Compiles every source with wider instruction-set clones (functions with a
# target attribute) with clang, as tools/fuzz.sh builds them: clang checks
# the vector arguments of calls between clones and plain functions, where
# g++ does not, and a kernel that only g++ accepts breaks the fuzz build.
# Usage: tools/check_clang_kernels.sh BUILD_DIR    (exit 77: no clang here)
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build-test"}
command -v clang++ >/dev/null 2>&1 || { echo "no clang++: skipped"; exit 77; }
cd "$top" || exit 1
files=$(grep -rlE 'GFX_AVX512|target(_clones)?\("' --include='*.cpp' core gfxlib mixer posteffects sources show script gui platform)
failed=0
for f in $files; do
    if ! clang++ -std=c++20 -O0 -fopenmp=libomp -D_REENTRANT -w -I"$top" -I"$build/generated" \
            -isystem /usr/include/SDL2 -isystem /usr/include/stb -isystem /usr/include/freetype2 \
            -c "$f" -o /dev/null; then
        echo "clang refuses $f"
        failed=1
    fi
done
[ "$failed" = 0 ] && echo "clang builds:" $files
exit "$failed"
