#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and starts the emulator.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
exec build/bin/lurak-emulator "$@"
