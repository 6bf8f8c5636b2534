#!/bin/sh
# Installs the Debian packages Morphotrack builds with, when any is missing.
# Usage: tools/install-deps.sh [test]   ("test" adds the test and benchmark tools)
set -e

packages="g++ cmake ninja-build pkg-config zlib1g-dev libstb-dev libfreetype-dev libsdl2-dev"
if [ "$1" = "test" ]; then
    packages="$packages libgtest-dev libbenchmark-dev xvfb xauth imagemagick"
fi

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
