#!/bin/sh
# Sets up, builds and runs the tests: AddressSanitizer and
# UndefinedBehaviorSanitizer, headless (offscreen video, dummy audio).
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh test
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DMORPHOTRACK_TESTS=ON -DMORPHOTRACK_SANITIZE=ON
cmake --build build-test
export SDL_VIDEODRIVER=offscreen SDL_FRAMEBUFFER_ACCELERATION=0 SDL_AUDIODRIVER=dummy
jobs=$(nproc 2>/dev/null || echo 2)
# A hung test fails at the limit instead of holding up the run.
ctest --test-dir build-test --output-on-failure -j "$jobs" --timeout 1500
