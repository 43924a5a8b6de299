#!/usr/bin/env bash
# The real program on GNOME Shell 43 (headless, started by tests/tools/world.sh --gnome), seen in
# the compositor's screenshots: a native Wayland window with Qt's own caption (title included)
# above the toolbar, and its client area exactly the program's: GNOME sizes a new window by its
# first buffer, so a first frame without the caption shrank it. Several screenshots over a few
# seconds, so that a late configure that shrinks the window is seen too.
#   gnome_test.sh ZARVEL GEOMETRY
# GEOMETRY prints the window's constants (tests/tools/geometry.cpp).
# Every wait has a deadline well inside CTest's, so a shell that stops answering fails here with
# what was last seen and the shell's own log, not as a silent timeout.
set -uo pipefail
zarvel=$1
geometry=$("$2") || { echo "FAIL: cannot read the window's geometry from $2"; exit 1; }
eval "$geometry"
scene="$client_width"x$((client_height - toolbar_height))
tools=$(dirname "$0")/../tools
shots=$(mktemp -d /tmp/zarvel-gnome-shots.XXXXXX)
"$zarvel" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$shots"' EXIT
started=$EPOCHREALTIME

since() {
  printf '%.1f s' "$(bc <<<"$EPOCHREALTIME - $started")"
}

fail() {
  echo "FAIL after $(since): $*"
  [ -s "$shots/shot.err" ] && { echo "the last screenshot's error:"; tail -5 "$shots/shot.err"; }
  if [ -n "${ZARVEL_GNOME_SHELL_LOG:-}" ]; then
    echo "the end of GNOME Shell's log:"
    tail -30 "$ZARVEL_GNOME_SHELL_LOG"
  fi
  exit 1
}

# A screenshot and what it shows of the window, into $seen; fails when either fails.
look() {
  "$tools/desktop-shot.py" shot "$shots/shot.png" >/dev/null 2>"$shots/shot.err" || {
    seen="no screenshot"
    return 1
  }
  seen=$("$tools/desktop-shot.py" window "$shots/shot.png" "$scene_rgb" "$toolbar_height")
}

# The window shows the die within 60 s (a sanitizer build on a busy machine starts slowly).
seen=
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)); do
  kill -0 $pid 2>/dev/null || fail "the program ended: $(wait $pid; echo "exit code $?")"
  look && [[ $seen == *die=yes* ]] && break
  sleep 0.5
done
[[ $seen == *die=yes* ]] || fail "no window showing the die: $seen"
echo "first seen after $(since): $seen"

# The toolbar lies over the top of the client area; Qt's caption adds more than 20 rows above it.
for n in 1 2 3 4; do
  sleep 1
  look || fail "after $n s: $seen"
  echo "after $n s: $seen"
  [[ $seen == *"scene=$scene+"* ]] ||
    fail "client area is not $client_width x $client_height (scene $scene below the toolbar): $seen"
  bar=$(sed 's/.*bar=\([0-9]*\).*/\1/' <<<"$seen")
  title=$(sed 's/.*title=\([0-9]*\).*/\1/' <<<"$seen")
  [ "$bar" -gt $((toolbar_height + 20)) ] || fail "no caption above the toolbar: $seen"
  [ "$title" -ge 6 ] || fail "no title in the caption: $seen"
done
cp "$shots/shot.png" "${ZARVEL_SHOT_COPY:-/dev/null}" 2>/dev/null
echo "PASS"
