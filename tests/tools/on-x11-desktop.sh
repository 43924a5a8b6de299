#!/usr/bin/env bash
# Runs a command on a private X11 desktop: its own Xvfb with openbox managing the windows, a
# session bus of its own with the accessibility bus up, and private XDG_RUNTIME_DIR, HOME and
# XDG_CACHE_HOME. Accessibility is left off, as a desktop leaves it until a screen reader starts:
# the command turns it on (org.a11y.Status IsEnabled) when it wants it. Ends everything it started,
# by process id, and exits with the command's status. Skips (77) when openbox is not installed.
#   on-x11-desktop.sh COMMAND [ARGS...]
set -uo pipefail
for tool in Xvfb openbox dbus-daemon; do
  if ! command -v $tool >/dev/null; then
    echo "$tool is not installed (scripts/deps.sh test installs it)"
    exit 77
  fi
done

source "$(dirname "$0")/private-session.sh" x11

# A display number no other server holds: Xvfb picks it and says which.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$state/display" >"$state/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$state/display" ] && break; sleep 0.05; done
[ -s "$state/display" ] || { echo "on-x11-desktop.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$state/display")
unset WAYLAND_DISPLAY XDG_SESSION_TYPE QT_QPA_PLATFORM QT_LINUX_ACCESSIBILITY_ALWAYS_ON

dbus-daemon --session --nofork --nopidfile --address="unix:path=$state/bus" >/dev/null 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$state/bus
for _ in $(seq 50); do [ -S "$state/bus" ] && break; sleep 0.1; done
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
openbox --sm-disable >"$state/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
"$@"
