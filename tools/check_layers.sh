#!/bin/sh
# Checks the layers of the engine by its includes: the services in core/
# include only services and platform/; gfxlib/ and script/ include only
# services; nothing outside the conductor (core/engine/) includes the
# conductor. The exceptions are the ones listed in core/services.h.
# Prints every breach and exits 1 when there is one.
cd "$(dirname "$0")/.." || exit 2
allowed=$(sed -n 's#^//   \([a-z_/]*\.[a-z]*\) -> \([a-z_/]*\.h\):.*#\1 \2#p' core/services.h)
status=0

breach() {
    if ! printf '%s\n' "$allowed" | grep -qx "$1 $2"; then
        echo "layer breach: $1 includes $2 ($3)"
        status=1
    fi
}

includes() {
    sed -n 's/^#include "\([^"]*\)".*/\1/p' "$1"
}

for file in core/*.h core/*.cpp; do
    for inc in $(includes "$file"); do
        case "$inc" in
        platform/* | pack_key.h) ;;
        core/*/*) breach "$file" "$inc" "a service includes the conductor" ;;
        core/*) ;;
        *) breach "$file" "$inc" "a service includes a subsystem above it" ;;
        esac
    done
done

for file in gfxlib/*.h gfxlib/*.cpp script/*.h script/*.cpp; do
    own=${file%%/*}
    for inc in $(includes "$file"); do
        case "$inc" in
        "$own"/* | platform/*) ;;
        core/*/*) breach "$file" "$inc" "includes the conductor" ;;
        core/*) ;;
        *) breach "$file" "$inc" "includes more than the services" ;;
        esac
    done
done

for file in $(find gui sources mixer posteffects show platform -name '*.h' -o -name '*.cpp'); do
    for inc in $(includes "$file"); do
        case "$inc" in
        core/engine/*) breach "$file" "$inc" "a subsystem includes the conductor" ;;
        esac
    done
done

[ $status -eq 0 ] && echo "layers: no breach"
exit $status
