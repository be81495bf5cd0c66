#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the project needs, if any are missing.
# Quick and silent when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  cc65
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev libgl-dev qt6-translations-l10n libglib2.0-dev
  libsdl2-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool imagemagick openbox xclip x11-utils
  fonts-dejavu-core fonts-dejavu-extra
  desktop-file-utils appstream shared-mime-info dpkg-dev librsvg2-bin debootstrap fakeroot
  lintian libfile-mimeinfo-perl libglib2.0-bin
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing missing packages: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "setup: not running as root. Run this first, then try again:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
