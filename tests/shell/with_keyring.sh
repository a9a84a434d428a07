#!/bin/sh
# Runs a command in a private D-Bus session with an unlocked gnome-keyring.
exec dbus-run-session -- sh -c 'echo -n test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null && HARVEL_EXPECT_KEYRING=1 "$@"' sh "$@"
