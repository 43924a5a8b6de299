#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer and runs it with CTest.
# Installs what is missing first. Starts Xvfb when no display is reachable, and always a
# PulseAudio, a PipeWire (with WirePlumber and pipewire-pulse) and a headless Weston of its own;
# stops exactly what it started, by process id. Extra arguments go to ctest (e.g. -R roll, -L gui).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh build runtime test

build=${ZARVEL_TEST_BUILD_DIR:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARVEL_SANITIZE=ON >/dev/null
cmake --build "$build"

state=$(mktemp -d /tmp/zarvel-test.XXXXXX)
source scripts/servers.sh
cleanup() {
  zarvel_stop_servers
  rm -rf "$state"
}
trap cleanup EXIT

# Private state, so neither Qt nor Mesa writes into the user's runtime or cache folders.
mkdir -p "$state/runtime" "$state/cache" "$state/home"
chmod 700 "$state/runtime"
export XDG_RUNTIME_DIR="$state/runtime" XDG_CACHE_HOME="$state/cache" HOME="$state/home"

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  zarvel_start_xvfb "$state/x"
fi

# Both sound servers desktops run, always our own: a desktop's server may be either, and the
# tests freeze and restart servers. PulseAudio is the default; the tests doubled on PipeWire
# (their CTest names end in _pipewire) take ZARVEL_PIPEWIRE_SERVER.
zarvel_start_pulseaudio "$state/pulseaudio"
zarvel_start_pipewire "$state/pipewire"
export PULSE_SERVER=$zarvel_pulseaudio_server ZARVEL_PIPEWIRE_SERVER=$zarvel_pipewire_server

# A headless Weston, with XWayland, for the tests that run the program on Wayland.
zarvel_start_weston "$state/weston"
export ZARVEL_WAYLAND_DISPLAY=$zarvel_wayland_display ZARVEL_WAYLAND_XDISPLAY=$zarvel_wayland_xdisplay

# No __tls_get_addr interception: to find the bounds of a thread's dynamic TLS block the sanitizer
# guesses at glibc's layout, and on Debian 12's glibc a block that starts 16 bytes into a page is
# taken for one with a header in front, so the leak check reads the allocator's own chunk header as
# the block's bounds (0x1b99-0x1800002c9b once) and its tracer dies of SIGSEGV, failing a test that
# passed. No other guess it makes finds a size on this glibc, so no leak goes unseen for it.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=xcb
status=0
(cd "$build" && ctest --output-on-failure "$@") || status=$?
exit $status
