#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a window test on a virtual X display with a window manager (openbox),
# as a desktop would: real focus, clipboard and drag and drop. Skipped (77)
# only when Xvfb is not installed.
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed (scripts/setup.sh installs it)"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  # The window manager announces itself on the root window.
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ $tries -gt 600 ]; then echo "openbox did not start"; kill $wm; exit 1; fi
    sleep 0.05
  done
  "$@"
  rc=$?
  kill $wm 2>/dev/null
  wait $wm 2>/dev/null
  exit $rc
' sh "$@"
