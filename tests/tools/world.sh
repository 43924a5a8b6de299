#!/usr/bin/env bash
# Runs one test in a session of its own, as a desktop gives one to a program: private runtime,
# config and home folders, and the servers it asks for, started by scripts/servers.sh and ended by
# process id when the test ends. No two tests share a server, so CTest may run them side by side.
#   world.sh [--display] [--sound pulseaudio|pipewire] [--wayland] -- COMMAND [ARGS...]
#   --display     a private Xvfb (DISPLAY)
#   --sound KIND  a sound server found as a desktop's is: its socket at
#                 $XDG_RUNTIME_DIR/pulse/native, `autospawn = no` in
#                 $XDG_CONFIG_HOME/pulse/client.conf and no PULSE_SERVER; the servers the test
#                 starts itself are of the same kind (ZARVEL_SOUND_SERVER)
#   --wayland     a headless Weston, with XWayland when installed (ZARVEL_WAYLAND_DISPLAY,
#                 ZARVEL_WAYLAND_XDISPLAY)
# The caches (XDG_CACHE_HOME, Mesa's shader cache among them) stay shared: they are safe to share
# and a cold one costs every GUI test its first frames again. Exits with the command's status.
set -uo pipefail
display=0 sound= wayland=0
while [ $# -gt 0 ]; do
  case $1 in
    --display) display=1 ;;
    --sound) sound=$2; shift ;;
    --wayland) wayland=1 ;;
    --) shift; break ;;
    *) echo "world.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/servers.sh"
state=$(mktemp -d "${TMPDIR:-/tmp}/zarvel-world.XXXXXX")
test_pid=
finish() {
  [ -n "$test_pid" ] && kill "$test_pid" 2>/dev/null
  zarvel_stop_servers
  rm -rf "$state"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

mkdir -p "$state/run" "$state/config" "$state/home"
chmod 700 "$state/run"
export XDG_RUNTIME_DIR="$state/run" XDG_CONFIG_HOME="$state/config" HOME="$state/home"
unset PULSE_SERVER DISPLAY WAYLAND_DISPLAY

fail() { echo "world.sh: $*" >&2; exit 1; }
if [ $display = 1 ]; then
  zarvel_start_xvfb "$state/x" || fail "no display"
fi
# llvmpipe starts a rendering thread per core in every GUI process; two are plenty for a 400x500
# frame, and the rest only contend with the tests beside this one.
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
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
if [ $wayland = 1 ]; then
  zarvel_start_weston "$state/weston" || fail "no Weston"
  export ZARVEL_WAYLAND_DISPLAY=$zarvel_wayland_display ZARVEL_WAYLAND_XDISPLAY=$zarvel_wayland_xdisplay
fi

# Not exec: the servers end when the test does. In the background, so a TERM from CTest's
# timeout runs the trap at once.
"$@" &
test_pid=$!
wait $test_pid
status=$?
test_pid=
exit $status
