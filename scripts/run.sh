#!/usr/bin/env bash
# Sets up this machine, builds Velmora and the local stand-in of the backend, brings the stand-in up with its
# demo data and starts the program on your desktop. Run again while that Velmora runs, it says so and leaves
# it be.
#   VELMORA_BUILD_DIR        build folder (default: build-run)
#   VELMORA_STANDIN_PG_PORT  the stand-in's PostgreSQL port (default: 54322)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"

# The one local port the program signs in against.
port=54321
pg_port=${VELMORA_STANDIN_PG_PORT:-54322}
[[ $pg_port =~ ^[1-9][0-9]{0,4}$ ]] || { echo "velmora: not a port number: $pg_port" >&2; exit 2; }
# Not the tests' folder: the two build types would rebuild each other's objects every time.
build=${VELMORA_BUILD_DIR:-$root/build-run}
# Only what runs here, not the tests.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_TESTS=OFF \
  -DVELMORA_PROJECT_URL="http://127.0.0.1:$port" >/dev/null
cmake --build "$build" --target velmora velmora-standin
build=$(cd "$build" && pwd -P)
velmora=$build/src/velmora

VELMORA_BUILD_DIR=$build "$root/devstack/devstack" up --port "$port" --pg-port "$pg_port"

# A Velmora of this build that already runs (a rebuild leaves it running the replaced file).
running_pid() {
  local entry name
  for entry in /proc/[0-9]*; do
    read -r name 2>/dev/null <"$entry/comm" || continue
    [ "$name" = velmora ] || continue
    case "$(readlink "$entry/exe" 2>/dev/null)" in
      "$velmora" | "$velmora (deleted)")
        echo "${entry#/proc/}"
        return 0
        ;;
    esac
  done
  return 1
}
if pid=$(running_pid); then
  echo "velmora: Velmora from this checkout already runs (pid $pid): its icon is in your desktop's tray; the stand-in is up."
  exit 0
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
echo "velmora: Velmora is now in your desktop's tray: click its icon (GNOME: double-click), then \"Sign in with Google\" and pick Dana Demo (demo@corvanta.test) in the browser."
exec "$velmora"
