#!/usr/bin/env bash
# Runs a command as a client of a private headless GNOME Shell 43 session, as GNOME gives its
# native Wayland programs: WAYLAND_DISPLAY, XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP=GNOME
# and a session bus of its own, with private XDG_RUNTIME_DIR, HOME and XDG_CACHE_HOME. Without
# XWayland: with it, as root in a container, GNOME Shell stopped answering D-Bus within seconds,
# and no test here needs it. Ends everything it started, by process id, and exits with the
# command's status. Skips (77) when gnome-shell is not installed.
#   on-gnome.sh COMMAND [ARGS...]
set -uo pipefail
if ! command -v gnome-shell >/dev/null; then
  echo "gnome-shell is not installed (scripts/deps.sh test installs it)"
  exit 77
fi
source "$(dirname "$0")/private-session.sh" gnome
# GNOME Shell asks logind on the system bus: a private one, never the machine's.
for bus in sysbus bus; do
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$state/$bus" >/dev/null 2>&1 &
  pids+=($!)
done
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$state/sysbus DBUS_SESSION_BUS_ADDRESS=unix:path=$state/bus
for _ in $(seq 50); do [ -S "$state/bus" ] && [ -S "$state/sysbus" ] && break; sleep 0.1; done

display=wayland-gnome
gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x1024 --wayland-display=$display \
  >"$state/shell.log" 2>&1 &
pids+=($!)
shell=$!
# Without a systemd user session, GNOME Shell 43 starts ibus-daemon itself, by GLib.spawn_async
# with a child setup written in JavaScript (on a desktop the shell runs as a systemd user unit and
# leaves ibus-daemon to systemd). The forked child runs JavaScript, which takes GType's lock; when
# another of the shell's threads held that lock at the fork, the child never reaches exec and
# the shell waits on it for good: no frame and no D-Bus answer again, in 8 of 60 starts on a busy
# machine.
# A child that still runs the shell's own binary at two looks two seconds apart is such a child.
# Ending it lets the shell go on, as if ibus-daemon had started and ended at once.
unstick() {
  local child stuck=() last=()
  while kill -0 $shell 2>/dev/null; do
    stuck=()
    for child in $(pgrep -P $shell); do
      [ "$(readlink /proc/$child/exe)" = "$(readlink /proc/$shell/exe)" ] && stuck+=($child)
    done
    for child in "${stuck[@]}"; do
      if [[ " ${last[*]} " == *" $child "* ]] && kill -9 $child 2>/dev/null; then
        echo "on-gnome.sh: ended GNOME Shell's child $child, stuck between fork and exec" >&2
      fi
    done
    last=("${stuck[@]}")
    sleep 2
  done
}
unstick &
pids+=($!)
# A deadline, not a count of tries: each try may wait out its own D-Bus timeout.
started=
asked=$EPOCHREALTIME
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)); do
  kill -0 $shell 2>/dev/null || break
  if gdbus call --session --timeout 5 -d org.gnome.Shell -o /org/gnome/Shell \
       -m org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive >/dev/null 2>&1; then
    started=1
    break
  fi
  sleep 0.1
done
if [ -z "$started" ]; then
  echo "on-gnome.sh: GNOME Shell did not answer within 60 s$(kill -0 $shell 2>/dev/null || echo ' (it ended)'):" >&2
  tail -20 "$state/shell.log" >&2
  exit 1
fi
printf 'GNOME Shell answered after %.1f s\n' "$(bc <<<"$EPOCHREALTIME - $asked")"
# It starts in the overview; a user's first window is shown on the desktop.
gdbus call --session --timeout 5 -d org.gnome.Shell -o /org/gnome/Shell \
  -m org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' >/dev/null
unset DISPLAY
export WAYLAND_DISPLAY=$display XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
unset QT_QPA_PLATFORM
export ZARVEL_GNOME_SHELL_LOG=$state/shell.log
"$@"
