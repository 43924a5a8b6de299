#!/usr/bin/env bash
# Runs a test as a native Wayland client of the test command's Weston, with no X display: the
# session a Wayland desktop without XWayland gives its programs. Skips (77) when there is no Weston.
if [ -z "${ZARVEL_WAYLAND_DISPLAY:-}" ]; then
  echo "ZARVEL_WAYLAND_DISPLAY is not set: no Weston to test on (scripts/test.sh starts one)"
  exit 77
fi
unset DISPLAY
export WAYLAND_DISPLAY=$ZARVEL_WAYLAND_DISPLAY XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland
exec "$@"
