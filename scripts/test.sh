#!/usr/bin/env bash
# Sets up this machine, checks the format, builds Velmora and runs every test (ctest) with the services the
# tests need: a private D-Bus session bus, an unlocked Secret Service and the local stand-in over PostgreSQL.
# The suite runs in the plain build (folder build), then again in one with AddressSanitizer and
# UndefinedBehaviorSanitizer (folder build-asan), which does not build what measures or packages rather than
# checks (the benchmarks, the package and the quick-start journey, which builds a fresh clone of its own).
# The sanitizer build compiles at the lowest priority while the plain suite runs: most of that suite waits on
# timers, browsers and servers, and leaves the processors free.
#   VELMORA_SANITIZE=both  both builds (default);  =1  only the sanitizer build;  =0  only the plain build
#   VELMORA_BUILD_DIR      build folder of the plain build (default: build)
#   VELMORA_BENCH_SECONDS  length of the cost benchmark's stretches (default here: 5; its own default, 60,
#                          for figures worth reading: ctest -L benchmark -V)
#   extra arguments are passed to ctest (for example -R test_store)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" --tests
"$root/scripts/check-format.sh"

sanitize=${VELMORA_SANITIZE:-both}
case "$sanitize" in both | 0 | 1) ;; *) echo "velmora test: VELMORA_SANITIZE is both, 1 or 0" >&2; exit 2 ;; esac
export VELMORA_BENCH_SECONDS=${VELMORA_BENCH_SECONDS:-5}
plain_build=${VELMORA_BUILD_DIR:-$root/build}
asan_build=$root/build-asan
status=0

configure() { # <folder> <cmake options...>
  local build=$1
  shift
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null
}

run_suite() { # <folder> <ctest options...>
  local build
  build=$(cd "$1" && pwd)
  shift
  # The stand-in the tests talk to comes from the same build (devstack/devstack reads this).
  local ctest_args=(--test-dir "$build" --output-on-failure -j2 --no-tests=ignore)
  VELMORA_BUILD_DIR=$build dbus-run-session -- "$root/scripts/with-test-services.sh" \
    ctest "${ctest_args[@]}" -E '^quickstart$' "$@" || status=$?
  # The quick-start journey brings up a stand-in of its own on the fixed port that the program signs in
  # against, where the tests' stand-in runs: it comes after the others, without theirs.
  if [ "$build" = "$(cd "$plain_build" && pwd)" ]; then
    VELMORA_BUILD_DIR=$build VELMORA_TEST_STANDIN=0 dbus-run-session -- "$root/scripts/with-test-services.sh" \
      ctest "${ctest_args[@]}" -L quickstart "$@" || status=$?
  fi
}

asan_pid=
if [ "$sanitize" != 0 ]; then
  configure "$asan_build" -DVELMORA_SANITIZE=ON
fi
if [ "$sanitize" != 1 ]; then
  configure "$plain_build"
  cmake --build "$plain_build"
  if [ "$sanitize" = both ]; then
    echo "velmora test: building the sanitizer build at the lowest priority meanwhile (log: $asan_build/build.log)" >&2
    nice -n 19 cmake --build "$asan_build" >"$asan_build/build.log" 2>&1 &
    asan_pid=$!
  fi
  run_suite "$plain_build" "$@"
fi
if [ "$sanitize" != 0 ]; then
  echo "velmora test: the suite again under AddressSanitizer and UndefinedBehaviorSanitizer" >&2
  if [ -n "$asan_pid" ]; then
    wait "$asan_pid" || { tail -n 60 "$asan_build/build.log" >&2; exit 1; }
    tail -n 1 "$asan_build/build.log"
  else
    cmake --build "$asan_build"
  fi
  run_suite "$asan_build" -LE 'benchmark|quickstart|package' "$@"
fi
exit "$status"
