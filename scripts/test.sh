#!/usr/bin/env bash
# Sets up this machine, builds Velmora and runs every test (ctest) with the services the tests need:
# a private D-Bus session bus, an unlocked Secret Service and the local stand-in over PostgreSQL.
#   VELMORA_BUILD_DIR   build folder (default: build)
#   VELMORA_SANITIZE=1  build with AddressSanitizer and UndefinedBehaviorSanitizer (default folder build-asan)
#   extra arguments are passed to ctest (for example -R test_store)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" --tests
"$root/scripts/check-format.sh"

cmake_args=(-G Ninja -DCMAKE_BUILD_TYPE=Debug)
default_build="$root/build"
if [ "${VELMORA_SANITIZE:-0}" = 1 ]; then
  cmake_args+=(-DVELMORA_SANITIZE=ON)
  default_build="$root/build-asan"
fi
build=${VELMORA_BUILD_DIR:-$default_build}
cmake -S "$root" -B "$build" "${cmake_args[@]}" >/dev/null
cmake --build "$build"
# The stand-in the tests talk to comes from the same build (devstack/devstack reads this).
VELMORA_BUILD_DIR=$(cd "$build" && pwd)
export VELMORA_BUILD_DIR

ctest_args=(--test-dir "$build" --output-on-failure -j2)
# The quick-start journey brings up a stand-in of its own on the fixed port that the program signs in
# against, where the tests' stand-in runs: it comes after the others, without theirs.
status=0
dbus-run-session -- "$root/scripts/with-test-services.sh" \
  ctest "${ctest_args[@]}" --no-tests=ignore -E '^quickstart$' "$@" || status=$?
VELMORA_TEST_STANDIN=0 dbus-run-session -- "$root/scripts/with-test-services.sh" \
  ctest "${ctest_args[@]}" --no-tests=ignore -L quickstart "$@" || status=$?
exit "$status"
