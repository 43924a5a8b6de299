# Sourced by the desktop launchers (on-gnome.sh, on-x11-desktop.sh): a state folder of the
# session's own with private XDG_RUNTIME_DIR, HOME, XDG_CACHE_HOME, XDG_CONFIG_HOME and
# XDG_DATA_HOME, and a `pids` list whose processes are ended, last first and by process id, when
# the launcher exits.
#   source private-session.sh NAME      sets state (the folder, under /tmp/zarvel-NAME.*)
state=$(mktemp -d "/tmp/zarvel-$1.XXXXXX")
pids=()
stop() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null && { timeout 5 tail --pid="$pid" -f /dev/null || kill -9 "$pid"; }
  done 2>/dev/null
  rm -rf "$state"
}
trap stop EXIT
trap 'exit 143' TERM INT
mkdir -m 0700 "$state/run" && mkdir "$state/home" "$state/cache"
export XDG_RUNTIME_DIR=$state/run HOME=$state/home XDG_CACHE_HOME=$state/cache
export XDG_CONFIG_HOME=$state/home/.config XDG_DATA_HOME=$state/home/.local/share
