#!/usr/bin/env bash
# Installs the build into a throwaway prefix and checks what lands there, then builds the Debian
# package, has lintian check it, and checks that apt can install it on a clean system: apt works
# out the install on a root with nothing installed (an empty dpkg status) from the machine's
# package lists, so every dependency must come from Debian's archive. Then the package is unpacked
# into a throwaway root, where the launcher's command must be on a Debian user's PATH, and the
# program is started from its launcher's Exec line on a Wayland session with XWayland (the Weston
# scripts/test.sh starts), where its native window must show the die and a caption bar, and so
# must its XWayland window, which the close request ends with exit code 0.
#   install_test.sh BUILD_DIR [WAYLAND_TEST]
# WAYLAND_TEST is tst_wayland, which checks the window in the compositor's screenshots.
set -euo pipefail
build=$1
wayland_test=${2:-}
id=org.zarvel.Zarvel
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# A game's program in games/ with its manual page in section 6, and the files Debian asks of every
# package; lintian checks their contents in the package.
expect_tree() {
  local root=$1
  for f in games/zarvel share/applications/$id.desktop share/icons/hicolor/scalable/apps/$id.svg \
           share/metainfo/$id.metainfo.xml share/man/man6/zarvel.6.gz share/doc/zarvel/copyright \
           share/doc/zarvel/changelog.gz; do
    [ -f "$root/$f" ] || fail "$f is missing under $root"
  done
  [ -x "$root/games/zarvel" ] || fail "games/zarvel is not executable"
}

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
expect_tree "$tmp/prefix"
desktop-file-validate "$tmp/prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$tmp/prefix/share/metainfo/$id.metainfo.xml" >"$tmp/as.log" 2>&1 \
  || { cat "$tmp/as.log"; fail "appstreamcli validate"; }
grep -q "^Icon=$id$" "$tmp/prefix/share/applications/$id.desktop" || fail "the launcher names another icon"

(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) \
  || { cat "$tmp/cpack.log"; fail "cpack"; }
deb=$(ls "$tmp"/pkg/*.deb)
# Debian's own checker, with the package's overrides: no error, no warning.
lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 ||
  { cat "$tmp/lintian.log"; fail "lintian"; }
echo "lintian: no error and no warning"
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: $(basename "$deb")"
echo "depends: $depends"
for lib in libqt6widgets6 libqt6multimedia6 libqt6opengl6 libpulse0 libc6; do
  grep -q "$lib" <<<"$depends" || fail "the package's dependencies do not name $lib"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "recommends: $recommends"
grep -q "qt6-wayland" <<<"$recommends" || fail "the package does not recommend qt6-wayland"

# A clean root as apt sees it: nothing installed. Recommends are installed, as apt does by default.
: >"$tmp/empty-status"
apt-get install --simulate -o Dir::State::status="$tmp/empty-status" \
  -o APT::Install-Recommends=true "$deb" >"$tmp/apt.log" 2>&1 ||
  { cat "$tmp/apt.log"; fail "apt-get cannot install the package on a clean root"; }
for pkg in zarvel qt6-wayland libqt6multimedia6 libgl1-mesa-dri; do
  grep -q "^Inst $pkg " "$tmp/apt.log" || { cat "$tmp/apt.log"; fail "apt would not install $pkg"; }
done
echo "apt on a clean root: installs $(grep -c '^Inst ' "$tmp/apt.log") packages, zarvel among them"

dpkg -x "$deb" "$tmp/root"
expect_tree "$tmp/root/usr"
echo "install tree and package are complete"

# The launcher's command is found on the PATH a Debian user's login sets, as a desktop finds it.
user_path=$(sed -n 's/^ENV_PATH[[:space:]]*PATH=//p' /etc/login.defs)
[ -n "$user_path" ] || fail "/etc/login.defs sets no user PATH"
root_path=$(tr ':' '\n' <<<"$user_path" | sed "s|^|$tmp/root|" | paste -sd:)
exec_line=$(sed -n 's/^Exec=//p' "$tmp/root/usr/share/applications/$id.desktop")
[ -n "$exec_line" ] || fail "the launcher has no Exec line"
PATH=$root_path command -v "${exec_line%% *}" >/dev/null ||
  fail "the launcher's '${exec_line%% *}' is not on a user's PATH ($user_path) in the package"
echo "the launcher's command is on a user's PATH: $user_path"

if [ -z "$wayland_test" ] || [ -z "${ZARVEL_WAYLAND_XDISPLAY:-}" ]; then
  echo "SKIP: no Weston with XWayland to start the installed program on (scripts/test.sh starts one)"
  exit 0
fi
PATH="$root_path:$PATH" ZARVEL_LAUNCH="$exec_line" "$wayland_test" \
  "nativeWindowHasCaptionSceneToolbarAndDie:XWayland offered" \
  xwaylandWindowHasCaptionAndClosesWithZero || fail "the program started from '$exec_line'"
echo "the installed program started from its launcher shows the die in a window with a caption"
