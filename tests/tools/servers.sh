# shellcheck shell=bash
# The one home of the command lines of the servers the tests and the benchmarks start: display,
# buses, window manager, desktop shell and sound. Source it, then call the start functions; each
# records the process ids it started in zarvel_pids, and zarvel_stop_servers ends exactly those,
# last first. Every server keeps its state under the folder given.
#   zarvel_start_xvfb DIR          exports DISPLAY
#   zarvel_start_dbus SOCKET       a bus at SOCKET; sets zarvel_bus (a D-Bus address)
#   zarvel_start_a11y_bus          the accessibility bus on the session bus exported
#   zarvel_start_openbox DIR       a window manager on the DISPLAY exported
#   zarvel_start_gnome_shell DIR   a headless GNOME Shell on the session and system buses exported;
#                                  sets zarvel_gnome_display (a WAYLAND_DISPLAY value) and
#                                  zarvel_gnome_log
#   zarvel_start_pulseaudio DIR [SOCKET [SINK]]
#                                  sets zarvel_pulseaudio_server (a PULSE_SERVER value) and
#                                  zarvel_pulseaudio_pid; the socket is DIR/native unless named
#   zarvel_start_pipewire DIR [SINK [SOCKETDIR]]
#                                  sets zarvel_pipewire_server (a PULSE_SERVER value) and
#                                  zarvel_pipewire_pulse_pid (the pid serving that socket)
#   zarvel_start_weston DIR        sets zarvel_wayland_display (a WAYLAND_DISPLAY value: a path)
#                                  and, when Xwayland is installed, zarvel_wayland_xdisplay (the
#                                  DISPLAY of its XWayland, started on the first X client)
# The sink is called zarvel_null on both sound servers unless named; it is mono, because a stereo
# sink recorded as mono on PipeWire is a downmix 3 dB louder, which clips a full-scale tone.
# A desktop's server is found as libpulse finds it: give SOCKET (or SOCKETDIR) inside the client's
# $XDG_RUNTIME_DIR/pulse and set no PULSE_SERVER (tests/tools/world.sh --sound does).

zarvel_pids=()

# The programs each server needs. zarvel_missing SERVER... prints the first of theirs that is not
# installed, and fails when none is missing.
declare -A zarvel_programs=(
  [xvfb]=Xvfb [dbus]=dbus-daemon [a11y]="dbus-daemon /usr/libexec/at-spi-bus-launcher gdbus"
  [openbox]="openbox xprop" [gnome]="gnome-shell dbus-daemon gdbus bc"
  [pulseaudio]="pulseaudio pactl" [pipewire]="dbus-daemon pipewire wireplumber pipewire-pulse pactl"
  [weston]=weston)
zarvel_missing() {
  local server program
  for server; do
    for program in ${zarvel_programs[$server]-}; do
      command -v "$program" >/dev/null || { echo "$program"; return 0; }
    done
  done
  return 1
}

