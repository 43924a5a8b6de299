#!/usr/bin/env bash
# Runs one test in a session of its own, as a desktop gives one to a program: private runtime,
# config, data and home folders, and the servers it asks for (tests/tools/servers.sh), ended by
# process id when the test ends. No two tests share a server, so CTest may run them side by side.
#   world.sh [OPTIONS] -- COMMAND [ARGS...]
#   --display          a private Xvfb (DISPLAY)
#   --wm               openbox managing the windows on it (implies --display)
#   --a11y off|on      a session bus of the session's own with the accessibility bus up, and
#                      org.a11y.Status IsEnabled as a desktop sets it: off until a screen reader
#                      starts, on while one runs
#   --sound KIND       a sound server, pulseaudio or pipewire, found as a desktop's is: its socket
#                      at $XDG_RUNTIME_DIR/pulse/native, `autospawn = no` in
#                      $XDG_CONFIG_HOME/pulse/client.conf and no PULSE_SERVER; the servers the test
#                      starts itself are of the same kind (ZARVEL_SOUND_SERVER)
#   --wayland          a headless Weston, with XWayland when installed, for the clients the test
#                      starts (ZARVEL_WAYLAND_DISPLAY, ZARVEL_WAYLAND_XDISPLAY)
#   --wayland-client   the command itself a native Wayland client of that Weston, with no X
#                      display (implies --wayland)
#   --gnome            a headless GNOME Shell 43 with session and system buses of its own; the
#                      command is its native Wayland client, as GNOME runs its programs
#                      (ZARVEL_GNOME_SHELL_LOG is the shell's log)
# A desktop's own programs (openbox, GNOME Shell, a screen reader) get a private XDG_CACHE_HOME as
# well, so each starts as a new user's; other sessions share the caches (Mesa's shader cache among
# them): they are safe to share, and a cold one costs every GUI test its first frames again.
# llvmpipe's thread count (LP_NUM_THREADS) is the CTest entry's (tests/CMakeLists.txt).
# Skips (77) when a server asked for is not installed. Exits with the command's status.
#
#   world.sh --missing SERVER...
# prints the first program of those servers' that is not installed, and fails when none is
# missing (tests/support/pulseserver.h asks this).
#
#   world.sh --serve-sound KIND STATE SINK SOCKET
# serves the PulseAudio protocol at SOCKET, with the mono null sink SINK as the default, writes the
# pid of the process serving SOCKET to STATE/pulse.pid once it answers, and runs until SIGTERM,
# when it ends everything it started (tests/support/pulseserver.h).
set -uo pipefail
tools=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=servers.sh
source "$tools/servers.sh"

serve_sound() { # KIND STATE SINK SOCKET
  trap 'zarvel_stop_servers; exit 0' TERM INT
  local kind=$1 state=$2 sink=$3 socket=$4 pid
  case "$kind" in
    pulseaudio) zarvel_start_pulseaudio "$state" "$socket" "$sink" && pid=$zarvel_pulseaudio_pid ;;
    pipewire)
      zarvel_start_pipewire "$state" "$sink" "$(dirname "$socket")" && pid=$zarvel_pipewire_pulse_pid
      ;;
    *) echo "world.sh: unknown sound server '$kind' (pulseaudio or pipewire)" >&2; false ;;
  esac || { zarvel_stop_servers; exit 1; }
  echo "$pid" >"$state/pulse.pid.part" && mv "$state/pulse.pid.part" "$state/pulse.pid"
  # Wakes for the trap at once: bash runs a trap only between commands.
  while :; do sleep 1 & wait $!; done
}
case ${1:-} in
  --serve-sound) shift; serve_sound "$@" ;;
  --missing) shift; zarvel_missing "$@"; exit ;;
esac

display=0 wm=0 a11y="" sound="" wayland=0 wayland_client=0 gnome=0
while [ $# -gt 0 ]; do
  case $1 in
    --display) display=1 ;;
    --wm) display=1 wm=1 ;;
    --a11y) a11y=$2; shift ;;
    --sound) sound=$2; shift ;;
    --wayland) wayland=1 ;;
    --wayland-client) wayland=1 wayland_client=1 ;;
    --gnome) gnome=1 ;;
    --) shift; break ;;
    *) echo "world.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
case $a11y in
  '' | on | off) ;;
  *) echo "world.sh: --a11y is on or off, not '$a11y'" >&2; exit 2 ;;
