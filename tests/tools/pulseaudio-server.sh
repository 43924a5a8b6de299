#!/usr/bin/env bash
# A private PulseAudio, for one test: serves at SOCKET with a mono null sink SINK as the default,
# writes its pid to STATE/pulse.pid once it answers, and runs until SIGTERM, when it ends it.
#   pulseaudio-server.sh STATE SINK SOCKET
set -uo pipefail
source "$(dirname "$0")/../../scripts/servers.sh"
trap 'zarvel_stop_servers; exit 0' TERM INT
zarvel_start_pulseaudio "$1" "$3" "$2" || { zarvel_stop_servers; exit 1; }
echo "$zarvel_pulseaudio_pid" >"$1/pulse.pid.part" && mv "$1/pulse.pid.part" "$1/pulse.pid"
# Wakes for the trap at once: bash runs a trap only between commands.
while :; do sleep 1 & wait $!; done
