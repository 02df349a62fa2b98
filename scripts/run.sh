#!/usr/bin/env bash
# Sets up this machine, builds Velmora, brings up the local stand-in of the backend with its demo data and
# starts the program on your desktop.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"

build=${VELMORA_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

if [ -x "$root/devstack/devstack" ]; then
  "$root/devstack/devstack" up
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
velmora: no desktop display found (neither DISPLAY nor WAYLAND_DISPLAY is set).
Run this command from a desktop session, or start a virtual one first, for example:
  Xvfb :99 -screen 0 1280x800x24 & DISPLAY=:99 dbus-run-session -- scripts/run.sh
MSG
  exit 1
fi
exec "$build/src/velmora"