esac

servers=()
((display)) && servers+=(xvfb)
((wm)) && servers+=(openbox)
[ -n "$a11y" ] && servers+=(a11y)
[ -n "$sound" ] && servers+=("$sound")
((wayland)) && servers+=(weston)
((gnome)) && servers+=(gnome)
if missing=$(zarvel_missing "${servers[@]}"); then
  echo "$missing is not installed (scripts/deps.sh test installs it)"
  exit 77
fi

state=$(mktemp -d "${TMPDIR:-/tmp}/zarvel-session.XXXXXX")
test_pid=
status=1
finish() {
  [ -n "$test_pid" ] && kill "$test_pid" 2>/dev/null
  zarvel_stop_servers
  # A failed test's servers say what they saw before their folder goes: a server that crashed
  # under the test leaves nothing else behind.
  if [ "$status" != 0 ] && [ "$status" != 77 ]; then
    find "$state" -name '*.log' -size +0 -print0 2>/dev/null | while IFS= read -r -d '' log; do
      echo "world.sh: the end of ${log#"$state"/}:" >&2
      tail -n 20 "$log" >&2
    done
  fi
  rm -rf "$state"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

mkdir -p "$state/run" "$state/home"
chmod 700 "$state/run"
export XDG_RUNTIME_DIR=$state/run HOME=$state/home XDG_CONFIG_HOME=$state/home/.config \
  XDG_DATA_HOME=$state/home/.local/share
if ((wm || gnome)); then
  export XDG_CACHE_HOME=$state/home/.cache
fi
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
# What the program ships is under test, not a setting of the machine that runs the suite.
unset PULSE_SERVER DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP \
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON DBUS_SESSION_BUS_ADDRESS

fail() { echo "world.sh: $*" >&2; exit 1; }
if ((display)); then
  zarvel_start_xvfb "$state/x" || fail "no display"
fi
if [ -n "$a11y" ] || ((gnome)); then
  zarvel_start_dbus "$state/bus" || fail "no session bus"
  export DBUS_SESSION_BUS_ADDRESS=$zarvel_bus
fi
if [ -n "$a11y" ]; then
  zarvel_start_a11y_bus || fail "no accessibility bus"
  if [ "$a11y" = on ]; then
    zarvel_a11y_bus_call -m org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled \
      '<true>' >/dev/null || fail "cannot turn accessibility on"
  fi
fi
if ((wm)); then
  zarvel_start_openbox "$state/openbox" || fail "no window manager"
fi
if [ -n "$sound" ]; then
  mkdir -p "$XDG_CONFIG_HOME/pulse"
  echo "autospawn = no" >"$XDG_CONFIG_HOME/pulse/client.conf"
  case $sound in
    pulseaudio) zarvel_start_pulseaudio "$state/pulseaudio" "$XDG_RUNTIME_DIR/pulse/native" ;;
    pipewire) zarvel_start_pipewire "$state/pipewire" zarvel_null "$XDG_RUNTIME_DIR/pulse" ;;
    *) fail "unknown sound server $sound" ;;
  esac || fail "no $sound"
  export ZARVEL_SOUND_SERVER=$sound
fi
if ((wayland)); then
  zarvel_start_weston "$state/weston" || fail "no Weston"
  export ZARVEL_WAYLAND_DISPLAY=$zarvel_wayland_display
  export ZARVEL_WAYLAND_XDISPLAY=$zarvel_wayland_xdisplay
  if ((wayland_client)); then
    unset DISPLAY
    export WAYLAND_DISPLAY=$zarvel_wayland_display XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland
  fi
fi
if ((gnome)); then
  # GNOME Shell asks logind on the system bus: a private one, never the machine's.
  zarvel_start_dbus "$state/sysbus" || fail "no system bus"
  export DBUS_SYSTEM_BUS_ADDRESS=$zarvel_bus
  zarvel_start_gnome_shell "$state/gnome" || fail "no GNOME Shell"
  unset DISPLAY QT_QPA_PLATFORM
  export WAYLAND_DISPLAY=$zarvel_gnome_display XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
  export ZARVEL_GNOME_SHELL_LOG=$zarvel_gnome_log
fi

# Not exec: the servers end when the test does. In the background, so a TERM from CTest's
# timeout runs the trap at once.
"$@" &
test_pid=$!
wait $test_pid
status=$?
test_pid=
exit $status
