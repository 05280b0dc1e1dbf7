#!/usr/bin/env bash
# Takes docs/screenshot.png: the desktop program with a few sample shares and its server
# running, drawn on a private Xvfb display. Its settings, data file and shares live in a
# temporary folder; the router search is off, and the server is stopped before it exits.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
out=${1:-docs/screenshot.png}

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target lintaro_screenshot

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number that no other X server holds.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

mkdir -p "$work/home" "$(dirname "$out")"
env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_RUNTIME_DIR="$work" LINTARO_SSDP=off DISPLAY=":$display" QT_QPA_PLATFORM=xcb \
  timeout 60 "$build/bin/lintaro_screenshot" "$out" "$work/home/Shares"
echo "wrote $out"
