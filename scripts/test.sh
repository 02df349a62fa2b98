#!/usr/bin/env bash
# Sets up this machine, builds Velmora and runs every test (ctest) with the services the tests need:
# a private D-Bus session bus, an unlocked Secret Service and the local stand-in over PostgreSQL.
#   VELMORA_BUILD_DIR   build folder (default: build)
#   VELMORA_SANITIZE=1  build with AddressSanitizer and UndefinedBehaviorSanitizer (default folder build-asan)
#   extra arguments are passed to ctest (for example -R test_store)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" --tests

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

exec dbus-run-session -- "$root/scripts/with-test-services.sh" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j2 "$@"
