#!/usr/bin/env bash
# The real program on GNOME Shell 43 (headless, started by tests/tools/on-gnome.sh), seen in the
# compositor's screenshots: a native Wayland window with Qt's own caption (title included) above
# the toolbar, and its client area exactly 400 x 500: GNOME sizes a new window by its first buffer,
# so a first frame without the caption shrank it. Several screenshots over a few seconds, so that
# a late configure that shrinks the window is seen too.
#   gnome_test.sh ZARVEL
set -uo pipefail
zarvel=$1
tools=$(dirname "$0")/../tools
shots=$(mktemp -d /tmp/zarvel-gnome-shots.XXXXXX)
"$zarvel" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$shots"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# The window shows the die within 30 s (a sanitizer build starts slowly).
seen=
for _ in $(seq 60); do
  kill -0 $pid 2>/dev/null || fail "the program ended: $(wait $pid; echo "exit code $?")"
  "$tools/desktop-shot.py" shot "$shots/shot.png" >/dev/null 2>&1 &&
    seen=$("$tools/desktop-shot.py" window "$shots/shot.png") && [[ $seen == *die=yes* ]] && break
  sleep 0.5
done
[[ $seen == *die=yes* ]] || fail "no window showing the die: $seen"
echo "first seen: $seen"

# The toolbar is 48 rows of the scene's 500; Qt's caption adds more than 20 rows above it.
for n in 1 2 3 4; do
  sleep 1
  "$tools/desktop-shot.py" shot "$shots/shot.png" >/dev/null || fail "no screenshot"
  seen=$("$tools/desktop-shot.py" window "$shots/shot.png") || fail "window gone: $seen"
  echo "after $n s: $seen"
  [[ $seen == *"scene=400x452+"* ]] || fail "client area is not 400 x 500: $seen"
  bar=$(sed 's/.*bar=\([0-9]*\).*/\1/' <<<"$seen")
  title=$(sed 's/.*title=\([0-9]*\).*/\1/' <<<"$seen")
  [ "$bar" -gt 68 ] || fail "no caption above the toolbar: $seen"
  [ "$title" -ge 6 ] || fail "no title in the caption: $seen"
done
cp "$shots/shot.png" "${ZARVEL_SHOT_COPY:-/dev/null}" 2>/dev/null
echo "PASS"
