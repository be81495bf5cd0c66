#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds lurak-soak with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs it on the free ROM for a billion emulated cycles (or as many as
# given), with random keys, commands, snapshots, tapes, resets and restarts.
# Not part of the test run: it takes minutes.
#
#   scripts/soak.sh [cycles] [seed]
set -euo pipefail
cd "$(dirname "$0")/.."
cycles="${1:-1000000000}"
seed="${2:-$(date +%s)}"
dir=build-rob-asan

gen=()
if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then gen=(-G Ninja); fi
cmake -S . -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLURAK_SANITIZE=ON \
  -DLURAK_UI=OFF -DLURAK_BENCH=OFF >/dev/null
cmake --build "$dir" --target lurak-soak -j"$(nproc)"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
echo "soak: $cycles cycles, seed $seed"
"$dir/bin/lurak-soak" --dir "$dir/bin" --cycles "$cycles" --seed "$seed"
