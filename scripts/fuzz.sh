#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs every target for the
# given time, several at once:
#
#   scripts/fuzz.sh [seconds-per-target] [target...]     (default 60 s, all)
#   scripts/fuzz.sh --coverage                             line coverage of the corpora
#
# Each target grows its own corpus in build-fuzz/fuzz-corpus/<target>,
# seeded from fuzz/corpus/<target>; findings land in
# build-fuzz/fuzz-findings/<target>/ and make the script fail. Copy a
# finding into fuzz/corpus/<target>/ once it is fixed, so that every test
# run replays it. Logs are in build-fuzz/fuzz-logs/.
set -euo pipefail
cd "$(dirname "$0")/.."

all=(cpu ini settings romset tapefile tapeplayer snapshot taptool basictext symbols)
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found (the setup script installs it)" >&2
  exit 1
fi

if [ "${1:-}" = "--coverage" ]; then
  # The seed corpora and whatever the fuzzers grew, replayed by a build with
  # source coverage; the report covers the library and the tape tool.
  cov=build-fuzz-cov
  gen=()
  if [ ! -f "$cov/CMakeCache.txt" ] && command -v ninja >/dev/null; then gen=(-G Ninja); fi
  CC=clang CXX=clang++ cmake -S . -B "$cov" "${gen[@]}" -DCMAKE_BUILD_TYPE=Debug -DLURAK_UI=OFF \
    -DLURAK_BENCH=OFF -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
    -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
  cmake --build "$cov" --target fuzz-all -j"$(nproc)" >/dev/null
  rm -rf "$cov/profiles"
  mkdir -p "$cov/profiles"
  objects=()
  for t in "${all[@]}"; do
    [ -x "$cov/fuzz/fuzz-replay-$t" ] || continue
    folders=("fuzz/corpus/$t")
    if [ -d "build-fuzz/fuzz-corpus/$t" ]; then folders+=("build-fuzz/fuzz-corpus/$t"); fi
    LLVM_PROFILE_FILE="$cov/profiles/$t.profraw" "$cov/fuzz/fuzz-replay-$t" "${folders[@]}" 2>/dev/null
    objects+=(-object "$cov/fuzz/fuzz-replay-$t")
  done
  llvm-profdata merge -sparse "$cov"/profiles/*.profraw -o "$cov/profiles/all.profdata"
  llvm-cov report "${objects[@]:1}" -instr-profile="$cov/profiles/all.profdata" \
    cpu machine media debug/Symbols.cpp tools/lurak-tap/TapeRecording.cpp tools/lurak-tap/BasicProgram.cpp
  exit 0
fi

seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=("${all[@]}"); fi

dir=build-fuzz
gen=()
if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then gen=(-G Ninja); fi
CC=clang CXX=clang++ cmake -S . -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLURAK_FUZZ=ON -DLURAK_UI=OFF -DLURAK_BENCH=OFF >/dev/null
cmake --build "$dir" --target fuzz-all -j"$(nproc)"

# Inputs as large as a whole memory image, snapshot or pair of ROM images.
max_len() {
  case "$1" in
    cpu) echo 65600 ;;
    snapshot) echo 33000 ;;
    romset) echo 16500 ;;
    *) echo 4096 ;;
  esac
}

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$dir/fuzz-logs"

run_one() {
  local t="$1"
  local bin="$dir/fuzz/fuzz-$t"
  # Absolute paths: a target may move the working folder while it runs.
  local corpus="$PWD/$dir/fuzz-corpus/$t" findings="$PWD/$dir/fuzz-findings/$t"
  mkdir -p "$corpus" "$findings"
  local extra=()
  if [ -f "fuzz/dict/$t.dict" ]; then extra+=(-dict="$PWD/fuzz/dict/$t.dict"); fi
  # The engine's own stdin is never read; the targets must not block on it.
  "$bin" "$corpus" "$PWD/fuzz/corpus/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
    -max_len="$(max_len "$t")" -print_final_stats=1 -artifact_prefix="$findings/" "${extra[@]}" \
    </dev/null >"$dir/fuzz-logs/$t.log" 2>&1
}

jobs="$(nproc)"
running=0
declare -A pids
for t in "${targets[@]}"; do
  if [ ! -x "$dir/fuzz/fuzz-$t" ]; then
    echo "fuzz: no target $t (not built yet?)"
    continue
  fi
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "fuzz: $t for ${seconds}s"
  run_one "$t" &
  pids[$t]=$!
  running=$((running + 1))
done

failed=0
failures=()
printf '\n%-11s %12s %8s %8s %8s  %s\n' target executions cov ft corpus result
for t in "${!pids[@]}"; do
  status=0
  wait "${pids[$t]}" || status=$?
  log="$dir/fuzz-logs/$t.log"
  # A target that fails on its seeds has no progress lines.
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}' || true)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  result=ok
  if [ "$status" -ne 0 ] || grep -qE '^(==[0-9]+==ERROR|SUMMARY:|.*invariant broken)' "$log"; then
    result="FINDING (see $log and $dir/fuzz-findings/$t/)"
    failed=1
  fi
  printf '%-11s %12s %8s %8s %8s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
  if [ "$result" != ok ]; then failures+=("$t"); fi
done

# What each finding was, and the input itself, where a run's output is all
# that is kept of it (a CI log): enough to write the fixture from.
for t in "${failures[@]}"; do
  log="$dir/fuzz-logs/$t.log"
  echo
  echo "== finding of $t: its log from the report on"
  first=$(grep -nE -m1 '(==[0-9]+==ERROR|invariant broken|terminate called|deadly signal|^SUMMARY:)' "$log" |
    cut -d: -f1 || true)
  from=$(( ${first:-1} > 3 ? first - 3 : 1 ))
  sed -n "${from},$((from + 59))p" "$log"
  for f in "$dir/fuzz-findings/$t"/*; do
    [ -f "$f" ] || continue
    echo "-- $f ($(stat -c %s "$f") bytes), base64 of its first 3000:"
    head -c 3000 "$f" | base64 -w 100
  done
done
exit "$failed"
