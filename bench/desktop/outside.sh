#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The unpaced desktop program against the headless runner, measured from
# outside, the way a user runs the real programs.
#
# The CRT image is a 32-bit counter in screen memory (0x6000..0x6003, the
# first four bytes of the picture's top row) at 45 cycles a count (checked
# against lurak-run --steps before anything is timed). On a virtual X display
# with a window manager:
#  - desktop: lurak-emulator is copied into a program folder of its own with
#    that image, the settings at uspori=0 and a BASIC image that is never
#    run; Run is clicked, F10 is pressed about FIRST and about SECOND seconds
#    later, and the two counts are read from the two capture.bmp files.
#    MHz = (count2 - count1) x 45 / (t2 - t1) / 1e6, with t the wall time
#    right after each key press went to the X server: the start-up cancels.
#    Beside it: the same from the captures' modification times (a coarse
#    file clock, a few milliseconds) and the time from the start of each
#    press (xdotool's own start included) to its capture, which shows how
#    soon the key is taken while the machine runs unpaced; the figure per
#    second of processor time of the program's main thread (from /proc at
#    each press), which the machine's load changes far less; and, where perf can count, the main thread's host cycles and host
#    instructions per emulated cycle from just after the first press to the
#    second (the emulated cycles in that window from the wall-time figure).
#    Host cycles do not depend on the clock rate or on the time others take,
#    but still on what shares the core and the caches; host instructions are
#    the work done, which no load changes.
#    Then Stop is clicked (F10 must then capture the cleared screen) and
#    Izlaz closes the window.
#  - headless: lurak-run on the same folder for the cycles the desktop ran
#    between its two presses; MHz from its own --stats (cycles over the
#    processor's run time), its count checked against its cycles; and per
#    second of the process's processor time (user + system), and its host
#    cycles and instructions per emulated cycle where perf can count.
# Each build folder gets PAIRS desktop/headless pairs; with several folders
# the pairs are interleaved (pair 1 of every folder, then pair 2, ...), so
# that a change of the machine's load falls on all of them alike. One line
# per pair (MHz, ratio, load average, then the same per processor second and
# the host cycles and instructions per emulated cycle), then each folder's
# median ratios. The ratios are headless over desktop for the host figures,
# so that each is a speed ratio: 1.0 means the desktop as fast as headless.
# lurak-run builds the processor's run loop over a bus type of its own (it
# counts the budget's moves) with the library's options: on this loop it does
# the machine's 7.99 host instructions per emulated cycle.
#
# Run:  bench/desktop/outside.sh [--pairs N] [--first S] [--second S] BUILD...
#   BUILD is a release build folder (holding bin/lurak-emulator and
#   bin/lurak-run) or its bin folder. Needs Xvfb, openbox, xdotool and xprop
#   (scripts/setup.sh installs them); perf for the host figures (optional).
#   Takes about 15 s a pair and folder.
# Example, a commit against another (two worktrees, each built with
#   scripts/build.sh build -DCMAKE_BUILD_TYPE=Release):
#   bench/desktop/outside.sh ../before/build build
set -euo pipefail

pairs=3
first=1
second=7
CyclesPerCount=45

die() {
  echo "outside.sh: $*" >&2
  exit 1
}

usage() {
  sed -n '/^# Run:/,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
  exit 2
}

builds=()
while [ $# -gt 0 ]; do
  case "$1" in
    --pairs) pairs="${2:?--pairs needs a number}"; shift 2 ;;
    --first) first="${2:?--first needs seconds}"; shift 2 ;;
    --second) second="${2:?--second needs seconds}"; shift 2 ;;
    -h | --help) usage ;;
    -*) echo "outside.sh: unknown option $1" >&2; usage ;;
    *) builds+=("$1"); shift ;;
  esac
