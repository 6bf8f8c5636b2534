#!/bin/sh
# Installs the Debian packages Morphotrack builds with, when any is missing.
# Usage: tools/install-deps.sh [test|bench|fuzz]
#   (every mode installs nasm, which assembles the PC emulator's BIOS image)
#   test   adds GoogleTest, Xvfb and ImageMagick for the screen tests,
#          clang and its OpenMP for the check that the wide kernels build with it,
#          and the unicorn library as the reference for the PC emulator's processor
#   bench  adds Google Benchmark, cairo and EGL/GLES for the drawing comparison,
#          libgif for the GIF reader comparison,
#          the mujs and duktape libraries for the script comparison and
#          ffmpeg and libavfilter for the fader, scene fade, source and GIF
#          comparisons, frei0r-plugins for the plasma and geometry comparisons and
#          aubio-tools for the tempo comparison and libvips for the median
#          comparison in bench/
#   fuzz   adds clang, its libFuzzer runtime and OpenMP, and ImageMagick for the
#          seeds, for tools/fuzz.sh
set -e

packages="g++ cmake ninja-build nasm pkg-config zlib1g-dev libstb-dev libfreetype-dev libsdl2-dev libsndfile1-dev libasound2-dev libfftw3-dev libturbojpeg0-dev libjpeg62-turbo-dev fonts-dejavu-core libgl-dev libgl1-mesa-dri libegl-mesa0 libavformat-dev libavcodec-dev libswscale-dev libavutil-dev"
case "$1" in
    test) packages="$packages libgtest-dev libunicorn-dev xvfb xauth imagemagick xdotool clang libomp-dev" ;;
    bench) packages="$packages libgtest-dev libbenchmark-dev libcairo2-dev libegl-dev libgles-dev mujs duktape ffmpeg frei0r-plugins libavfilter-dev aubio-tools libgif-dev libmujs-dev duktape-dev libvips-dev" ;;
    fuzz) packages="$packages clang libclang-rt-dev libomp-dev imagemagick" ;;
esac

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing Debian packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq $missing
