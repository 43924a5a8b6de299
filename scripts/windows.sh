#!/usr/bin/env bash
# Builds Zarvel for Windows x86_64:
#   scripts/windows.sh DIR                             the build, its installer and zip, in DIR
#   scripts/windows.sh DIR LINUX_BUILD [CTEST ARGS...] the same for the suite, only if the CTest
#                                                      arguments select a test labelled windows
#                                                      in LINUX_BUILD (scripts/test.sh)
# First the Windows Qt (scripts/windows-qt.sh, cached outside the checkout), then the cross-build
# (Release, as shipped; every program in DIR/bin with the DLLs and Qt plugins they load), the
# packages, and the Wine prefix the tests start from, made once in DIR: wineboot takes seconds,
# a copy of its result a fraction of one.
set -euo pipefail
usage="usage: scripts/windows.sh DIR [LINUX_BUILD [CTEST ARGS...]]"
cross=$(realpath -m "${1:?$usage}")
shift
if [ $# -gt 0 ]; then
  linux=$(realpath "$1")
  shift
  selected=$(cd "$linux" && ctest -N --show-only=json-v1 "$@" | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
labels = [p["value"] for t in tests for p in t.get("properties", []) if p["name"] == "LABELS"]
print(sum("windows" in l for l in labels))')
  [ "$selected" -gt 0 ] || exit 0
fi
cd "$(dirname "$0")/.."
root=$PWD

scripts/deps.sh windows
scripts/windows-qt.sh
qt=$(scripts/windows-qt.sh --prefix)

cmake -S . -B "$cross" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$qt" -DCMAKE_PREFIX_PATH="$qt" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  >"$cross.configure.log" 2>&1 || { cat "$cross.configure.log" >&2; exit 1; }
rm "$cross.configure.log"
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
