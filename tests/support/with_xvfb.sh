#!/bin/sh
# with_xvfb.sh WxH COMMAND [ARG...]
# Runs COMMAND against an X server of its own: Xvfb picks a free display
# itself and writes its number once it takes connections, so tests started
# side by side never race for one, and a server that fails to start ends
# the run with its own log instead of leaving it waiting.
set -u
screen=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/with_xvfb.XXXXXX") || exit 1
mkfifo "$dir/display" || exit 1
server=
finish() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp \
    3>"$dir/display" >/dev/null 2>"$dir/log" &
server=$!
# The read ends with the number, or at end of file when Xvfb died first.
display=
read -r display < "$dir/display"
if [ -z "$display" ]; then
    echo "with_xvfb: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
fi
# No session bus runs here: libdbus would otherwise start one through the
# display (SDL asks for the bus as it starts its audio and video), forking
# a child from a program whose other threads may hold a lock of the
# sanitizers' allocator at that moment; the child then waits on it for
# ever and the program with it. An address that fails at once stops that.
: "${DBUS_SESSION_BUS_ADDRESS:=unix:path=$dir/no-session-bus}"
export DBUS_SESSION_BUS_ADDRESS
DISPLAY=":$display" "$@"
exit $?
