#!/usr/bin/env bash
# Runs a sound test against PipeWire: the shared server scripts/test.sh started is the default,
# and the test's own private servers are PipeWire too. Skips (77) when there is none to use.
if [ -z "${ZARVEL_PIPEWIRE_SERVER:-}" ]; then
  echo "ZARVEL_PIPEWIRE_SERVER is not set: no PipeWire to test on (scripts/test.sh starts one)"
  exit 77
fi
export PULSE_SERVER=$ZARVEL_PIPEWIRE_SERVER ZARVEL_SOUND_SERVER=pipewire
exec "$@"
