#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer and runs it with CTest,
# tests side by side. Installs what is missing first. Every test runs in a session of its own
# (tests/tools/world.sh, tests/README.md) that starts the servers it needs and ends exactly those,
# by process id. Extra arguments go to ctest (e.g. -R roll, -L gui, -j 2).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh build runtime test

build=${ZARVEL_TEST_BUILD_DIR:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARVEL_SANITIZE=ON >/dev/null
cmake --build "$build"
scripts/windows.sh "$build-windows" "$build" "$@" # the Windows build, when windows tests run

# Private state, so neither Qt nor Mesa writes into the user's runtime or cache folders. Each test
# then runs in a session of its own with its own servers, so tests run side by side, one per core
# unless CTest is told otherwise (-j N, or CTEST_PARALLEL_LEVEL).
state=$(mktemp -d /tmp/zarvel-test.XXXXXX)
trap 'rm -rf "$state"' EXIT
mkdir -p "$state/runtime" "$state/cache" "$state/home"
chmod 700 "$state/runtime"
export XDG_RUNTIME_DIR="$state/runtime" XDG_CACHE_HOME="$state/cache" HOME="$state/home"
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# No __tls_get_addr interception: the sanitizer's guess at the bounds of a thread's dynamic TLS
# block misreads Debian 12's glibc, and its leak tracer then dies of SIGSEGV in a test that passed.
# Without it no leak goes unseen: none of its guesses finds a size on this glibc.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=xcb
status=0
(cd "$build" && ctest --output-on-failure "$@") || status=$?
exit $status
