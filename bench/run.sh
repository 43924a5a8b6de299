#!/usr/bin/env bash
# Measures Zarvel against the two floors (the least programs on the same stack) and prints the table of
# bench/README.md. Builds Release into build/bench, starts its own Xvfb and PulseAudio null sink
# (mono) with the test command's helper, tests/tools/servers.sh,
# and stops exactly those, by pid.
#   bench/run.sh [ROUNDS]        ROUNDS rounds of every measurement (default 7)
#   ZARVEL_BENCH_SOUND=pipewire bench/run.sh ...    the same on PipeWire instead of PulseAudio
#   taskset -c 0,1 bench/run.sh 3                    everything on two cores
# In each round the floor and Zarvel run one right after the other, in alternating order, so that
# what else the machine does weighs on both alike; each session waits for a quiet machine first.
# Raw figures go to build/bench/results.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${1:-7}

scripts/deps.sh build runtime test bench

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVEL_BUILD_TESTS=OFF \
  -DZARVEL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target zarvel zarvel_floor zarvel_probe
probe=$root/$build/bench/zarvel_probe
floor=$root/$build/bench/zarvel_floor
zarvel=$root/$build/app/zarvel

state=$(mktemp -d /tmp/zarvel-bench.XXXXXX)
# shellcheck source=../tests/tools/servers.sh
source "$root/tests/tools/servers.sh"
cleanup() {
  zarvel_stop_servers
  rm -rf "$state"
}
trap cleanup EXIT

mkdir -p "$state/runtime" "$state/home" "$state/logs"
chmod 700 "$state/runtime"
export XDG_RUNTIME_DIR="$state/runtime" HOME="$state/home" QT_QPA_PLATFORM=xcb

# Always our own X server and sound server, the test command's: a desktop's window manager,
# compositor or other streams would measure something else.
zarvel_start_xvfb "$state/xvfb"
# PulseAudio unless ZARVEL_BENCH_SOUND=pipewire: PipeWire with WirePlumber and pipewire-pulse, as
# Debian 12 desktops run it.
sink=zarvel_null
sound=${ZARVEL_BENCH_SOUND:-pulseaudio}
case "$sound" in
  pulseaudio) zarvel_start_pulseaudio "$state/pulse"; export PULSE_SERVER="$zarvel_pulseaudio_server" ;;
  pipewire) zarvel_start_pipewire "$state/pipewire"; export PULSE_SERVER="$zarvel_pipewire_server" ;;
  *) echo "bench/run.sh: ZARVEL_BENCH_SOUND is pulseaudio or pipewire, not '$sound'" >&2; exit 2 ;;
esac

# Fraction of the machine's CPU busy over 0.5 s, in percent.
busy() {
  local a b
  read -r _ a1 a2 a3 a4 a5 a6 a7 _ </proc/stat
  sleep 0.5
  read -r _ b1 b2 b3 b4 b5 b6 b7 _ </proc/stat
  a=$((a1 + a2 + a3 + a4 + a5 + a6 + a7)); b=$((b1 + b2 + b3 + b4 + b5 + b6 + b7))
  echo $(( (100 * ((b - a) - (b4 - a4) - (b5 - a5))) / ((b - a) > 0 ? (b - a) : 1) ))
}
# Others share this machine (test suites, builds): wait up to ZARVEL_BENCH_QUIET_WAIT seconds
# (default 60) for it to be nearly idle. Under a load that never lets up the wait only stretches the
# run: each round's figures are read against the floors of the same round either way.
quiet() {
  local load
  for _ in $(seq "${ZARVEL_BENCH_QUIET_WAIT:-60}"); do
    load=$(busy)
    [ "$load" -le 15 ] && break
    sleep 0.5
  done
  echo "$load"
}

results=$root/$build/results.txt
: >"$results"
# session ROUND PROG CACHE CACHEDIR PROBE-OPTIONS... -- PROGRAM...
session() {
  local round=$1 prog=$2 cache=$3 dir=$4 load line
  shift 4
  load=$(quiet)
  if line=$(XDG_CACHE_HOME="$dir" "$probe" session --log "$state/logs/$prog-$cache-$round.log" "$@"); then
    # Round 0 only warms the caches.
    [ "$round" -eq 0 ] || echo "round=$round prog=$prog cache=$cache busy_before=$load $line" | tee -a "$results"
  else
    echo "round=$round prog=$prog cache=$cache: session failed" >&2
  fi
}
# The two floors: today's, a QOpenGLWidget (prog clear, spin), and the window-container one that
# presents its surface as Zarvel does (prog window-clear, window-spin), each with its own cache.
floor_clear() { session "$1" clear "$2" "$3" --expect clear --idle "${4:-10000}" -- "$floor" clear; }
floor_spin() { session "$1" spin warm "$state/cache-floor" --expect clear --settle 1000 --idle 0 --spin 1000 -- "$floor" spin; }
wfloor_clear() { session "$1" window-clear "$2" "$3" --expect clear --idle "${4:-10000}" -- "$floor" --window clear; }
wfloor_spin() { session "$1" window-spin warm "$state/cache-wfloor" --expect clear --settle 1000 --idle 0 --spin 1000 -- "$floor" --window spin; }
zarvel_full() { session "$1" zarvel warm "$state/cache-zarvel" --expect die --rolls 2 --sink "$sink" -- "$zarvel"; }
zarvel_start() { session "$1" zarvel cold "$2" --expect die --settle 500 --idle 0 -- "$zarvel"; }

echo "Warming the shader caches and the page cache (not counted)"
floor_clear 0 warm "$state/cache-floor" 0
floor_spin 0
wfloor_clear 0 warm "$state/cache-wfloor" 0
wfloor_spin 0
session 0 zarvel warm "$state/cache-zarvel" --expect die --settle 500 --idle 0 -- "$zarvel"

for round in $(seq "$rounds"); do
  echo "Round $round of $rounds"
  cold_floor=$state/cold-floor-$round cold_zarvel=$state/cold-zarvel-$round
  cold_wfloor=$state/cold-wfloor-$round
  if [ $((round % 2)) -eq 1 ]; then
    floor_clear "$round" warm "$state/cache-floor"; wfloor_clear "$round" warm "$state/cache-wfloor"
    zarvel_full "$round"; floor_spin "$round"; wfloor_spin "$round"
    floor_clear "$round" cold "$cold_floor" 0; zarvel_start "$round" "$cold_zarvel"
    wfloor_clear "$round" cold "$cold_wfloor" 0
  else
    wfloor_spin "$round"; floor_spin "$round"; zarvel_full "$round"
    wfloor_clear "$round" warm "$state/cache-wfloor"; floor_clear "$round" warm "$state/cache-floor"
    wfloor_clear "$round" cold "$cold_wfloor" 0; zarvel_start "$round" "$cold_zarvel"
    floor_clear "$round" cold "$cold_floor" 0
  fi
  rm -rf "$cold_floor" "$cold_zarvel" "$cold_wfloor"
done

echo
echo "Zarvel $(git -C "$root" describe --always --dirty) on $(nproc) cores of" \
  "$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1), $(date -u +%Y-%m-%d)," \
  "Qt $(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null)," \
  "Mesa $(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null), Xvfb 1280x1024x24, $sound"
echo
"$probe" table "$results"
