#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test: once in a normal build (with the web
# page, whose tests drive it in a headless Chromium), once with
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh web

export QT_QPA_PLATFORM=offscreen
export SDL_AUDIODRIVER=dummy
jobs="$(nproc)"

echo "== format of the C++ lines changed since .clang-format came in"
scripts/format-check.sh
echo "== build (release, warnings as errors, the web page too)"
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DLURAK_WERROR=ON -DLURAK_WEB=ON
echo "== tests (the web page's in Chromium among them, label web)"
ctest --test-dir build --output-on-failure -j"$jobs"

# A bounded fuzzing run of every reader and of the processor (about a
# minute per target, several at once); both test runs replay the corpora.
if command -v clang++ >/dev/null; then
  echo "== fuzzing (libFuzzer, about a minute per target)"
  scripts/fuzz.sh 60
else
  echo "== fuzzing skipped: clang++ not found"
fi

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer)"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLURAK_SANITIZE=ON -DLURAK_WERROR=ON -DLURAK_WEB=OFF
echo "== tests under the sanitizers"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
ctest --test-dir build-asan --output-on-failure -j"$jobs"
