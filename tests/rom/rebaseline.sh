#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Re-makes the stored pictures of the free ROM's tests (tests/rom/baselines)
# after a deliberate change to the ROM or the demonstration program:
#   tests/rom/rebaseline.sh [build folder, default build]
# Look at the new pictures before committing them.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir="${1:-build}"
cmake --build "$dir" --target rom_tests lurak-run lurak-tap lurak_rom lurak_demo_tape
LURAK_REBASELINE=1 "$dir/bin/rom_tests" --gtest_filter='*MatchesBaseline*:*Draws*'
git status --short tests/rom/baselines
