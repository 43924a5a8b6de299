#!/usr/bin/env bash
# Installs the build into a throwaway prefix and checks what lands there, then builds the Debian
# package and unpacks it into a throwaway root.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
id=org.zarvel.Zarvel
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
expect_tree() {
  local root=$1
  for f in bin/zarvel share/applications/$id.desktop share/icons/hicolor/scalable/apps/$id.svg \
           share/metainfo/$id.metainfo.xml; do
    [ -f "$root/$f" ] || fail "$f is missing under $root"
  done
  [ -x "$root/bin/zarvel" ] || fail "bin/zarvel is not executable"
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
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: $(basename "$deb")"
echo "depends: $depends"
for lib in libqt6widgets6 libqt6multimedia6 libqt6openglwidgets6 libc6; do
  grep -q "$lib" <<<"$depends" || fail "the package's dependencies do not name $lib"
done
dpkg -x "$deb" "$tmp/root"
expect_tree "$tmp/root/usr"
echo "install tree and package are complete"
