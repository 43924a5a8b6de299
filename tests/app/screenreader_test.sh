#!/usr/bin/env bash
# The real program with the real Orca 43 on an X11 desktop (tests/tools/world.sh --wm: Xvfb,
# openbox, a session bus with the accessibility bus): accessibility turned on as a desktop does
# when its screen reader starts (org.a11y.Status IsEnabled), Orca started, then the program. Five
# rolls with Space, as a user presses it, the first three with SOUND checked and the last two
# without; after each, Orca must speak the face shown ("Showing n", the die's description
# afterwards) once, within 1.5 s of the landing (a roll lasts one second from the key Orca
# echoes), and nothing else about it. What Orca speaks is read from its debug log
# (SPEECH OUTPUT lines), with no speech server.
#   screenreader_test.sh ZARVEL
set -uo pipefail
zarvel=$1
tools=$(dirname "$0")/../tools
for tool in orca xdotool /usr/bin/python3; do
  command -v $tool >/dev/null || { echo "$tool is not installed (scripts/deps.sh test)"; exit 77; }
done
logs=$(mktemp -d /tmp/zarvel-orca.XXXXXX)
log=$logs/orca.log
pids=()
# Ends PID within SECONDS, by SIGTERM and then SIGKILL: a process that ignores the first must not
# hold the test until CTest's timeout, with nothing said of why. True if it ended on SIGTERM.
end_process() { # PID SECONDS
  kill "$1" 2>/dev/null || return 0
  local until=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null && [ $SECONDS -lt $until ]; do sleep 0.2; done
  kill -0 "$1" 2>/dev/null || { wait "$1" 2>/dev/null; return 0; }
  echo "pid $1 ($(ps -o comm= -p "$1")) still ran $2 s after SIGTERM; killed"
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 1
}
trap 'for p in "${pids[@]}"; do end_process $p 10; done; rm -rf "$logs"' EXIT
started=$SECONDS
# Where the time went, for a run that fails on a loaded machine.
step() { echo "$((SECONDS - started)) s: $*"; }
fail() {
  echo "FAIL: $*"
  echo "Orca said:"
  grep 'SPEECH OUTPUT' "$log" 2>/dev/null | sed 's/^/  /'
  exit 1
}
readonly roll_ms=1000 speak_within_ms=1500

gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.freedesktop.DBus.Properties.Set \
  org.a11y.Status IsEnabled '<true>' >/dev/null || fail "cannot turn accessibility on"
# No speech server: Orca logs what it would say all the same.
orca --debug-file="$log" >/dev/null 2>&1 &
pids+=($!)
in_tree() { /usr/bin/python3 -c '
import pyatspi, sys; d = pyatspi.Registry.getDesktop(0)
sys.exit(0 if any(d.getChildAtIndex(i) and d.getChildAtIndex(i).name == sys.argv[1]
                  for i in range(d.childCount)) else 1)' "$1"; }
wait_in_tree() { # NAME SECONDS: each look starts a Python, slow on a loaded machine
  local until=$((SECONDS + $2))
  while [ $SECONDS -lt $until ]; do in_tree "$1" && return 0; sleep 0.2; done
  return 1
}
# Orca writes its log through a buffer it empties when it ends: it is read once Orca has gone.
wait_in_tree orca 30 || fail "Orca did not start"
step "Orca is in the accessibility tree"
"$zarvel" &
pids+=($!)
wait_in_tree zarvel 60 || fail "the program is not in the accessibility tree"
step "the program is in the tree"
window=
for _ in $(seq 50); do
  window=$(xdotool search --onlyvisible --name '^Zarvel$' | head -1)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || fail "no window named Zarvel"
xdotool windowactivate "$window" 2>/dev/null
sleep 3
faces=()
for n in 1 2 3 4 5; do
  if [ $n = 4 ]; then
    "$tools/atspi-tool.py" press SOUND || fail "SOUND has no press action"
    sleep 0.5
  fi
  xdotool key space
  # The roll, its landing and then some: anything spoken twice would be said by then.
  sleep 3.5
  shown=$("$tools/atspi-tool.py" description Die)
  faces+=("${shown#Showing }")
  step "roll $n shows '$shown'"
done
# Its log is complete only once it has ended.
end_process ${pids[0]} 60 || fail "Orca did not end within 60 s of SIGTERM, so its log is not whole"
step "Orca ended"
# Less what Orca says of itself as it ends.
speech=$(grep 'SPEECH OUTPUT' "$log" | grep -v "SPEECH OUTPUT: 'Screen reader off")
[ -n "$speech" ] || fail "Orca's log has no speech"

# The window opens with the die focused: Orca names it and reads its description, the face shown.
grep -A1 "SPEECH OUTPUT: 'Die push button" <<<"$speech" | grep -q "SPEECH OUTPUT: 'Showing 1\." ||
  fail "Orca did not read the die with face 1 at start"
ms() { # HH:MM:SS.micro of Orca's log -> milliseconds of the day
  local t=$1
  echo $(( (10#${t:0:2} * 3600 + 10#${t:3:2} * 60 + 10#${t:6:2}) * 1000 + 10#${t:9:3} ))
}
# Each roll: Orca's echo of Space, then the face, said once, before the next Space.
mapfile -t keys < <(grep -n "SPEECH OUTPUT: 'space" <<<"$speech" | cut -d: -f1)
[ ${#keys[@]} = 5 ] || fail "Orca heard Space ${#keys[@]} times, not 5"
total=$(wc -l <<<"$speech")
for n in 1 2 3 4 5; do
  from=${keys[n - 1]}
  to=$(( n < 5 ? ${keys[n]:-0} - 1 : total ))
  said=$(sed -n "$((from + 1)),${to}p" <<<"$speech")
  face=${faces[n - 1]}
  count=$(grep -c "Showing $face\." <<<"$said")
  [ "$count" = 1 ] || fail "roll $n: Orca said 'Showing $face' $count times; the die shows $face"
  others=$(grep -vc "Showing $face\." <<<"$said")
  [ "$others" = 0 ] || fail "roll $n: Orca said more than the face: $said"
  key=$(sed -n "${from}p" <<<"$speech" | cut -c1-15)
  at=$(cut -c1-15 <<<"$said")
  after=$(( $(ms "$at") - $(ms "$key") - roll_ms ))
  words=$(sed "s/.*SPEECH OUTPUT: '\([^']*\)'.*/\1/" <<<"$said")
  echo "roll $n (SOUND $([ $n -lt 4 ] && echo on || echo off)): Orca said '$words'" \
    "${after} ms after the landing"
  [ $after -ge -50 ] && [ $after -le $speak_within_ms ] ||
    fail "roll $n: spoken $after ms after the landing, not within $speak_within_ms ms"
done
echo "PASS"
