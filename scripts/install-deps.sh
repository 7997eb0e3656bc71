#!/usr/bin/env bash
# Installs the Debian (bookworm) packages needed to build, run and test the program.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  qt6-webengine-dev qt6-webengine-dev-tools qt6-translations-l10n qt6-l10n-tools
  libqt6sql6-sqlite libicu-dev
  libxlsxwriter-dev
  python3-openpyxl
  xvfb xauth x11-utils imagemagick
  fonts-noto-cjk
  dpkg-dev file
  clang libclang-rt-14-dev clang-format
  libbenchmark-dev curl time
)

# Only what is missing is installed: with everything in place this needs neither the network
# nor root.
missing=()
for package in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi
echo "install-deps: installing ${missing[*]}" >&2

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
