#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer and runs it with CTest.
# Installs what is missing first. Starts Xvfb and a PulseAudio null sink when none is reachable and
# stops exactly what it started. Extra arguments go to ctest (e.g. -R roll, -L gui).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh build runtime test

build=${ZARVEL_TEST_BUILD_DIR:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARVEL_SANITIZE=ON >/dev/null
cmake --build "$build"

state=$(mktemp -d /tmp/zarvel-test.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$state"
}
trap cleanup EXIT

# Private state, so neither Qt nor Mesa writes into the user's runtime or cache folders.
mkdir -p "$state/runtime" "$state/cache" "$state/home"
chmod 700 "$state/runtime"
export XDG_RUNTIME_DIR="$state/runtime" XDG_CACHE_HOME="$state/cache" HOME="$state/home"

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  # -displayfd lets Xvfb pick a free display and write its number once it accepts connections.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$state/display" \
    >"$state/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do [ -s "$state/display" ] && break; sleep 0.05; done
  display=$(tr -dc 0-9 <"$state/display")
  [ -n "$display" ] || { echo "Xvfb did not start:"; cat "$state/xvfb.log"; exit 1; }
  export DISPLAY=":$display"
fi

if ! pactl info >/dev/null 2>&1; then
  mkdir -p "$state/pulse"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --realtime=no \
    --high-priority=no --log-target=file:"$state/pulse.log" \
    -L "module-null-sink sink_name=zarvel_null rate=44100" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$state/pulse/native" &
  pids+=($!)
  export PULSE_SERVER="unix:$state/pulse/native"
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start:"; cat "$state/pulse.log"; exit 1; }
  pactl set-default-sink zarvel_null
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=xcb
status=0
(cd "$build" && ctest --output-on-failure "$@") || status=$?
exit $status
