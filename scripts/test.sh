#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer and runs it with CTest,
# tests side by side. Installs what is missing of what the tests chosen need first. Every test runs
# in a session of its own (tests/tools/world.sh, tests/README.md) that starts the servers it needs
# and ends exactly those, by process id. Extra arguments go to ctest (e.g. -R roll, -L unit, -j 2).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh build suite

build=${ZARVEL_TEST_BUILD_DIR:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARVEL_SANITIZE=ON >/dev/null

# The tests the arguments choose: their labels name the package sets they need (scripts/deps.sh)
# and which are heard; when each runs a test program of the build, only those are built.
listing=$(cd "$build" && ctest -N -V "$@")
labels=$(sed -n 's/^Labels: //p' <<<"$listing" | tr ' ' '\n' | sort -u)
heard=0 others=0 test_labels="" targets=() everything=0
build_path=$(cd "$build" && pwd)
while read -r line; do
  case $line in
    [0-9]*": Test command: "*)
      program=$(sed -n 's/.* "--" "\([^"]*\)".*/\1/p' <<<"$line")
      if [[ $program == "$build_path"/tests/* ]]; then targets+=("$(basename "$program")"); else everything=1; fi
      test_labels=""
      ;;
    "Labels: "*) test_labels=" ${line#Labels: } " ;;
    "Test "*"#"*) if [[ $test_labels == *" heard "* ]]; then ((++heard)); else ((++others)); fi ;;
  esac
done <<<"$listing"
# shellcheck disable=SC2086
scripts/deps.sh --labels $labels
if ((everything)); then
  cmake --build "$build"
elif [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$build" --target "${targets[@]}"
fi
# The Windows build the windows tests run under Wine, beside this one (tests/windows).
if grep -qx windows <<<"$labels"; then
  scripts/windows.sh "$build-windows"
fi

# Private state, so neither Qt nor Mesa writes into the user's runtime or cache folders. Each test
# then runs in a session of its own with its own servers, so tests run side by side, one per core
# unless CTest is told otherwise (-j N, or CTEST_PARALLEL_LEVEL).
state=$(mktemp -d /tmp/zarvel-test.XXXXXX)
trap 'rm -rf "$state"' EXIT
mkdir -p "$state/runtime" "$state/cache" "$state/home"
chmod 700 "$state/runtime"
export XDG_RUNTIME_DIR="$state/runtime" XDG_CACHE_HOME="$state/cache" HOME="$state/home"
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# No __tls_get_addr interception: the sanitizer's guess at the bounds of a thread's dynamic TLS
# block misreads Debian 12's glibc, and its leak tracer then dies of SIGSEGV in a test that passed.
# Without it no leak goes unseen: none of its guesses finds a size on this glibc.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=xcb

# Two passes: every test but the heard ones side by side, then the heard ones (label heard) with
# nothing else beside them, two at a time where the slots allow (each takes two, as any test with
# a display or a sound server: tests/CMakeLists.txt). A -LE of the caller's leaves out heard
# tests as well, since CTest takes a test out only when every -LE matches.
level=$CTEST_PARALLEL_LEVEL
first=() excluded=0 next=""
for arg in "$@"; do
  case $next in
    jobs) [[ $arg =~ ^[0-9]+$ ]] && level=$arg ;;
    exclude) arg="($arg)|^heard\$" excluded=1 ;;
  esac
  next=""
  case $arg in
    -j | --parallel) next=jobs ;;
    -j[0-9]*) level=${arg#-j} ;;
    -LE | --label-exclude) next=exclude ;;
  esac
  first+=("$arg")
done
((excluded)) || first+=(-LE '^heard$')
# Each pass's whole output stays in Testing/Temporary, as LastTest-others.log and
# LastTest-heard.log: the second would overwrite the first's LastTest.log.
log=$build/Testing/Temporary/LastTest
status=0
if ((others)); then
  (cd "$build" && ctest --output-on-failure "${first[@]}") || status=$?
  cp "$log.log" "$log-others.log" 2>/dev/null || true
fi
if ((heard)); then
  (cd "$build" && ctest --output-on-failure "$@" -L '^heard$' -j $((level < 4 ? level : 4))) ||
    status=$?
  cp "$log.log" "$log-heard.log" 2>/dev/null || true
fi
exit $status
