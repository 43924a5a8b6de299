#!/usr/bin/env bash
# Builds Zarvel for Windows x86_64:
#   scripts/windows.sh DIR    the build, its installer and zip, in DIR; scripts/test.sh makes
#                             one beside its own build when the tests it runs include windows ones
# First the Windows Qt (scripts/windows-qt.sh, cached outside the checkout), then the cross-build
# (Release, as shipped; every program in DIR/bin with the DLLs and Qt plugins they load), the
# packages, and the Wine prefix the tests start from, made once in DIR: wineboot takes seconds,
# a copy of its result a fraction of one.
set -euo pipefail
cross=$(realpath -m "${1:?usage: scripts/windows.sh DIR}")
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