done
[ ${#builds[@]} -gt 0 ] || usage
[[ "$pairs" =~ ^[1-9][0-9]*$ ]] || die "--pairs needs a whole number above 0, not $pairs"
awk -v a="$first" -v b="$second" 'BEGIN { exit !(a + 0 > 0 && b + 0 > a + 0) }' ||
  die "--first and --second need 0 < first < second"

for tool in Xvfb openbox xdotool xprop od awk stat timeout getconf; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (scripts/setup.sh installs it)"
done

# The bin folders, each with both programs.
bins=()
for b in "${builds[@]}"; do
  if [ -x "$b/bin/lurak-emulator" ]; then b="$b/bin"; fi
  [ -x "$b/lurak-emulator" ] || die "no lurak-emulator in $b or $b/bin"
  [ -x "$b/lurak-run" ] || die "no lurak-run beside $b/lurak-emulator"
  bins+=("$(cd "$b" && pwd)")
done

work=$(mktemp -d "${TMPDIR:-/tmp}/lurak-outside.XXXXXX")
xvfb_pid=""
wm_pid=""
emu_pid=""
perf_pid=""

stop_pid() {
  local pid="$1"
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  stop_pid "$perf_pid"
  stop_pid "$emu_pid"
  stop_pid "$wm_pid"
  stop_pid "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# --- The program folder --------------------------------------------------

# The CRT image (0xE000), 45 cycles a count, for ever:
#   E000 18        CLC                               2
#   E001 AD 00 60  LDA $6000  69 01  ADC #1  8D 00 60  STA $6000   4+2+4
#   E009 ..        the same for $6001..$6003 with ADC #0        3 x 10
#   E021 4C 00 E0  JMP $E000                                        3
# then NOP up to the vectors, which all point at E000.
write_rom() {
  local byte inc
  {
    printf '\x18'
    for byte in 0 1 2 3; do
      inc=$((byte == 0 ? 1 : 0))
      printf "\xAD\x0${byte}\x60\x69\x0${inc}\x8D\x0${byte}\x60"
    done
    printf '\x4C\x00\xE0'
    head -c $((0x1FFA - 36)) /dev/zero | tr '\0' '\352'
    printf '\x00\xE0\x00\xE0\x00\xE0'
  } >"$1"
  [ "$(stat -c %s "$1")" = 8192 ] || die "the ROM image came out wrong"
}

folder="$work/program"
mkdir -p "$folder"
write_rom "$folder/crt13.rom"
head -c 8192 /dev/zero | tr '\0' '\140' >"$folder/bas13.rom"  # RTS
# The default settings with ROM set 2 (crt13/bas13) active, unpaced.
printf '%s\r\n' '[rom]' 'aktivni=2' 'opis1=verzija 102' 'crt1=crt12.rom' 'bas1=bas12.rom' \
  'opis2=verzija 103' 'crt2=crt13.rom' 'bas2=bas13.rom' 'opis3=' 'crt3=' 'bas3=' 'opis4=' 'crt4=' \
  'bas4=' 'opis5=' 'crt5=' 'bas5=' '[ekran]' 'x2=0' 'xk=1' 'yk=1' '[emulacija]' 'uspori=0' \
  '[kazeta]' 'zvuk=1' 'turbo=0' 'datoteka=' >"$folder/LurakEmulator.ini"

# --- Numbers ---------------------------------------------------------------

# The 32-bit count in a capture: screen byte 0x6000+k is the picture's top
# row, which the BMP keeps last (offset 62 + 32 x 255 + k), its pixels in
# reverse bit order.
capture_count() {
  local bytes count=0 k=0 b r bit
  [ "$(stat -c %s "$1")" = 8254 ] || die "$1 is not a capture (size $(stat -c %s "$1"))"
  bytes=$(od -An -tu1 -j $((62 + 32 * 255)) -N4 "$1")
  for b in $bytes; do
    r=0
    for bit in 0 1 2 3 4 5 6 7; do r=$((r | (((b >> bit) & 1) << (7 - bit)))); done
    count=$((count | (r << (8 * k))))
    k=$((k + 1))
  done
  echo "$count"
}

calc() { awk "BEGIN { printf \"%.${2:-1}f\", $1 }"; }

load_now() { cut -d' ' -f1-3 /proc/loadavg; }

# The processor time (user + system) of the main thread of a process, in
# clock ticks.
Tick=$(getconf CLK_TCK)
thread_ticks() { awk '{ print $14 + $15 }' "/proc/$1/task/$1/stat"; }

# perf's figures from its report: "N cycles" and "S seconds time elapsed".
perf_value() { awk -v k="$1" '$2 == k && $1 ~ /^[0-9]+$/ { print $1 }' "$2"; }
perf_elapsed() { awk '$2 == "seconds" && $3 == "time" { print $1 }' "$1"; }
# Whether perf counts host cycles here (it needs the kernel's leave and a
# processor, or a virtual machine, that has the counters).
use_perf=""
if command -v perf >/dev/null 2>&1 &&
  LC_ALL=C perf stat -e cycles -o "$work/perf-probe" -- true >/dev/null 2>&1 &&
  [ -n "$(perf_value cycles "$work/perf-probe")" ]; then
  use_perf=yes
fi

# lurak-run's reported line "NAME: VALUE".
stat_value() { awk -v k="$1:" '$1 == k { print $2 }' <<<"$2"; }
# The counter bytes from --print-memory 6000:4 as one number.
printed_count() {
  local line b0 b1 b2 b3
  line=$(grep '^6000:' <<<"$1") || die "no memory line in: $1"
  read -r _ b0 b1 b2 b3 <<<"$line"
  echo $((0x$b0 | 0x$b1 << 8 | 0x$b2 << 16 | 0x$b3 << 24))
}

# --- The cycles a count, from the headless runner -----------------------------

# 1000 passes of the loop are 14000 instructions; the memory starts as 0xFF,
# so the count goes from 0xFFFFFFFF to 999.
check_cycles() {
  local out cycles count
  out=$("$1/lurak-run" --dir "$folder" --steps 14000 --stats --print-memory 6000:4) ||
    die "$1/lurak-run failed: $out"
  cycles=$(stat_value cycles "$out")
  count=$(printed_count "$out")
  [ "$count" = 999 ] && [ "$cycles" = $((1000 * CyclesPerCount)) ] ||
    die "the loop is not $CyclesPerCount cycles a count ($1/lurak-run: count $count after $cycles cycles)"
}

# --- The virtual display ---------------------------------------------------

start_display() {
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local n=""
  for _ in $(seq 200); do
    n=$(head -n1 "$work/display" 2>/dev/null || true)
    [ -n "$n" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || die "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.05
  done
  [ -n "$n" ] || die "Xvfb gave no display number"
  export DISPLAY=":$n"
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.05
  done
  die "openbox did not start: $(cat "$work/openbox.log")"
}

# --- One desktop run ---------------------------------------------------------

# Sets D_MHZ, D_MTIME_MHZ, D_LATENCY (from each press to its capture's
# time), D_CPU_MHZ, D_CYCLES, and D_HOST and D_INSTR (host cycles and
# instructions per emulated cycle, or n/a).
desktop_run() {
  local bin="$1" dir="$work/desktop" wid t_run s1 s2 t1 t2 m1 m2 c1 c2 c3 p1 p2
  rm -rf "$dir"
  cp -r "$folder" "$dir"
  cp "$bin/lurak-emulator" "$dir/"
  # The executable's folder holds the settings: a portable program folder.
  (cd "$dir" && exec env -u QT_QPA_PLATFORM SDL_AUDIODRIVER=dummy ./lurak-emulator) >"$dir/out.log" 2>&1 &
  emu_pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$emu_pid" --name '^Lurak emulator' 2>/dev/null |
    head -n1) || true
  [ -n "$wid" ] || die "the window of $bin/lurak-emulator did not show: $(cat "$dir/out.log")"
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
  # Run: the first toolbar button (x 4..26, y 4..27 in the window).
  xdotool mousemove --window "$wid" 15 15 click 1
  t_run=$EPOCHREALTIME

  # Waits until SECONDS after the run and presses; prints the time the
  # press was started, the time it had gone to the server and the main
  # thread's ticks then.
  press_f10() {
    local at="$1" t0 t p
    sleep "$(calc "$t_run + $at - ${EPOCHREALTIME}" 3 | sed 's/^-.*/0/')"
    t0=$EPOCHREALTIME
    xdotool keydown --delay 0 F10
    t=$EPOCHREALTIME
    p=$(thread_ticks "$emu_pid")
    xdotool keyup --delay 0 F10
    echo "$t0 $t $p"
  }
  wait_capture() {  # waits for capture.bmp, moves it to $1
    local _
    for _ in $(seq 200); do
      if [ -f "$dir/capture.bmp" ]; then
        mv "$dir/capture.bmp" "$1"
        return 0
      fi
      sleep 0.05
    done
    die "F10 wrote no capture.bmp within 10 s ($2): $(cat "$dir/out.log")"
  }

  read -r s1 t1 p1 <<<"$(press_f10 "$first")"
  if [ -n "$use_perf" ]; then
    LC_ALL=C perf stat -e cycles,instructions -t "$emu_pid" -o "$dir/perf.txt" >/dev/null 2>&1 &
    perf_pid=$!
  fi
  wait_capture "$dir/capture1.bmp" "first press, machine running"
  read -r s2 t2 p2 <<<"$(press_f10 "$second")"
  if [ -n "$perf_pid" ]; then
    kill -INT "$perf_pid" 2>/dev/null || true
    wait "$perf_pid" 2>/dev/null || true
    perf_pid=""
  fi
  wait_capture "$dir/capture2.bmp" "second press, machine running"
  m1=$(stat -c %.6Y "$dir/capture1.bmp")
  m2=$(stat -c %.6Y "$dir/capture2.bmp")
  c1=$(capture_count "$dir/capture1.bmp")
  c2=$(capture_count "$dir/capture2.bmp")
  if [ "$c1" = "$c2" ]; then
    die "the count did not move between the presses ($c1): the machine did not run (Run not taken?)"
  fi

  # Stop: the same place. A stopped machine's screen is cleared, which the
  # next capture shows.
  xdotool mousemove --window "$wid" 15 15 click 1
  local stopped=""
  for _ in $(seq 20); do
    sleep 0.25
    xdotool key F10
    wait_capture "$dir/capture3.bmp" "after Stop"
    c3=$(capture_count "$dir/capture3.bmp")
    if [ "$c3" = 0 ]; then stopped=yes; break; fi
  done
  [ -n "$stopped" ] || die "Stop did not take effect within 5 s (the capture still counts: $c3)"
  # Izlaz: the button at the toolbar's right edge.
  xdotool mousemove --window "$wid" 260 15 click 1
  for _ in $(seq 100); do
    kill -0 "$emu_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$emu_pid" 2>/dev/null; then
    echo "outside.sh: warning: Izlaz did not close the window within 10 s; ending it" >&2
  fi
  stop_pid "$emu_pid"
  emu_pid=""
perf_pid=""

  local counts=$(((c2 - c1) & 0xFFFFFFFF))
  D_CYCLES=$((counts * CyclesPerCount))
  D_MHZ=$(calc "$D_CYCLES / ($t2 - $t1) / 1e6")
  D_MTIME_MHZ=$(calc "$D_CYCLES / ($m2 - $m1) / 1e6")
  D_LATENCY="$(calc "($m1 - $s1) * 1000" 0) ms, $(calc "($m2 - $s2) * 1000" 0) ms"
  D_CPU_MHZ=$(calc "$D_CYCLES / (($p2 - $p1) / $Tick) / 1e6")
  D_HOST=n/a
  D_INSTR=n/a
  if [ -n "$use_perf" ]; then
    local host instr elapsed
    host=$(perf_value cycles "$dir/perf.txt")
    instr=$(perf_value instructions "$dir/perf.txt")
    elapsed=$(perf_elapsed "$dir/perf.txt")
    if [ -n "$host" ] && [ -n "$instr" ] && [ -n "$elapsed" ]; then
      D_HOST=$(calc "$host / ($D_MHZ * 1e6 * $elapsed)" 3)
      D_INSTR=$(calc "$instr / ($D_MHZ * 1e6 * $elapsed)" 3)
    fi
  fi
}

# --- One headless run ------------------------------------------------------

# Runs `cycles` cycles; sets H_MHZ, H_CPU_MHZ, H_HOST and H_INSTR.
headless_run() {
  local bin="$1" cycles="$2" out count done user sys TIMEFORMAT='%3U %3S' counting=()
  [ -z "$use_perf" ] || counting=(env LC_ALL=C perf stat -e cycles,instructions -o "$work/headless.perf" --)
  { time "${counting[@]}" "$bin/lurak-run" --dir "$folder" --cycles "$cycles" --stats --print-memory 6000:4 \
    >"$work/headless.out" 2>&1; } 2>"$work/headless.time" ||
    die "$bin/lurak-run failed: $(cat "$work/headless.out")"
  out=$(cat "$work/headless.out")
  read -r user sys <"$work/headless.time"
  done=$(stat_value cycles "$out")
  count=$(printed_count "$out")
  # From 0xFFFFFFFF: count + 1 passes that have stored their low byte, the
  # last one within a pass of the end.
  local passes=$(((count + 1) & 0xFFFFFFFF))
  local off=$((done - passes * CyclesPerCount))
  [ "$off" -ge -"$CyclesPerCount" ] && [ "$off" -le "$CyclesPerCount" ] ||
    die "lurak-run counted $passes passes in $done cycles, not $CyclesPerCount cycles a count"
  H_MHZ=$(stat_value MHz "$out")
  H_CPU_MHZ=$(calc "$done / ($user + $sys) / 1e6")
  H_HOST=n/a
  H_INSTR=n/a
  if [ -n "$use_perf" ]; then
    local host instr
    host=$(perf_value cycles "$work/headless.perf")
    instr=$(perf_value instructions "$work/headless.perf")
    if [ -n "$host" ] && [ -n "$instr" ]; then
      H_HOST=$(calc "$host / $done" 3)
      H_INSTR=$(calc "$instr / $done" 3)
    fi
  fi
}

# --- The runs ----------------------------------------------------------------

for bin in "${bins[@]}"; do check_cycles "$bin"; done
echo "loop: $CyclesPerCount cycles a count (lurak-run --steps 14000: 1000 counts in 45000 cycles)"
start_display
echo "display $DISPLAY, presses at ${first} s and ${second} s after Run, $pairs pairs a build"
echo "load at start: $(load_now), $(nproc) processors"

declare -A ratios cpu_ratios host_ratios instr_ratios
for pair in $(seq "$pairs"); do
  for i in "${!bins[@]}"; do
    bin="${bins[$i]}"
    load0=$(load_now)
    desktop_run "$bin"
    headless_run "$bin" "$D_CYCLES"
    ratio=$(calc "$D_MHZ / $H_MHZ" 3)
    cpu_ratio=$(calc "$D_CPU_MHZ / $H_CPU_MHZ" 3)
    ratios[$i]="${ratios[$i]:-} $ratio"
    cpu_ratios[$i]="${cpu_ratios[$i]:-} $cpu_ratio"
    printf '%s pair %d: desktop %s MHz (by capture times %s; F10 to capture %s), headless %s MHz, ratio %s, load %s;' \
      "${builds[$i]}" "$pair" "$D_MHZ" "$D_MTIME_MHZ" "$D_LATENCY" "$H_MHZ" "$ratio" "$load0"
    printf ' per processor second: desktop %s, headless %s, ratio %s' "$D_CPU_MHZ" "$H_CPU_MHZ" "$cpu_ratio"
    if [ "$D_HOST" != n/a ] && [ "$H_HOST" != n/a ]; then
      host_ratio=$(calc "$H_HOST / $D_HOST" 3)
      host_ratios[$i]="${host_ratios[$i]:-} $host_ratio"
      instr_ratio=$(calc "$H_INSTR / $D_INSTR" 3)
      instr_ratios[$i]="${instr_ratios[$i]:-} $instr_ratio"
      printf '; host cycles per emulated cycle: desktop %s, headless %s, ratio %s' "$D_HOST" "$H_HOST" "$host_ratio"
      printf '; host instructions per emulated cycle: desktop %s, headless %s, ratio %s' \
        "$D_INSTR" "$H_INSTR" "$instr_ratio"
    fi
    echo
  done
done

median() {
  tr ' ' '\n' <<<"$1" | grep . | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
for i in "${!bins[@]}"; do
  line="${builds[$i]}: median ratio $(median "${ratios[$i]}") (ratios:${ratios[$i]});"
  line+=" per processor second $(median "${cpu_ratios[$i]}") (ratios:${cpu_ratios[$i]})"
  [ -z "${host_ratios[$i]:-}" ] || line+="; by host cycles $(median "${host_ratios[$i]}") (ratios:${host_ratios[$i]})"
  [ -z "${instr_ratios[$i]:-}" ] ||
    line+="; by host instructions $(median "${instr_ratios[$i]}") (ratios:${instr_ratios[$i]})"
  echo "$line"
done
echo "load at end: $(load_now)"
