#!/bin/sh
# SPDX-License-Identifier: MIT
# The desktop program's main window carries the window class its desktop
# entry names (StartupWMClass), so that docks and task bars tie the window
# to its launcher. Run under under-xvfb.sh: x11-wmclass.sh PROGRAM ENTRY.
set -eu
program=$1
entry=$2
want=$(sed -n 's/^StartupWMClass=//p' "$entry")
if [ -z "$want" ]; then
  echo "no StartupWMClass in $entry"
  exit 1
fi
# A program folder of its own (the program keeps its settings beside it).
work=$(mktemp -d)
pid=
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; fi; rm -rf "$work"' EXIT
cp "$program" "$(dirname "$program")"/lurak-*.rom "$work/"
HOME=$work "$work/$(basename "$program")" &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" --name '^Lurak emulator - verzija ' | head -n 1)
if [ -z "$window" ]; then
  echo "the main window did not appear"
  exit 1
fi
class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p')
if [ "$class" != "$want" ]; then
  echo "the window's class is \"$class\", the desktop entry's StartupWMClass \"$want\""
  exit 1
fi
echo "window class \"$class\" as the desktop entry says"
