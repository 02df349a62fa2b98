#!/usr/bin/env bash
# Sets up this machine, builds Velmora, brings up the local stand-in of the backend with its demo data and
# starts the program on your desktop.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"

# Not the tests' folder: the two build types would rebuild each other's objects every time.
build=${VELMORA_BUILD_DIR:-$root/build-run}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

if [ -x "$root/devstack/devstack" ]; then
  "$root/devstack/devstack" up
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
velmora: no desktop display found (neither DISPLAY nor WAYLAND_DISPLAY is set).
Velmora lives in the desktop's tray: run this command from a desktop session with a tray (see "Desktop
notes" in README.md). The stand-in keeps running with its demo data (devstack/devstack down stops it).
To see the program without a desktop, run it under a virtual X display through the end-to-end journeys,
which also play the tray and the browser and save a screenshot of every step:
  scripts/test.sh -L e2e        # screenshots: build/tests/e2e/screens/<journey>/
MSG
  exit 1
fi
exec "$build/src/velmora"
