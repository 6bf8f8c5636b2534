#!/bin/sh
# Sets up, builds and plays the sample show full screen. Extra words go to
# the program ("win" for the GUI in a window, "2" for the second display).
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
cd build/run
if [ $# -eq 0 ]; then
    set -- fs
fi
exec ./morphotrack "$@"
