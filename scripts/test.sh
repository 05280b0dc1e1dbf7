#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
# playwright-core for the browser tests, at the versions in package-lock.json.
(cd tests/browser && { npm ci --no-audit --no-fund || npm install --no-audit --no-fund; })
cmake -S . -B build -G Ninja -DLINTARO_BUILD_TESTS=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j2 --timeout 600
