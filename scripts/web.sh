#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the web page and serves it on this computer only:
#   scripts/web.sh [--build] [--port N]
# With --build it only builds, and prints the page's folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
port=8000
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build_only=1 ;;
    --port) port="${2:?--port needs a number}"; shift ;;
    -h|--help) sed -n '3,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
case "$port" in ''|*[!0-9]*) echo "web.sh: --port needs a number" >&2; exit 2 ;; esac

scripts/setup.sh web
gen=()
if [ ! -f build/CMakeCache.txt ] && command -v ninja >/dev/null; then gen=(-G Ninja -DCMAKE_BUILD_TYPE=Release); fi
cmake -S . -B build "${gen[@]}" -DLURAK_WEB=ON >/dev/null
cmake --build build -j"$(nproc)" --target lurak_web >&2
page="$PWD/build/web/page"
if [ "$build_only" = 1 ]; then
  echo "$page"
  exit 0
fi
echo "The emulator in your browser: http://127.0.0.1:$port/ (Ctrl+C ends it)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$page"
