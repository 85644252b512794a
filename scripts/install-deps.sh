#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# Idempotent and silent when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev libqt6sql6-sqlite qt6-svg-dev libqt6svg6
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libqrencode-dev libtomlplusplus-dev zbar-tools
  fonts-inter fonts-dejavu-core
  dbus git procps lsof python3
  xvfb openbox trayer xdotool x11-utils imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
