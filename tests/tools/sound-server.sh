#!/usr/bin/env bash
# The name tests/support/pulseserver.cpp starts a sound server by; world.sh serves it.
exec "$(dirname "$0")/world.sh" --serve-sound "$@"
