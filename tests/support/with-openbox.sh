#!/bin/sh
# Runs a command on the X display of the environment with the openbox window
# manager managing it, so that windows get real frames and title bars and
# their placement goes through a window manager as on a desktop.
#   with-openbox.sh COMMAND [ARGS...]
# The command's exit code is returned; openbox ends with it. The command finds
# VANTLE_WINDOW_MANAGER set, so that it waits for frames.
set -u
command -v openbox >/dev/null 2>&1 || { echo "with-openbox.sh: openbox is not installed" >&2; exit 1; }
config=$(mktemp -d)
trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; rm -rf "$config"' EXIT
# A fresh configuration folder: nothing of the user's own openbox settings.
XDG_CONFIG_HOME="$config" openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# Ready once the root window names the manager's check window (the EWMH
# handshake); a manager that never gets there has failed.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 600 ] || ! kill -0 "$wm" 2>/dev/null; then
    echo "with-openbox.sh: openbox did not start" >&2
    exit 1
  fi
  sleep 0.05
done
VANTLE_WINDOW_MANAGER=openbox "$@"
