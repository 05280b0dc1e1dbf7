#!/usr/bin/env bash
# Installs what Lintaro needs, builds it and starts it: the desktop program where there is a
# display, the headless server lintarod otherwise. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DLINTARO_BUILD_TESTS=OFF >/dev/null
cmake --build build
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/bin/lintaro ]; then
  exec build/bin/lintaro "$@"
fi
exec build/bin/lintarod "$@"
