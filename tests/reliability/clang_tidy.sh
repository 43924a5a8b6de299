#!/usr/bin/env bash
# Runs clang-tidy, configured by the checked-in .clang-tidy, over the program's own sources (app,
# roll, die, sound, scene3d) as the build compiles them, and fails on any finding.
#   clang_tidy.sh SOURCE_DIR BUILD_DIR JOBS
# A source is checked again only when it, its compile command, any header of those folders or the
# configuration changed since it last came out clean: the stamps live in the build folder.
# Exits 77 (skipped) when clang-tidy is not installed.
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
jobs=$3
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "clang-tidy is not installed (scripts/deps.sh static installs it)"
  exit 77
fi
[ -f "$build/compile_commands.json" ] || { echo "no compile_commands.json in $build"; exit 1; }

layers=(app roll die sound scene3d)
stamps=$build/clang-tidy-clean
mkdir -p "$stamps"
headers=()
for layer in "${layers[@]}"; do headers+=("$src/$layer"/*.h); done
shared=$(cat "$src/.clang-tidy" "${headers[@]}" | sha256sum | cut -d' ' -f1)

sources=()
for layer in "${layers[@]}"; do
  for file in "$src/$layer"/*.cpp; do
    # Only what the build compiles: a source no target uses has no command to check it with.
    grep -qF "\"file\": \"$file\"" "$build/compile_commands.json" && sources+=("$file")
  done
done

export tidy build stamps shared
check() {
  local file=$1 key out
  # CMake writes each entry's command on the line before its file.
  key=$( (echo "$shared"; grep -F -B1 "\"file\": \"$file\"" "$build/compile_commands.json"; cat "$file") |
    sha256sum | cut -d' ' -f1)
  [ -e "$stamps/$key" ] && { echo cached; return 0; }
  if out=$("$tidy" -p "$build" --quiet "$file" 2>&1) && ! grep -q 'warning:\|error:' <<<"$out"; then
    touch "$stamps/$key"
    echo clean
  else
    printf '%s\n' "$out" | grep -v '^[0-9]* warnings\? \(generated\|treated as errors\?\)\.$' >&2
    echo findings
    return 0
  fi
}
export -f check

results=$(printf '%s\0' "${sources[@]}" | xargs -0 -n1 -P"$jobs" bash -c 'check "$0"')
clean=$(grep -c '^clean$' <<<"$results" || true)
cached=$(grep -c '^cached$' <<<"$results" || true)
findings=$(grep -c '^findings$' <<<"$results" || true)
echo "clang-tidy: ${#sources[@]} sources, $clean clean, $cached clean before and unchanged, $findings with findings"
[ "$findings" -eq 0 ]
