#!/bin/sh
# Runs a test program as a native Wayland client of Weston. Weston runs with
# its X11 back-end inside a private X server (Xvfb), so that xdotool can press
# Weston's own key bindings (Super+Shift+M maximizes the focused window) as a
# user's keyboard does.
#   RunUnderWeston.sh [--output-scale=N] <program> [arguments]
# --output-scale gives Weston's screen that integer scale (a 200 % screen
# at 2), which Qt follows through the surfaces' buffer scale.
# Afterwards: the program's exit status is 0, Weston's protocol log of the
# client (WAYLAND_DEBUG=client) shows no protocol error and the connection
# was not ended by the compositor.
# Exit status 77 (the test's skip code), with the reason, where Weston, Qt's
# Wayland platform, Xvfb or xdotool is missing.
set -u
output_scale=1
case "${1:-}" in
  --output-scale=*) output_scale="${1#--output-scale=}"; shift ;;
esac
program="$1"
shift

skip() {
  echo "SKIPPED: $1"
  exit 77
}
for tool in weston Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (packages weston, xvfb, xdotool)"
done
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
[ -e "$plugins/platforms/libqwayland-generic.so" ] || skip "Qt's Wayland platform is not installed (package qt6-wayland)"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/imm-weston.XXXXXX") || exit 1
# The compositor's socket and the client's runtime files: a private folder,
# as the session manager gives a user.
runtime="$scratch/runtime"
mkdir -m 0700 "$runtime"
xvfb_pid=
weston_pid=
finish() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP

# Xvfb picks a free display itself and writes its number (several of these
# runs may start at once).
Xvfb -displayfd 3 -screen 0 $((1600 * output_scale))x$((1000 * output_scale))x24 -nolisten tcp -noreset \
  3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
i=0
until [ -s "$scratch/display" ] && grep -q '^[0-9]' "$scratch/display"; do
  i=$((i + 1))
  [ $i -gt 100 ] && { echo "Xvfb did not start"; cat "$scratch/xvfb.log"; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$scratch/display")"
i=0
until xdotool getmouselocation >/dev/null 2>&1; do
  i=$((i + 1))
  [ $i -gt 100 ] && { echo "Xvfb did not start"; cat "$scratch/xvfb.log"; exit 1; }
  sleep 0.1
done

export XDG_RUNTIME_DIR="$runtime"
# Weston's own configuration only: no user's weston.ini, no screen locking.
weston --backend=x11-backend.so --width=$((1500 * output_scale)) --height=$((950 * output_scale)) \
  --scale="$output_scale" --socket=wayland-imm \
  --idle-time=0 --no-config --log="$scratch/weston.log" >/dev/null 2>&1 &
weston_pid=$!
i=0
until [ -S "$runtime/wayland-imm" ]; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "Weston did not start"; cat "$scratch/weston.log"; exit 1
  fi
  sleep 0.1
done
# Keys typed in Xvfb reach Weston's window (there is no window manager to
# give it the focus).
i=0
until wid=$(sed -n 's/.*x11 output .*window id \([0-9]*\).*/\1/p' "$scratch/weston.log" | head -n 1) &&
  [ -n "$wid" ]; do
  i=$((i + 1))
  [ $i -gt 100 ] && { echo "Weston's window did not come up"; cat "$scratch/weston.log"; exit 1; }
  sleep 0.1
done
xdotool windowfocus "$wid"

export WAYLAND_DISPLAY=wayland-imm QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client
# What the program checks its windows' pixel ratio against.
export IMM_OUTPUT_SCALE="$output_scale"
# The program's own windows only; no desktop's scaling settings of the machine.
unset QT_WAYLAND_DECORATION QT_WAYLAND_DISABLE_WINDOWDECORATION QT_AUTO_SCREEN_SCALE_FACTOR
"$program" "$@" 2>"$scratch/client.log"
rc=$?
unset WAYLAND_DEBUG
# The program's own messages without the protocol traffic.
grep -v -E '^\[ *[0-9]+\.[0-9]+\] ' "$scratch/client.log" | grep -v '^ -> ' || true

status=0
if [ "$rc" != 0 ]; then
  echo "FAILED: the program ended with exit status $rc"
  status=1
fi
# A protocol error reaches the client as wl_display.error before the
# compositor closes the connection.
if grep -E 'wl_display@1\.error\(|[Pp]rotocol error|Wayland connection' "$scratch/client.log"; then
  echo "FAILED: the compositor reported a protocol error (above)"
  status=1
fi
if ! grep -q 'xdg_toplevel@[0-9]*\.set_title' "$scratch/client.log"; then
  echo "FAILED: no window reached the compositor (no xdg_toplevel.set_title in the protocol log)"
  status=1
fi
if [ "$status" != 0 ]; then
  echo "---- the last lines of the protocol log:"
  tail -n 40 "$scratch/client.log"
  echo "---- Weston's log:"
  tail -n 20 "$scratch/weston.log"
fi
exit "$status"
