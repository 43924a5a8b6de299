#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with the accessibility bus up, as on a desktop
# where a screen reader listens, so Qt's accessibility bridge is active and its events flow.
#   with-a11y-bus.sh COMMAND [ARGS...]
set -euo pipefail
if [ -z "${ZARVEL_A11Y_SESSION:-}" ]; then
  ZARVEL_A11Y_SESSION=1 exec dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
launcher=$!
trap 'kill $launcher 2>/dev/null || true' EXIT
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
