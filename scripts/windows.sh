#!/usr/bin/env bash
# Builds Zarvel for Windows x86_64 beside a Linux build, for the suite's tests under Wine:
#   scripts/windows.sh LINUX_BUILD [CTEST ARGS...]
# With CTest arguments, does nothing unless they select a test labelled windows in LINUX_BUILD
# (scripts/test.sh passes its own). Otherwise: the Windows Qt (scripts/windows-qt.sh, cached
# outside the checkout), the cross-build into LINUX_BUILD-windows (Release, as shipped, every
# program in its bin/ with the DLLs and Qt plugins they load), and the Wine prefix the tests
# start from, made once there: wineboot takes many seconds, a copy of its result a fraction of one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux=$(cd "${1:?usage: scripts/windows.sh LINUX_BUILD [CTEST ARGS...]}" && pwd)
shift
cross=$linux-windows

if [ $# -gt 0 ]; then
  selected=$(cd "$linux" && ctest -N --show-only=json-v1 "$@" | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
labels = [p["value"] for t in tests for p in t.get("properties", []) if p["name"] == "LABELS"]
print(sum("windows" in l for l in labels))')
  [ "$selected" -gt 0 ] || exit 0
fi

scripts/deps.sh windows
scripts/windows-qt.sh
qt=$(scripts/windows-qt.sh --prefix)

cmake -S . -B "$cross" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$qt" -DCMAKE_PREFIX_PATH="$qt" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  >"$cross.configure.log" 2>&1 || { cat "$cross.configure.log" >&2; exit 1; }
cmake --build "$cross" -j "${ZARVEL_JOBS:-$(nproc)}"
cmake --build "$cross" --target zarvel_windows_packages

# The prefix: made by wineboot on a display of its own (it opens windows while it works), with
# Wine's Mono and Gecko installers turned down, which nothing of Zarvel's needs.
prefix=$cross/wineprefix
if [ ! -e "$prefix/.zarvel-complete" ]; then
  rm -rf "$prefix"
  WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    tests/tools/world.sh --display -- sh -c 'wineboot --init && wineserver --wait' \
    >"$cross/wineboot.log" 2>&1 || { cat "$cross/wineboot.log" >&2; exit 1; }
  touch "$prefix/.zarvel-complete"
fi
