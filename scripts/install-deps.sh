#!/usr/bin/env bash
# Installs the Debian packages Lintaro needs: "run" for building and running it, "test" for
# that plus everything the tests use. Safe to run again; asks apt only for what is missing.
set -euo pipefail
what=${1:-run}

run_pkgs=(cmake ninja-build g++ pkg-config libvips-dev libjpeg-dev qt6-base-dev libgl-dev
  libsodium-dev media-types zlib1g-dev)
test_pkgs=(googletest libgtest-dev libbenchmark-dev curl chromium xvfb
  clang libclang-rt-14-dev miniupnpd-nftables miniupnpc iproute2 nftables libvips-tools
  imagemagick nginx wrk)

pkgs=("${run_pkgs[@]}")
[ "$what" = test ] && pkgs+=("${test_pkgs[@]}")
# The machine image may bring its own Node.js with npm, which Debian's npm conflicts with.
if [ "$what" = test ] && ! command -v npm >/dev/null 2>&1; then pkgs+=(nodejs npm); fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  # miniupnpd asks questions on install and may try to start; keep it quiet and stopped.
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "${missing[@]}"
fi
