#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own, a copy of the one scripts/windows.sh
# prepared, and ends that prefix's wineserver with it. Run inside a world.sh session: Wine draws
# on its DISPLAY and finds its sound server as every program does.
#   wine.sh [--qtest] [--in-place] PREFIX PROGRAM [ARGS...]
# PROGRAM is a Unix path, or a Windows one inside the prefix (C:\...).
# --qtest     PROGRAM is a Qt Test program, whose console output Wine loses: it writes its log to
#             a file instead, printed when it ends.
# --in-place  PREFIX is used as it is, and kept: a test's own, with something installed in it.
# Exits with the program's status. SIGTERM ends the program and everything else in the prefix.
set -uo pipefail
usage="usage: wine.sh [--qtest] [--in-place] PREFIX PROGRAM [ARGS...]"
qtest=0 in_place=0
while [ $# -gt 0 ]; do
  case $1 in
    --qtest) qtest=1 ;;
    --in-place) in_place=1 ;;
    *) break ;;
  esac
  shift
done
template=${1:?$usage}
program=${2:?$usage}
shift 2
[ -e "$template/.zarvel-complete" ] ||
  { echo "wine.sh: no prepared Wine prefix at $template (scripts/windows.sh makes it)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zarvel-wine.XXXXXX")
if ((in_place)); then
  prefix=$template
else
  prefix=$work/prefix
  cp -a "$template" "$prefix"
fi
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
# The wineserver ends as soon as its last program does, so that waiting for it below is short.
wineserver --persistent=0
trap 'wineserver --kill; rm -rf "$work"; exit 143' TERM

args=("$@")
((qtest)) && args+=(-o "$(winepath -w "$work/log.txt"),txt")
wine "$program" "${args[@]}" &
wait $!
status=$?
wineserver --wait
((qtest)) && cat "$work/log.txt" 2>/dev/null
rm -rf "$work"
exit $status
