#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The speaker's pitch and the recording's length, measured from outside with
# lurak-run, the way a user records the machine's sound.
#
# For each half period H (cycles) a program at 0x0400 writes 0x8800 every H
# cycles exactly (STA, a delay loop, JMP; checked against lurak-run --steps
# --trace before anything is measured), so the note is 992,250 / (2 H) Hz.
# It runs for CYCLES cycles (--cycles; the run ends at the first slice end at
# or after it) with --audio, paced (--paced) or not (--unpaced), and the WAV
# is read back:
#  - samples, and the recording's length against the machine time of the
#    cycles run (cycles / 992,250 s): how far the stream outlasts the machine
#    or falls short of it;
#  - the pitch: the level's crossings of the middle (127.5) from the first to
#    the last, as half periods over the samples between them at 22,050 a
#    second, against the note;
#  - cycles per wall second of the run (its --stats) against 992,250.
# Run:  bench/sound/notes.sh [--unpaced] [--cycles N] BUILD [H...]
#   BUILD is a release build folder (holding bin/lurak-run) or its bin
#   folder; the default half periods are 83 108 493 1258; CYCLES defaults to
#   2,000,000 (2.016 s of machine time, about 2 s a note paced).
set -euo pipefail

MachineHz=992250
paced=--paced
cycles=2000000
while [ $# -gt 0 ]; do
  case "$1" in
    --unpaced) paced=; shift ;;
    --cycles) cycles="$2"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: $0 [--unpaced] [--cycles N] BUILD [H...]" >&2; exit 2; }
bin="$1"; shift
[ -x "$bin/bin/lurak-run" ] && bin="$bin/bin"
run="$bin/lurak-run"
[ -x "$run" ] || { echo "no lurak-run in $bin" >&2; exit 2; }
halves=("$@")
[ ${#halves[@]} -gt 0 ] || halves=(83 108 493 1258)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The program's bytes for half period H: STA $8800 (4), a delay of H - 7
# cycles, JMP $0400 (3). The delay: LDX #n with DEX/BNE (5n + 1), a BIT zp
# (3) where the rest is odd, NOPs (2) for the rest.
program() {
  local h=$1 d=$(( $1 - 7 )) n rest bytes="\\x8d\\x00\\x88"
  if [ $d -ge 6 ]; then
    n=$(( (d - 1) / 5 )); [ $n -gt 255 ] && n=255
    rest=$(( d - (5 * n + 1) ))
    if [ $(( rest % 2 )) -eq 1 ]; then
      [ $rest -lt 3 ] && { n=$(( n - 1 )); rest=$(( rest + 5 )); }
      bytes+=$(printf '\\xa2\\x%02x\\xca\\xd0\\xfd\\x24\\x00' $n); rest=$(( rest - 3 ))
    else
      bytes+=$(printf '\\xa2\\x%02x\\xca\\xd0\\xfd' $n)
    fi
  else
    rest=$d
    if [ $(( rest % 2 )) -eq 1 ]; then bytes+="\\x24\\x00"; rest=$(( rest - 3 )); fi
  fi
  while [ $rest -gt 0 ]; do bytes+="\\xea"; rest=$(( rest - 2 )); done
  bytes+="\\x4c\\x00\\x04"
  printf "$bytes" > "$work/tone$h.bin"
  # Every STA $8800 the same number of cycles after the one before.
  "$run" --load "$work/tone$h.bin@0400" --pc 0400 --steps 2000 --trace "$work/trace" >/dev/null
  local gaps
  gaps=$(grep '^0400' "$work/trace" | sed 's/.*cycles=//' | awk 'NR > 1 { print $1 - p } { p = $1 }' | sort -u)
  [ "$gaps" = "$h" ] || { echo "the program for H=$h flips every $gaps cycles" >&2; exit 1; }
}

printf '%6s %10s %9s %9s %9s %8s %9s %9s %8s %10s\n' H note_Hz samples wav_s machine_s length% pitch_Hz crossings pitch% cycles/s
for h in "${halves[@]}"; do
  program "$h"
  stats=$("$run" --load "$work/tone$h.bin@0400" --pc 0400 $paced --cycles "$cycles" --stats --audio "$work/a.wav")
  ran=$(sed -n 's/^cycles: //p' <<<"$stats")
  seconds=$(sed -n 's/^seconds: //p' <<<"$stats")
  # The data chunk's bytes: lurak-run writes a 44-byte header, the data's
  # size in its last four bytes, and a pad byte after an odd size.
  size=$(od -An -tu4 -j40 -N4 "$work/a.wav" | tr -d ' ')
  tail -c +45 "$work/a.wav" | head -c "$size" | od -An -tu1 -v | awk -v h="$h" -v hz="$MachineHz" -v ran="$ran" -v secs="$seconds" '
    { for (i = 1; i <= NF; ++i) { v = ($i > 127); if (n > 0 && v != last) { if (!first) first = n; lastx = n; ++x } last = v; ++n } }
    END {
      note = hz / (2 * h); wav = n / 22050; mach = ran / hz
      pitch = (x > 1) ? (x - 1) / 2 / ((lastx - first) / 22050) : 0
      printf "%6d %10.1f %9d %9.4f %9.4f %+8.2f %9.1f %9d %+8.2f %10.0f\n", h, note, n, wav, mach,
             (wav / mach - 1) * 100, pitch, x, (note > 0 && pitch > 0 ? (pitch / note - 1) * 100 : 0), ran / secs
    }'
done
