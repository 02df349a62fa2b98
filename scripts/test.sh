#!/usr/bin/env bash
# Sets up this machine, builds Velmora and runs every test (ctest) with the services the tests need:
# a private D-Bus session bus, an unlocked Secret Service and the local stand-in over PostgreSQL.
# The suite runs in the plain build (folder build) and, on request, again in one with AddressSanitizer and
# UndefinedBehaviorSanitizer (folder build-asan), which leaves out what measures or packages rather than
# checks (the benchmarks, the package and the quick-start journey, which builds a fresh clone of its own).
#   VELMORA_SANITIZE=both  both builds;  VELMORA_SANITIZE=1  only the sanitizer build (default: plain only)
#   VELMORA_BUILD_DIR   build folder of the plain build (default: build)
#   extra arguments are passed to ctest (for example -R test_store)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" --tests
"$root/scripts/check-format.sh"

sanitize=${VELMORA_SANITIZE:-0}
status=0

# build_and_test <folder> <cmake options...> -- <ctest options...>
build_and_test() {
  local build=$1 cmake_args=() ctest_extra=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do cmake_args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  ctest_extra=("$@")
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${cmake_args[@]}" >/dev/null
  cmake --build "$build"
  # The stand-in the tests talk to comes from the same build (devstack/devstack reads this).
  VELMORA_BUILD_DIR=$(cd "$build" && pwd)
  export VELMORA_BUILD_DIR
  local ctest_args=(--test-dir "$build" --output-on-failure -j2 --no-tests=ignore)
  # The quick-start journey brings up a stand-in of its own on the fixed port that the program signs in
  # against, where the tests' stand-in runs: it comes after the others, without theirs.
  dbus-run-session -- "$root/scripts/with-test-services.sh" \
    ctest "${ctest_args[@]}" -E '^quickstart$' "${ctest_extra[@]}" || status=$?
  if [ "$build" = "$plain_build" ]; then
    VELMORA_TEST_STANDIN=0 dbus-run-session -- "$root/scripts/with-test-services.sh" \
      ctest "${ctest_args[@]}" -L quickstart "${ctest_extra[@]}" || status=$?
  fi
}

plain_build=${VELMORA_BUILD_DIR:-$root/build}
if [ "$sanitize" != 1 ]; then
  build_and_test "$plain_build" -- "$@"
fi
if [ "$sanitize" != 0 ]; then
  echo "velmora test: the suite again under AddressSanitizer and UndefinedBehaviorSanitizer" >&2
  build_and_test "$root/build-asan" -DVELMORA_SANITIZE=ON -- -LE 'benchmark|quickstart|package' "$@"
fi
exit "$status"
