#!/bin/sh
# Runs a command on an X server of its own (Xvfb, 24-bit colour):
#   with-xvfb.sh WIDTHxHEIGHT COMMAND [ARGS...]
# The server picks its display number itself and takes it in the same step
# (-displayfd): xvfb-run -a looks for a free number first and starts the
# server after, so of several tests started at once two now and then took the
# same number, and the loser failed without a word. The command's exit code
# is returned; the server ends with it.
set -u
[ "$#" -ge 2 ] || { echo "usage: with-xvfb.sh WIDTHxHEIGHT COMMAND [ARGS...]" >&2; exit 2; }
size=$1
shift
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.txt" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
tries=0
# The number is written once the server listens.
until [ -s "$dir/display" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 1200 ] || ! kill -0 "$server" 2>/dev/null; then
    cat "$dir/xvfb.txt" >&2
    echo "with-xvfb.sh: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.05
done
DISPLAY=:$(cat "$dir/display") XAUTHORITY= "$@"
