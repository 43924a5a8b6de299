# Private display and sound servers for the tests and the benchmarks. Source it, then call the
# start functions; each records the process ids it started in zarvel_pids, and zarvel_stop_servers
# ends exactly those, in reverse order. Every server keeps its state under the folder given.
#   zarvel_start_xvfb DIR          exports DISPLAY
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
# $XDG_RUNTIME_DIR/pulse and set no PULSE_SERVER (tests/tools/world.sh does).

zarvel_pids=()

zarvel_stop_servers() {
  local i
  for ((i = ${#zarvel_pids[@]} - 1; i >= 0; i--)); do
    kill -CONT "${zarvel_pids[i]}" 2>/dev/null || true
    kill "${zarvel_pids[i]}" 2>/dev/null || true
  done
  for ((i = ${#zarvel_pids[@]} - 1; i >= 0; i--)); do
    wait "${zarvel_pids[i]}" 2>/dev/null || true
  done
  zarvel_pids=()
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
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/bus" \
    >"$dir/dbus.log" 2>&1 &
  zarvel_pids+=($!)
  zarvel_retry 50 test -S "$dir/bus" || { echo "dbus-daemon did not start:"; cat "$dir/dbus.log"; return 1; }
  local env=(env -u PULSE_SERVER -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$dir/run"
    HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus")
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
