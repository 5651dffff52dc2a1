#!/bin/sh
# Runs a command on a virtual cable of its own: own-cable.sh COMMAND...
# libticables names its virtual cable by fixed paths, the named pipes
# /tmp/.vlc_0_1 and /tmp/.vlc_1_0 and a System V memory segment keyed on
# /tmp, so every program on a machine shares one. In mount, IPC and
# network namespaces of its own (unshare, as any user through a user
# namespace) the command gets a /tmp of its own and with it a cable of its
# own, and an X server it starts there listens where no other does.
# Where no namespace can be made, the command runs as it is, and the
# tests' lock file on the one cable makes them take turns.
set -u
private=$(mktemp -d) || exit 1
namespaces="--user --map-current-user --mount --ipc --net"
status=0
# shellcheck disable=SC2086 # the options are words
if unshare $namespaces true 2>/dev/null; then
    unshare $namespaces sh -c 'mount --bind "$0" /tmp && exec "$@"' "$private" "$@" || status=$?
else
    "$@" || status=$?
fi
rm -rf "$private"
exit "$status"
