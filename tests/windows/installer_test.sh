#!/usr/bin/env bash
# The installer as a Windows user meets it, under Wine: installed silently (/S), the installed
# program through one roll and CLOSE, uninstalled silently, and nothing of it left behind: no file
# (the drive's list of files is as before), no Start menu entry, no entry in the list of programs.
#   installer_test.sh WINE_SH TEMPLATE SETUP.exe VERSION TST_WINE_PROGRAM
# Run in a world.sh session with a display and a sound server.
set -uo pipefail
wine=$1 template=$2 setup=$3 version=$4 driver=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/zarvel-installer.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cp -a "$template" "$prefix"
drive=$prefix/drive_c
program_dir="$drive/Program Files/Zarvel"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Zarvel.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zarvel'
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Every file and folder on the drive but the temporary folders, which Wine and the uninstaller
# (it runs from a copy there) use for themselves, and the user's cache folder, where Qt keeps the
# compiled shader programs of every Qt program the user runs (as Mesa does on Linux): the program
# writes there when it runs, and an uninstaller must not take a cache other programs share.
files() {
  (cd "$drive" && find . -path ./windows/temp -prune -o -path './users/*/Temp' -prune \
    -o -path './users/*/AppData/Local/cache' -prune -o -print | sort)
}
uninstall_entry() { "$wine" --in-place "$prefix" reg query "$key" 2>/dev/null | tr -d '\r'; }
has_uninstall_entry() { "$wine" --in-place "$prefix" reg query "$key" >/dev/null 2>&1; }

files >"$work/before"
"$wine" --in-place "$prefix" "$setup" /S || fail "the installer exited with $?"
[ -x "$program_dir/zarvel.exe" ] || fail "no zarvel.exe in Program Files"
[ -e "$program_dir/platforms/qwindows.dll" ] || fail "no Qt platform plugin beside the program"
[ -e "$program_dir/uninstall.exe" ] || fail "no uninstaller"
[ -e "$shortcut" ] || fail "no Start menu entry"
entry=$(uninstall_entry)
for value in "DisplayName    REG_SZ    Zarvel" "DisplayVersion    REG_SZ    $version" \
  "Publisher    REG_SZ    Zarvel developers" \
  "UninstallString    REG_SZ    \"C:\\Program Files\\Zarvel\\uninstall.exe\""; do
  grep -qF "$value" <<<"$entry" || fail "the list of programs lacks: $value"
done

ZARVEL_WINE_PREFIX=$prefix ZARVEL_WINE_EXE='C:\Program Files\Zarvel\zarvel.exe' \
  "$driver" rollSoundsOneNoteAndCloseEnds || fail "the installed program did not roll and close"

"$wine" --in-place "$prefix" 'C:\Program Files\Zarvel\uninstall.exe' /S ||
  fail "the uninstaller exited with $?"
[ -e "$program_dir" ] && fail "left behind: $(cd "$program_dir" && find . | head -5)"
[ -e "$shortcut" ] && fail "the Start menu entry is left"
has_uninstall_entry && fail "the entry in the list of programs is left"
files >"$work/after"
if ! cmp -s "$work/before" "$work/after"; then
  fail "the drive's files differ from before the install:"
  diff "$work/before" "$work/after" | head -20
fi
[ $failures -eq 0 ] && echo "installed, rolled, closed and uninstalled without a trace"
exit $((failures > 0))
