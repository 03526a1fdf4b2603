#!/bin/sh
# Runs a command with a desktop secret store of its own: a private D-Bus
# session bus and a GNOME keyring unlocked with a throwaway password, in a
# throwaway home, so that no keyring of the machine's user is touched.
home=$(mktemp -d) || exit 1
env -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS HOME="$home" \
  dbus-run-session -- sh -c \
  'printf keyring-for-tests | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' \
  sh "$@"
rc=$?
rm -rf "$home"
exit $rc
