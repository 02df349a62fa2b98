#!/usr/bin/env bash
# Runs a command inside a private session (started by dbus-run-session) with a fresh, unlocked Secret
# Service and, when it is built (and VELMORA_TEST_STANDIN is not 0), the local stand-in of the backend;
# stops them afterwards.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

scratch=$(mktemp -d /tmp/velmora-test-XXXXXX)
cleanup() {
  [ -n "${standin_started:-}" ] && "$root/devstack/devstack" down --data "$scratch/devstack" >/dev/null 2>&1 || true
  [ -n "${keyring_pid:-}" ] && kill "$keyring_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A keyring of our own: a temporary HOME, and a non-empty password creates the login collection.
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Services the bus starts on demand (the accessibility bus among them) live in the same scratch space.
dbus-update-activation-environment HOME XDG_RUNTIME_DIR 2>/dev/null || true
eval "$(printf 'velmora-test' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
keyring_pid=${GNOME_KEYRING_PID:-}

# VELMORA_TEST_STANDIN=0 leaves it out, for tests that bring up their own on its fixed port.
if [ -x "$root/devstack/devstack" ] && [ "${VELMORA_TEST_STANDIN:-1}" != 0 ]; then
  "$root/devstack/devstack" up --test --data "$scratch/devstack" >&2
  standin_started=1
  eval "$("$root/devstack/devstack" env --data "$scratch/devstack")"
fi

"$@"
