#!/usr/bin/env bash
# Builds Zarvel (Release) and runs it. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build runtime
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVEL_BUILD_TESTS=OFF -DZARVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target zarvel
exec build/release/app/zarvel "$@"
