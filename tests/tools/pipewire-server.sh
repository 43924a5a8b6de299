#!/usr/bin/env bash
# A private PipeWire with pipewire-pulse, for one test: serves the PulseAudio protocol at
# SOCKETDIR/native with a mono null sink SINK as the default, writes pipewire-pulse's pid to
# STATE/pulse.pid once it answers, and runs until SIGTERM, when it ends everything it started.
#   pipewire-server.sh STATE SINK SOCKETDIR
set -uo pipefail
source "$(dirname "$0")/../../scripts/servers.sh"
trap 'zarvel_stop_servers; exit 0' TERM INT
zarvel_start_pipewire "$1" "$2" "$3" || { zarvel_stop_servers; exit 1; }
echo "$zarvel_pipewire_pulse_pid" >"$1/pulse.pid.part" && mv "$1/pulse.pid.part" "$1/pulse.pid"
# Wakes for the trap at once: bash runs a trap only between commands.
while :; do sleep 1 & wait $!; done