# All are asked at once, as a session ends. A server that ignores SIGTERM, or is stopped, must not
# hold its test until CTest's timeout: it is continued, and killed 5 s after the ask.
zarvel_stop_servers() {
  local i pid waits=100
  for ((i = ${#zarvel_pids[@]} - 1; i >= 0; i--)); do
    kill -CONT "${zarvel_pids[i]}" 2>/dev/null && kill "${zarvel_pids[i]}" 2>/dev/null || true
  done
  for ((i = ${#zarvel_pids[@]} - 1; i >= 0; i--)); do
    pid=${zarvel_pids[i]}
    while kill -0 "$pid" 2>/dev/null && ((waits-- > 0)); do sleep 0.05; done
    if kill -0 "$pid" 2>/dev/null; then
      echo "servers.sh: pid $pid ($(ps -o comm= -p "$pid")) outlived SIGTERM by 5 s; killed" >&2
      kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
  done
  zarvel_pids=()
  return 0
}

# Retries a command every 0.1 s until it succeeds, for at most $1 tenths of a second.
zarvel_retry() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

zarvel_start_xvfb() {
  local dir=$1 display
  mkdir -p "$dir"
  # -displayfd lets Xvfb pick a free display and write its number once it accepts connections.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" \
    >"$dir/xvfb.log" 2>&1 &
  zarvel_pids+=($!)
  for _ in $(seq 200); do [ -s "$dir/display" ] && break; sleep 0.05; done
  display=$(tr -dc 0-9 <"$dir/display")
  [ -n "$display" ] || { echo "Xvfb did not start:"; cat "$dir/xvfb.log"; return 1; }
  export DISPLAY=":$display"
}

zarvel_start_dbus() {
  local socket=$1
  mkdir -p "$(dirname "$socket")"
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$socket" \
    >"$socket.log" 2>&1 &
  zarvel_pids+=($!)
  zarvel_retry 50 test -S "$socket" || { echo "dbus-daemon did not start:"; cat "$socket.log"; return 1; }
  zarvel_bus="unix:path=$socket"
}

zarvel_a11y_bus_call() {
  gdbus call --session --timeout 5 -d org.a11y.Bus -o /org/a11y/bus "$@"
}

zarvel_start_a11y_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  zarvel_pids+=($!)
  zarvel_retry 100 zarvel_a11y_bus_call -m org.a11y.Bus.GetAddress ||
    { echo "the accessibility bus did not answer"; return 1; }
}

zarvel_start_openbox() {
  local dir=$1
  mkdir -p "$dir"
  openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  zarvel_pids+=($!)
  zarvel_retry 100 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
    { echo "openbox did not start:"; cat "$dir/openbox.log"; return 1; }
}

zarvel_gnome_shell_call() { # METHOD ARGS...
  gdbus call --session --timeout 5 -d org.gnome.Shell -o /org/gnome/Shell \
    -m org.freedesktop.DBus.Properties."$1" org.gnome.Shell OverviewActive "${@:2}"
}

# Without XWayland: with it, as root in a container, GNOME Shell stopped answering D-Bus within
# seconds, and no test here needs it.
zarvel_start_gnome_shell() {
  local dir=$1 shell asked started="" deadline
  mkdir -p "$dir"
  zarvel_gnome_display=wayland-gnome
  zarvel_gnome_log=$dir/shell.log
  gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x1024 \
    --wayland-display=$zarvel_gnome_display >"$zarvel_gnome_log" 2>&1 &
  shell=$!
  zarvel_pids+=($shell)
  zarvel_unstick_gnome_shell $shell &
  zarvel_pids+=($!)
  # A deadline, not a count of tries: each try may wait out its own D-Bus timeout.
  asked=$EPOCHREALTIME
  deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)) && kill -0 $shell 2>/dev/null; do
    zarvel_gnome_shell_call Get >/dev/null 2>&1 && { started=1; break; }
    sleep 0.1
  done
  if [ -z "$started" ]; then
    echo "GNOME Shell did not answer within 60 s$(kill -0 $shell 2>/dev/null || echo ' (it ended)'):"
    tail -20 "$zarvel_gnome_log"
    return 1
  fi
  printf 'GNOME Shell answered after %.1f s\n' "$(bc <<<"$EPOCHREALTIME - $asked")"
  # It starts in the overview; a user's first window is shown on the desktop.
  zarvel_gnome_shell_call Set '<false>' >/dev/null
}

# Without a systemd user session, GNOME Shell 43 starts ibus-daemon itself through a forked child
# that runs JavaScript before exec; when another of the shell's threads held GType's lock at the
# fork, that child never reaches exec and the shell waits on it for good. A child that still runs
# the shell's own binary at two looks two seconds apart is such a child: ending it lets the shell
# go on, as if ibus-daemon had started and ended at once.
zarvel_unstick_gnome_shell() { # SHELL_PID
  local shell=$1 child stuck=() last=()
  while kill -0 "$shell" 2>/dev/null; do
    stuck=()
    for child in $(pgrep -P "$shell"); do
      [ "$(readlink /proc/$child/exe)" = "$(readlink /proc/$shell/exe)" ] && stuck+=($child)
    done
    for child in "${stuck[@]}"; do
      if [[ " ${last[*]} " == *" $child "* ]] && kill -9 $child 2>/dev/null; then
        echo "servers.sh: ended GNOME Shell's child $child, stuck between fork and exec" >&2
      fi
    done
    last=("${stuck[@]}")
    sleep 2
  done
}

zarvel_start_pulseaudio() {
  local dir=$1 socket=${2:-$1/native} sink=${3:-zarvel_null}
  mkdir -p "$dir/run" "$dir/home" "$(dirname "$socket")"
  chmod 700 "$dir/run"
  XDG_RUNTIME_DIR="$dir/run" HOME="$dir/home" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --realtime=no \
    --high-priority=no --log-target=file:"$dir/pulse.log" \
    -L "module-null-sink sink_name=$sink rate=44100 channels=1 channel_map=mono" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" &
  zarvel_pulseaudio_pid=$!
  zarvel_pids+=($!)
  zarvel_pulseaudio_server="unix:$socket"
  zarvel_retry 100 env PULSE_SERVER="$zarvel_pulseaudio_server" pactl info ||
    { echo "PulseAudio did not start:"; cat "$dir/pulse.log"; return 1; }
  PULSE_SERVER="$zarvel_pulseaudio_server" pactl set-default-sink "$sink"
}

# PipeWire as Debian 12 desktops run it: the daemon, WirePlumber as session manager and
# pipewire-pulse serving the PulseAudio protocol, on a session bus of their own.
zarvel_start_pipewire() {
  local dir=$1 sink=${2:-zarvel_null} socketdir=${3:-$1/run/pulse}
  mkdir -p "$dir/run" "$dir/home" "$dir/config" "$socketdir"
  chmod 700 "$dir/run"
  zarvel_start_dbus "$dir/bus" || return 1
  local env=(env -u PULSE_SERVER -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$dir/run"
    HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" DBUS_SESSION_BUS_ADDRESS="$zarvel_bus")
  "${env[@]}" pipewire >"$dir/pipewire.log" 2>&1 &
  zarvel_pids+=($!)
  zarvel_retry 50 test -S "$dir/run/pipewire-0" || { echo "pipewire did not start:"; cat "$dir/pipewire.log"; return 1; }
  "${env[@]}" wireplumber >"$dir/wireplumber.log" 2>&1 &
  zarvel_pids+=($!)
  PULSE_RUNTIME_PATH="$socketdir" "${env[@]}" pipewire-pulse >"$dir/pipewire-pulse.log" 2>&1 &
  zarvel_pids+=($!)
  zarvel_pipewire_pulse_pid=$!
  zarvel_pipewire_server="unix:$socketdir/native"
  local client=(env PULSE_SERVER="$zarvel_pipewire_server")
  zarvel_retry 100 "${client[@]}" pactl info ||
    { echo "pipewire-pulse did not start:"; cat "$dir/pipewire-pulse.log"; return 1; }
  "${client[@]}" pactl load-module module-null-sink sink_name="$sink" rate=44100 channels=1 \
    channel_map=mono >/dev/null
  # The default takes effect once WirePlumber is up and has seen the sink.
  zarvel_retry 100 bash -c "${client[*]} pactl set-default-sink $sink && \
    [ \"\$(${client[*]} pactl get-default-sink)\" = $sink ]" ||
    { echo "PipeWire's default sink did not become $sink:"; cat "$dir/wireplumber.log"; return 1; }
}

zarvel_start_weston() {
  local dir=$1
  mkdir -p "$dir/run"
  chmod 700 "$dir/run"
  local name="zarvel-wayland-$$"
  local xwayland=()
  command -v Xwayland >/dev/null && xwayland=(--xwayland)
  # Pixman: the headless backend's GL renderer draws nothing a screenshot can read. --debug lets
  # weston-screenshooter take screenshots.
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$dir/run" weston \
    --backend=headless-backend.so --use-pixman --socket="$name" --idle-time=0 --debug \
    --width=1280 --height=1024 "${xwayland[@]}" >"$dir/weston.log" 2>&1 &
  zarvel_pids+=($!)
  zarvel_retry 100 test -S "$dir/run/$name" ||
    { echo "weston did not start:"; cat "$dir/weston.log"; return 1; }
  # A path: clients find it whatever their XDG_RUNTIME_DIR.
  zarvel_wayland_display="$dir/run/$name"
  zarvel_wayland_xdisplay=
  if [ ${#xwayland[@]} -gt 0 ]; then
    zarvel_retry 100 grep -q "xserver listening on display" "$dir/weston.log" ||
      { echo "weston's XWayland did not listen:"; cat "$dir/weston.log"; return 1; }
    zarvel_wayland_xdisplay=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$dir/weston.log" | head -1)
  fi
}
