#!/usr/bin/env bash
# The real program with the real Orca 43 on an X11 desktop (tests/tools/world.sh --wm --a11y off:
# Xvfb, openbox, a session bus with the accessibility bus, accessibility off), as a blind user
# meets it in either order:
#   first   accessibility turned on as a desktop does when its screen reader starts
#           (org.a11y.Status IsEnabled), Orca started, then the program. Five rolls, the first three
#           with SOUND checked and the last two without.
#   later   the program started, then accessibility turned on: the program must be in the
#           accessibility tree within 2 s; then Orca started, and three rolls.
# The rolls are by Space, as a user presses it; after each, Orca must speak the face shown
# ("Showing n") once, within 1.5 s of the landing (a roll lasts one second from the key Orca
# echoes), and nothing else about it. What Orca speaks is read from its debug log (SPEECH OUTPUT
# lines), with no speech server.
#   screenreader_test.sh first|later ZARVEL
set -uo pipefail
order=$1 zarvel=$2
case $order in
  first) rolls=5 ;;
  later) rolls=3 ;;
  *) echo "screenreader_test.sh: the order is first or later, not '$order'"; exit 2 ;;
esac
atspi=$(dirname "$0")/../tools/atspi-tool.py
for tool in orca xdotool /usr/bin/python3; do
  command -v $tool >/dev/null || { echo "$tool is not installed (scripts/deps.sh test)"; exit 77; }
done
logs=$(mktemp -d /tmp/zarvel-orca.XXXXXX)
log=$logs/orca.log
orca="" program="" window=""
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
trap 'for p in $orca $program; do end_process $p 10; done; rm -rf "$logs"' EXIT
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

start_orca() {
  # No speech server: Orca logs what it would say all the same.
  orca --debug-file="$log" >/dev/null 2>&1 &
  orca=$!
  # Orca writes its log through a buffer it empties when it ends: it is read once Orca has gone.
  "$atspi" wait orca 30 || fail "Orca did not start"
  step "Orca is in the accessibility tree"
}
start_program() {
  "$zarvel" &
  program=$!
  window=
  for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name '^Zarvel$' | head -1)
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || fail "no window named Zarvel"
  step "the program's window is shown"
}

if [ $order = first ]; then
  "$atspi" enable || fail "cannot turn accessibility on"
  start_orca
  start_program
  "$atspi" wait zarvel 60 || fail "the program is not in the accessibility tree"
else
  start_program
  "$atspi" enable zarvel 2 || fail "the program is not in the tree within 2 s of accessibility on"
  start_orca
fi
xdotool windowactivate "$window" 2>/dev/null
sleep 3
faces=()
for ((n = 1; n <= rolls; n++)); do
  if [ $n = 4 ]; then
    "$atspi" press SOUND || fail "SOUND has no press action"
    sleep 0.5
  fi
  xdotool key space
  # The roll, its landing and then some: anything spoken twice would be said by then.
  sleep 3.5
  shown=$("$atspi" description Die)
  faces+=("${shown#Showing }")
  step "roll $n shows '$shown'"
done
# Its log is complete only once it has ended.
end_process $orca 60 || fail "Orca did not end within 60 s of SIGTERM, so its log is not whole"
step "Orca ended"
# Less what Orca says of itself as it ends.
speech=$(grep 'SPEECH OUTPUT' "$log" | grep -v "SPEECH OUTPUT: 'Screen reader off")
[ -n "$speech" ] || fail "Orca's log has no speech"

# The window opens with the die focused: Orca names it and reads its description, the face shown,
# when the window appears (Orca first) or when Orca starts (Orca later).
grep -A1 "SPEECH OUTPUT: 'Die push button" <<<"$speech" | grep -q "SPEECH OUTPUT: 'Showing 1\." ||
  fail "Orca did not read the die with face 1 at start"
ms() { # HH:MM:SS.micro of Orca's log -> milliseconds of the day
  local t=$1
  echo $(( (10#${t:0:2} * 3600 + 10#${t:3:2} * 60 + 10#${t:6:2}) * 1000 + 10#${t:9:3} ))
}
# Each roll: Orca's echo of Space, then the face, said once, before the next Space.
mapfile -t keys < <(grep -n "SPEECH OUTPUT: 'space" <<<"$speech" | cut -d: -f1)
[ ${#keys[@]} = $rolls ] || fail "Orca heard Space ${#keys[@]} times, not $rolls"
total=$(wc -l <<<"$speech")
for ((n = 1; n <= rolls; n++)); do
  from=${keys[n - 1]}
  to=$(( n < rolls ? ${keys[n]:-0} - 1 : total ))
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
