#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Velmora needs; --tests adds what only
# the tests use beyond that (a real panel and a real browser for the quick-start journey).
# Idempotent: packages already present are skipped without touching apt.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ lld pkg-config clang-format git
  # libraries
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-svg-dev libqt6svg6 qcoro-qt6-dev qtkeychain-qt6-dev nlohmann-json3-dev
  libcpp-httplib-dev libpq-dev libssl-dev
  # the idle time of an X11 session (the forgotten-timer guard's fallback)
  libxss-dev
  # QML runtime modules
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-shapes qml6-module-qtquick-templates
  qml6-module-qtqml-workerscript qml6-module-qttest qml6-module-qtqml qt6-qpa-plugins
  # a Wayland session without XWayland
  qt6-wayland
  # services the program and the tests talk to
  dbus dbus-bin gnome-keyring libsecret-tools xvfb xauth postgresql-15 openssl curl
  # the browser opener the sign-in goes through
  xdg-utils
  # the end-to-end journeys: the accessibility bus and the X server's test input
  at-spi2-core xdotool
  # the Debian package: its dependencies computed, its entries, metainfo and icons checked
  dpkg-dev file desktop-file-utils appstream hicolor-icon-theme
)
if [ "${1:-}" = --tests ]; then
  # the quick-start journey: the desktop's panel as the tray (with its settings service) and a browser
  packages+=(xfce4-panel xfconf chromium qt6-websockets-dev)
  # the desktop journeys: XFCE's window manager; sway with waybar's tray, its screenshots and XWayland
  packages+=(xfwm4 sway waybar grim xwayland x11-xserver-utils)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "velmora setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
