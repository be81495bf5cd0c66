#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the project needs, if any are missing.
# Quick and silent when everything is already there.
#   scripts/setup.sh       what the desktop program and its tests need
#   scripts/setup.sh web   also the web page's toolchain (emscripten), the
#                          browser its tests drive (Chromium) and their npm
#                          packages, as pinned in tests/web/package-lock.json
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  cc65
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev libgl-dev qt6-translations-l10n libglib2.0-dev
  libsdl2-dev
  libpng-dev
  clang libclang-rt-14-dev clang-format
  xvfb xauth xdotool imagemagick openbox xclip x11-utils
  fonts-dejavu-core fonts-dejavu-extra
  desktop-file-utils appstream shared-mime-info dpkg-dev librsvg2-bin debootstrap fakeroot
  lintian libfile-mimeinfo-perl libglib2.0-bin
)

web=0
case "${1:-}" in
  '') ;;
  web) web=1 ;;
  *) echo "setup: unknown argument $1 (nothing, or web)" >&2; exit 2 ;;
esac
if [ "$web" = 1 ]; then
  # emscripten brings Debian's node and its acorn; a node of another origin
  # may come without npm, which Debian then supplies.
  PACKAGES+=(emscripten node-acorn chromium python3)
  command -v npm >/dev/null || PACKAGES+=(npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing missing packages: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: not running as root. Run this first, then try again:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser tests' npm packages, exactly as locked, again whenever the
# lock changes; no package runs an install script.
if [ "$web" = 1 ]; then
  lock=tests/web/package-lock.json
  installed=tests/web/node_modules/.package-lock.json
  if [ ! -f "$installed" ] || [ "$lock" -nt "$installed" ]; then
    echo "setup: installing the browser tests' npm packages (tests/web)"
    (cd tests/web && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  fi
fi
