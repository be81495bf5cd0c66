#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds one build folder: scripts/build.sh <dir> [cmake options...]
# With ccache installed, compiles go through it (LURAK_CCACHE=0 turns that
# off); paths are taken relative to the tree, so that several checkouts of
# the same sources share one cache.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"; shift
gen=()
if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then gen=(-G Ninja); fi
launcher=()
if [ "${LURAK_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" "${gen[@]}" "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
