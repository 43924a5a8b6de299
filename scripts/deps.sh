#!/usr/bin/env bash
# Installs, with apt-get, whichever of the named package sets is missing. Fast when nothing is.
#   scripts/deps.sh build      compiler, CMake, Ninja, Qt
#   scripts/deps.sh runtime    what the program needs on a desktop
#   scripts/deps.sh suite      what building the tests needs besides the program
#   scripts/deps.sh bench      the X extensions' headers the benchmarks' probe is built with
#   scripts/deps.sh test       every set below, what the whole suite runs
# The suite's labels (tests/CMakeLists.txt) name the sets their tests need; a test labelled `unit`
# needs nothing beyond build and suite:
#   gui         Xvfb, Mesa and Qt's X11 plugin
#   pulseaudio  PulseAudio and the clients the tests record and ask it with
#   pipewire    PipeWire, WirePlumber and pipewire-pulse on a bus of their own
#   wayland     Weston with XWayland, and Qt's Wayland plugin
#   a11y        the accessibility bus on a session bus
#   desktop     openbox, GNOME Shell, Orca and the tools the desktop tests drive them with
#   package     what checks the Debian package: lintian, man-db, desktop-file-utils, appstream
#   soak        gdb, with which the soak reads the program's heap
#   static      clang-tidy
#   windows     MinGW-w64, what building Debian's Qt sources needs, Wine, NSIS and zip
#   scripts/deps.sh --labels LABEL...
# installs the sets the labels name; a label that names no set needs no package.
set -euo pipefail

# libqt6svg6: Qt's SVG icon engine, with which zarvel_render_icons renders the window's icons.
# libpulse-dev: the sound layer asks libpulse whether a server answers.
build=(g++ cmake ninja-build qt6-base-dev libqt6opengl6-dev qt6-multimedia-dev libpulse-dev libgl-dev libqt6svg6)
runtime=(libgl1-mesa-dri qt6-qpa-plugins)
# The tests' X helper (tests/support/xdisplay.*) drives and reads a display through XTest.
suite=(libx11-dev libxtst-dev)
bench=(libxdamage-dev libxtst-dev)
gui=("${runtime[@]}" xvfb)
pulseaudio=(pulseaudio pulseaudio-utils)
# pactl makes the sink; gdbus and the session bus come with dbus and libglib2.0-bin.
pipewire=(pipewire pipewire-pulse wireplumber dbus pulseaudio-utils)
wayland=("${runtime[@]}" weston xwayland qt6-wayland)
a11y=(dbus at-spi2-core libglib2.0-bin)
# xprop (x11-utils) sees openbox up; bc times GNOME Shell's start.
desktop=("${runtime[@]}" openbox x11-utils gnome-shell dbus libglib2.0-bin bc orca python3-pyatspi xdotool)
# dpkg-dev: dpkg-shlibdeps finds the package's library dependencies.
package=(lintian man-db desktop-file-utils appstream dpkg-dev)
soak=(gdb)
static=(clang-tidy-14)
# qt6-shadertools-dev: the host's qsb, which Qt Multimedia's build runs. dpkg-dev and xz-utils
# unpack Debian's sources. gstreamer1.0-plugins-base: Wine's audio resampler. unzip: the test of
# the portable zip.
windows=(g++-mingw-w64-x86-64-posix dpkg-dev xz-utils qt6-base-dev qt6-shadertools-dev cmake ninja-build
  wine wine64 gstreamer1.0-plugins-base nsis zip unzip)
labelled=(gui pulseaudio pipewire wayland a11y desktop package soak static windows)

wanted=()
# Adds the packages of the set named $1; fails when there is no such set.
add_set() {
  case "$1" in
    build) wanted+=("${build[@]}") ;;
    runtime) wanted+=("${runtime[@]}") ;;
    suite) wanted+=("${suite[@]}") ;;
    bench) wanted+=("${bench[@]}") ;;
    test)
      local set
      for set in suite "${labelled[@]}"; do add_set "$set"; done
      ;;
    gui | pulseaudio | pipewire | wayland | a11y | desktop | package | soak | static | windows)
      local -n packages=$1
      wanted+=("${packages[@]}")
      ;;
    *) return 1 ;;
  esac
}

if [ "${1:-}" = --labels ]; then
  shift
  for label in "$@"; do add_set "$label" || true; done
else
  for set in "$@"; do
    add_set "$set" || {
      echo "deps.sh: unknown package set '$set' (build, runtime, suite, bench, test, ${labelled[*]})" >&2
      exit 2
    }
  done
fi

missing=()
for pkg in "${wanted[@]}"; do
  [[ " ${missing[*]} " == *" $pkg "* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
