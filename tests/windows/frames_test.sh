#!/usr/bin/env bash
# The Windows build draws the Linux build's pictures, bit for bit: zarvel_framecost --hashes reads
# every frame of its rolls back from the view, here once natively and once under Wine, where the
# same Mesa draws, for the same seeds; the two lists of hashes must be equal.
#   frames_test.sh LINUX_FRAMECOST WINE_SH PREFIX WINDOWS_FRAMECOST
# Run in a world.sh session with a display.
set -euo pipefail
linux=$1 wine=$2 prefix=$3 windows=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/zarvel-frames.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The leak checker of a sanitizer build is not what this compares; its report at exit would also
# cut off the hashes still buffered.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
status=0
for seed in 1 7 4242; do
  "$linux" --hashes --rolls 3 --seed "$seed" >"$work/linux-$seed" 2>"$work/linux-$seed.err" ||
    { cat "$work/linux-$seed.err"; exit 1; }
  # Wine's console ends its lines with CR LF.
  "$wine" "$prefix" "$windows" --hashes --rolls 3 --seed "$seed" 2>"$work/windows-$seed.err" |
    tr -d '\r' >"$work/windows-$seed" || { cat "$work/windows-$seed.err"; exit 1; }
  frames=$(wc -l <"$work/linux-$seed")
  if [ "$frames" -eq 0 ]; then
    echo "seed $seed: no frames from the Linux build"
    status=1
  elif ! cmp -s "$work/linux-$seed" "$work/windows-$seed"; then
    echo "seed $seed: the Windows build's frames differ from the Linux build's:"
    diff "$work/linux-$seed" "$work/windows-$seed" | head -20
    status=1
  else
    echo "seed $seed: $frames frames, the same in both builds; under Wine: $(tail -n 1 "$work/windows-$seed.err")"
  fi
done
exit $status
