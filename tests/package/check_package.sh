#!/usr/bin/env bash
# Builds the Debian package from a build folder, installs it as a user would (apt-get install ./velmora_*.deb),
# checks what it installed, starts the installed program under the test panel, and removes the package.
#   check_package.sh <build folder> <test_installed_program>
# Needs root, or sudo without a password: skipped (status 77) without them, but never when CI=true.
set -euo pipefail
build=$(cd "$1" && pwd)
checker=$2

skip() {
  if [ "${CI:-}" = true ]; then
    echo "package check: $1 (not skipped in CI)" >&2
    exit 1
  fi
  echo "package check SKIPPED: $1"
  exit 77
}

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || skip "installing a package needs root or sudo without a password"
  as_root=(sudo -n)
fi
if dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q "install ok installed"; then
  skip "a velmora package is installed on this machine already; it is left alone"
fi

work=$(mktemp -d /tmp/velmora-package-XXXXXX)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then
    "${as_root[@]}" apt-get purge -y -qq -o DPkg::Lock::Timeout=300 velmora >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "package check FAILED: $*" >&2
  exit 1
}

echo "== cpack -G DEB"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work"/velmora_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no velmora_*.deb"
deb=${debs[0]}
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6quick6 libqt6dbus6 libqt6keychain1 qml6-module-qtquick-controls qml6-module-qtquick-shapes; do
  grep -q "\b$needed\b" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
if grep -Eq -- '-dev\b' <<<"$depends"; then fail "Depends names a development package: $depends"; fi

# Everything it needs at run time is on this machine already (the build needs it too): installing must add
# the package itself and nothing else.
echo "== apt-get install $(basename "$deb")"
plan=$("${as_root[@]}" apt-get install -s -o DPkg::Lock::Timeout=300 "$deb" 2>&1) || { echo "$plan" >&2; fail "apt-get cannot install it"; }
extra=$(grep '^Inst ' <<<"$plan" | awk '{print $2}' | grep -vx velmora || true)
[ -z "$extra" ] || fail "installing would also pull: $extra"
installed=1
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install"; }
files=$(dpkg -L velmora)
echo "$files"

echo "== installed files"
for path in /usr/bin/velmora \
            /usr/share/applications/com.corvanta.velmora.desktop \
            /etc/xdg/autostart/com.corvanta.velmora.desktop \
            /usr/share/metainfo/com.corvanta.velmora.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/com.corvanta.velmora.svg \
            /usr/share/icons/hicolor/symbolic/apps/com.corvanta.velmora-symbolic.svg \
            /usr/share/icons/hicolor/symbolic/apps/com.corvanta.velmora-running-symbolic.svg \
            /usr/share/icons/hicolor/48x48/apps/com.corvanta.velmora.png; do
  [ -f "$path" ] || fail "$path is not installed"
done
desktop-file-validate /usr/share/applications/com.corvanta.velmora.desktop || fail "desktop entry"
desktop-file-validate /etc/xdg/autostart/com.corvanta.velmora.desktop || fail "autostart entry"
appstreamcli validate --no-net /usr/share/metainfo/com.corvanta.velmora.metainfo.xml || fail "metainfo"
/usr/bin/velmora --help | grep -q -- '--toggle' || fail "velmora --help"

echo "== the installed program"
"$checker" || fail "the installed program"

# Removed, only the start-up entry stays (the administrator's file), and desktops pass over it; purged,
# nothing stays.
autostart=/etc/xdg/autostart/com.corvanta.velmora.desktop
files_left() {
  local left=""
  while IFS= read -r path; do
    [ -f "$path" ] && left+="$path "
  done <<<"$files"
  echo "$left"
}
echo "== apt-get remove velmora"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=300 velmora >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get remove"; }
left=$(files_left)
[ "$left" = "$autostart " ] || fail "after removal, left: ${left:-nothing} (expected only $autostart)"
grep -qx 'TryExec=velmora' "$autostart" || fail "the start-up entry left behind would start a missing program"
echo "== apt-get purge velmora"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=300 velmora >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get purge"; }
left=$(files_left)
[ -z "$left" ] || fail "files left after purge: $left"
installed=0
if dpkg-query -W -f='${db:Status-Abbrev}' velmora 2>/dev/null | grep -q '^[ir]'; then
  fail "dpkg still lists velmora"
fi
echo "package check passed"
