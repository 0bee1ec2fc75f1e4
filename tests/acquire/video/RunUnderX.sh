#!/bin/sh
# Runs a test program on a private X server (Xvfb) with Qt's X11 platform,
# for tests that click through the window system with xdotool.
#   RunUnderX.sh <program> [arguments]
# Exit status 77 (the test's skip code), with the reason, where Xvfb or
# xdotool is missing.
for tool in xvfb-run xdotool xauth; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (packages xvfb, xauth, xdotool)"
    exit 77
  fi
done
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env QT_QPA_PLATFORM=xcb "$@"
