#!/usr/bin/env bash
# Builds Qt 6.4.2 for Windows x86_64 from Debian's own source packages, cross-compiled with
# MinGW-w64, with Debian's Qt 6.4.2 as the host Qt that runs moc, rcc, uic and qsb.
#   scripts/windows-qt.sh            builds the Qt unless a complete one for these switches is cached
#   scripts/windows-qt.sh --prefix   prints where that Qt is (or will be), builds nothing
# The cache lives outside the checkout, one folder per version and key; the key is a hash of this
# script and the toolchain file, so changing a switch or a fix below builds a new Qt. A folder is
# trusted only with its stamp, written last; anything else in its place is removed and rebuilt.
# ZARVEL_WINDOWS_QT_CACHE moves the cache; ZARVEL_JOBS caps the build's jobs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

version=6.4.2
toolchain=$root/cmake/mingw-w64-x86_64.cmake
key=$(cat "$0" "$toolchain" | sha256sum | cut -c1-12)
cache=${ZARVEL_WINDOWS_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zarvel/windows-qt}
prefix=$cache/qt-$version-$key
stamp=$prefix/.zarvel-complete

if [ "${1:-}" = --prefix ]; then
  echo "$prefix"
  exit 0
fi
[ -e "$stamp" ] && exit 0

scripts/deps.sh windows

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9   # another checkout may be building this very Qt; wait for it instead of racing
[ -e "$stamp" ] && exit 0

jobs=${ZARVEL_JOBS:-$(nproc)}
work=$cache/work-$key
# Holding the lock, nothing else builds here: what has no stamp was left by a build that stopped.
rm -rf "$cache"/work-*
for partial in "$cache"/qt-*; do
  [ -e "$partial/.zarvel-complete" ] || rm -rf "$partial"
done
mkdir -p "$work"
echo "Building Qt $version for Windows into $prefix ($jobs jobs); this takes a while once." >&2
start=$(date +%s)

# The sources: Debian's, with Debian's patches. deb-src may not be enabled on a fresh machine.
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if ! apt-cache showsrc qt6-base 2>/dev/null | grep -q "^Version: $version"; then
  "${sudo[@]}" tee /etc/apt/sources.list.d/zarvel-debian-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  "${sudo[@]}" apt-get update -q
fi
(cd "$work" && apt-get source -q qt6-base qt6-multimedia >source.log 2>&1) ||
  { cat "$work/source.log" >&2; exit 1; }
qtbase=$(echo "$work"/qt6-base-"$version"*/)
qtmultimedia=$(echo "$work"/qt6-multimedia-"$version"*/)
[ -d "$qtbase" ] && [ -d "$qtmultimedia" ] || { echo "windows-qt.sh: Debian's sources are not Qt $version" >&2; exit 1; }

# QTBUG-108383 (fixed in Qt 6.4.3): QLibrary appends ".dll" itself, so "Mfplat.dll" is looked up
# as "Mfplat.dll.dll", Media Foundation never loads, and every QAudioSink stays silent ("Failed
# to set up resampler"), on real Windows as under Wine. Goes with Qt 6.4.3.
sed -i 's/QStringLiteral("Mfplat\.dll")/QStringLiteral("Mfplat")/' \
  "$qtmultimedia/src/multimedia/windows/qwindowsmediafoundation_p.h"
grep -q 'QStringLiteral("Mfplat")' "$qtmultimedia/src/multimedia/windows/qwindowsmediafoundation_p.h"

