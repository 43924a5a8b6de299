#!/usr/bin/env bash
# Installs, with apt-get, whichever of the named package sets is missing. Fast when nothing is.
#   scripts/deps.sh build      compiler, CMake, Ninja, Qt
#   scripts/deps.sh runtime    what the program needs on a desktop
#   scripts/deps.sh test       Xvfb, Weston, GNOME Shell, openbox, Orca, Mesa, PulseAudio,
#                              PipeWire and the tools the tests drive them with; lintian, and
#                              man-db, with which it checks the manual page
#   scripts/deps.sh bench      the X extensions' headers the benchmarks' probe is built with
#   scripts/deps.sh windows    MinGW-w64, Debian's Qt sources' build needs, Wine, NSIS and zip
set -euo pipefail

# libqt6svg6: Qt's SVG icon engine, with which zarvel_render_icons renders the window's icons.
# libpulse-dev: the sound layer asks libpulse whether a server answers.
build=(g++ cmake ninja-build qt6-base-dev libqt6opengl6-dev qt6-multimedia-dev libpulse-dev libgl-dev libqt6svg6)
runtime=(libgl1-mesa-dri qt6-qpa-plugins)
bench=(libxdamage-dev libxtst-dev)
# qt6-shadertools-dev: the host's qsb, which Qt Multimedia's build runs. dpkg-dev and xz-utils
# unpack Debian's sources. gstreamer1.0-plugins-base: Wine's audio resampler. unzip: the test of
# the portable zip; python3: scripts/windows.sh reads CTest's list of the tests selected.
windows=(g++-mingw-w64-x86-64-posix dpkg-dev xz-utils qt6-base-dev qt6-shadertools-dev cmake ninja-build
  wine wine64 gstreamer1.0-plugins-base nsis zip unzip python3)
test=(xvfb xauth pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber weston xwayland qt6-wayland libx11-dev libxtst-dev x11-utils xdotool desktop-file-utils appstream dpkg-dev dbus at-spi2-core clang-tidy-14
  gnome-shell openbox orca python3-pyatspi gdb
  lintian man-db)

wanted=()
for set in "$@"; do
  case "$set" in
    build) wanted+=("${build[@]}") ;;
    runtime) wanted+=("${runtime[@]}") ;;
    test) wanted+=("${test[@]}") ;;
    bench) wanted+=("${bench[@]}") ;;
    windows) wanted+=("${windows[@]}") ;;
    *) echo "deps.sh: unknown package set '$set' (build, runtime, test, bench or windows)" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
