#!/usr/bin/env bash
# A private sound server for one test, KIND pulseaudio or pipewire (with WirePlumber and
# pipewire-pulse): serves the PulseAudio protocol at SOCKET with a mono null sink SINK as the
# default, writes the pid of the process serving SOCKET to STATE/pulse.pid once it answers, and
# runs until SIGTERM, when it ends everything it started.
#   sound-server.sh KIND STATE SINK SOCKET
set -uo pipefail
source "$(dirname "$0")/../../scripts/servers.sh"
trap 'zarvel_stop_servers; exit 0' TERM INT
kind=$1 state=$2 sink=$3 socket=$4
case "$kind" in
  pulseaudio) zarvel_start_pulseaudio "$state" "$socket" "$sink" && pid=$zarvel_pulseaudio_pid ;;
  pipewire) zarvel_start_pipewire "$state" "$sink" "$(dirname "$socket")" && pid=$zarvel_pipewire_pulse_pid ;;
  *) echo "sound-server.sh: unknown kind '$kind' (pulseaudio or pipewire)" >&2; false ;;
esac || { zarvel_stop_servers; exit 1; }
echo "$pid" >"$state/pulse.pid.part" && mv "$state/pulse.pid.part" "$state/pulse.pid"
# Wakes for the trap at once: bash runs a trap only between commands.
while :; do sleep 1 & wait $!; done