# qtbase, shared and Release, with only what Zarvel and its tests use.
#  - tabletevent: the source tarball has no src/3rdparty/wintab, and Zarvel takes no tablet input.
#  - ssl and schannel: no TLS is used; schannel must go with ssl or the build fails.
#  - network and concurrent stay: Qt Multimedia needs both.
#  - dbus, sql, printsupport, xml, vulkan: unused modules and back ends.
#  - direct2d: the second Windows platform plugin (7 % of the build); Zarvel loads qwindows.
#    With it goes directwrite3: Qt 6.4's QtGui builds its DirectWrite font database only with
#    Direct2D (src/gui/CMakeLists.txt), while qwindows links to it whenever DirectWrite 3 is on.
#    qwindows then uses the GDI font database, its default in Qt 6.4 anyway.
#  - freetype, jpeg, gif: Windows draws text with GDI; Zarvel reads no images but its own PNGs.
#  - opengl=desktop: Zarvel's view is OpenGL 3.3 core, which ANGLE or GLES cannot give.
cmake -S "$qtbase" -B "$work/build-qtbase" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DINPUT_opengl=desktop \
  -DFEATURE_tabletevent=OFF \
  -DFEATURE_ssl=OFF -DFEATURE_schannel=OFF \
  -DFEATURE_network=ON -DFEATURE_concurrent=ON \
  -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF \
  -DFEATURE_vulkan=OFF \
  -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF \
  -DFEATURE_freetype=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
  >"$work/qtbase-configure.log" 2>&1 || { tail -40 "$work/qtbase-configure.log" >&2; exit 1; }
cmake --build "$work/build-qtbase" -j "$jobs" >"$work/qtbase-build.log" 2>&1 ||
  { grep -B2 -A20 -m1 'FAILED' "$work/qtbase-build.log" >&2 || tail -40 "$work/qtbase-build.log" >&2; exit 1; }
cmake --install "$work/build-qtbase" >/dev/null

# qtmultimedia against it, with the Media Foundation and WASAPI back end only (no FFmpeg), and no
# spatial audio module, which Zarvel does not use.
# FindWMF asks for the import libraries by Windows' capitalised names, which MinGW spells in
# lower case, so they are named here; the sources include some Windows headers the same way,
# which a folder of lower-case links answers. Qt Multimedia asks for the ShaderTools module only
# for its qsb tool and the macro that runs it, both in the host's ShaderToolsTools package
# (qt6-shadertools-dev): asked for by that name, the host's serve, and no Windows ShaderTools
# need be built.
sed -i 's/^find_package(Qt6 COMPONENTS ShaderTools)$/find_package(Qt6 COMPONENTS ShaderToolsTools)/' \
  "$qtmultimedia/src/multimedia/CMakeLists.txt"
grep -q 'COMPONENTS ShaderToolsTools' "$qtmultimedia/src/multimedia/CMakeLists.txt"
mingw=/usr/x86_64-w64-mingw32
cased=$work/cased-includes
mkdir -p "$cased"
for header in Mferror Mfidl Mfreadwrite Wmcodecdsp InitGuid Dbt Functiondiscoverykeys_devpkey; do
  ln -sf "$mingw/include/${header,,}.h" "$cased/$header.h"
done
ln -sf "$prefix/include/QtCore/qurl.h" "$cased/QUrl.h"
wmf=()
for lib in Mf Mfuuid Mfplat Mfcore Propsys; do
  wmf+=("-DWMF_${lib^^}_LIBRARY=$mingw/lib/lib${lib,,}.a")
done
"$prefix/bin/qt-cmake" -S "$qtmultimedia" -B "$work/build-qtmultimedia" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_ffmpeg=OFF -DFEATURE_spatialaudio=OFF \
  -DCMAKE_CXX_FLAGS="-I$cased" \
  "${wmf[@]}" \
  -DQt6ShaderToolsTools_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6ShaderToolsTools \
  >"$work/qtmultimedia-configure.log" 2>&1 || { tail -40 "$work/qtmultimedia-configure.log" >&2; exit 1; }
cmake --build "$work/build-qtmultimedia" -j "$jobs" >"$work/qtmultimedia-build.log" 2>&1 ||
  { grep -B2 -A20 -m1 'FAILED' "$work/qtmultimedia-build.log" >&2 || tail -40 "$work/qtmultimedia-build.log" >&2; exit 1; }
cmake --install "$work/build-qtmultimedia" >/dev/null

echo "$version $key built in $(($(date +%s) - start)) s" >"$stamp"
rm -rf "$work"
echo "Qt $version for Windows ready in $(($(date +%s) - start)) s: $prefix" >&2
