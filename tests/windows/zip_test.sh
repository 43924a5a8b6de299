#!/usr/bin/env bash
# The portable zip: unpacked anywhere, the zarvel.exe in it runs with what the zip holds alone
# (its window and toolbar, and its close control ending it with 0).
#   zip_test.sh ZIP TST_WINE_PROGRAM
# Run in a world.sh session with a display.
set -euo pipefail
zip=$1 driver=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zarvel-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
exe=$(find "$work" -name zarvel.exe)
[ -n "$exe" ] || { echo "FAIL: no zarvel.exe in $zip"; exit 1; }
ZARVEL_WINE_EXE=$exe "$driver" windowAndToolbar
