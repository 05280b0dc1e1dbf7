#!/usr/bin/env bash
# Time and peak memory per 80 x 80 tile of a 4000 x 3000 JPEG and a 4000 x 3000 PNG: lintarod
# answering "?tn" (driven by curl) against Debian's vipsthumbnail -s 80 and ImageMagick's convert,
# all measured in the same run. Talks to 127.0.0.1 only; every loop has a fixed count.
#
#   bench/thumbnails_tiles.sh [build dir]     (default: build)
# Needs: curl, libvips-tools (vips, vipsthumbnail), imagemagick, GNU time, iconv.
# BENCH_TILES sets how many tiles each contender makes per picture (default 20).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
tiles=${BENCH_TILES:-20}
convert=/usr/bin/convert  # Debian's ImageMagick, whatever else is first on PATH
gnu_time=/usr/bin/time

work=$(mktemp -d /tmp/lintaro-bench-tiles-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Photo-like pictures: smooth noise at three scales, one per channel, so that JPEG and PNG
# compress them as they would a photograph rather than a flat colour.
pictures="$work/share/pictures"
mkdir -p "$pictures"
for band in 0 1 2; do
  vips perlin "$work/p$band.v" 4000 3000 --cell-size $((64 << band))
  vips linear "$work/p$band.v" "$work/c$band.v" 90 128 --uchar
done
vips bandjoin "$work/c0.v $work/c1.v $work/c2.v" "$work/photo.v"
vips copy "$work/photo.v" "$pictures/photo.jpg[Q=90]"
vips copy "$work/photo.v" "$pictures/photo.png"
rm -f "$work"/*.v
echo "pictures: photo.jpg $(stat -c %s "$pictures/photo.jpg") bytes," \
  "photo.png $(stat -c %s "$pictures/photo.png") bytes, 4000 x 3000"

. "$(dirname "$0")/share_tree.sh"

# Home (virtual) with one child: the real folder "Pics".
mkdir -p "$work/data/Lintaro" "$work/config"
write_one_folder_tree "$work/data/Lintaro/Lintaro.dat" "Pics" "$pictures"

env -i PATH="$PATH" HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  LINTARO_SSDP=off "$build/bin/lintarod" --port 0 >"$work/lintarod.out" 2>"$work/lintarod.err" &
server_pid=$!
pids+=("$server_pid")
for _ in $(seq 100); do [ -s "$work/lintarod.out" ] && break; sleep 0.1; done
base="$(head -n1 "$work/lintarod.out")Pics"
idle_kib=$(awk '/VmRSS/ {print $2}' "/proc/$server_pid/status")
echo "lintarod's resident size before its first tile: $idle_kib KiB (shared libraries included)"

now_ns() { date +%s%N; }
per_tile_ms() { awk -v ns="$1" -v n="$tiles" 'BEGIN { printf "%.1f", ns / n / 1e6 }'; }
peak_kib() { awk '/Maximum resident set size/ {print $NF}' "$1"; }

# lintarod: one curl process asks for the tile $tiles times, a new connection each time.
server_tiles() {
  local url="$base/$1?tn" args=() i
  for i in $(seq "$tiles"); do args+=(-o /dev/null "$url"); done
  local codes
  codes=$(curl -s -w '%{http_code} %{size_download}\n' "${args[@]}")
  if [ "$(grep -c '^200 [1-9]' <<<"$codes")" -ne "$tiles" ]; then
    echo "lintarod did not answer every tile request with a tile:" >&2
    sort <<<"$codes" | uniq -c >&2
    exit 1
  fi
}

# A command line per tile, each run under GNU time for its peak resident size.
command_tiles() {
  local name=$1 picture=$2 i peak=0 kib
  shift 2
  for i in $(seq "$tiles"); do
    "$gnu_time" -v -o "$work/time.txt" "$@" >/dev/null
    kib=$(peak_kib "$work/time.txt")
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  echo "$peak" >"$work/$name-$picture.peak"
}

report() {
  printf '  %-14s %8s ms/tile   peak RSS %7s KiB\n' "$1" "$2" "$3"
}

for picture in photo.jpg photo.png; do
  src="$pictures/$picture"
  # Warm the page cache and every program once before timing.
  curl -s -o "$work/lintaro-tile.jpg" "$base/$picture?tn"
  vipsthumbnail -s 80 "$src" -o "$work/vips-tile.jpg" >/dev/null
  "$convert" -define jpeg:size=160x160 "$src" -thumbnail 80x80 -quality 90 "$work/im-tile.jpg"

  start=$(now_ns); server_tiles "$picture"; lintaro_ns=$(($(now_ns) - start))
  lintaro_peak=$(awk '/VmHWM/ {print $2}' "/proc/$server_pid/status")

  start=$(now_ns)
  command_tiles vips "$picture" vipsthumbnail -s 80 "$src" -o "$work/vips-tile.jpg"
  vips_ns=$(($(now_ns) - start))

  start=$(now_ns)
  command_tiles im "$picture" "$convert" -define jpeg:size=160x160 "$src" -thumbnail 80x80 \
    -quality 90 "$work/im-tile.jpg"
  im_ns=$(($(now_ns) - start))

  tile_size() { echo "$(vipsheader -f width "$1")x$(vipsheader -f height "$1")"; }
  echo "$picture, $tiles tiles each (tiles: lintarod $(tile_size "$work/lintaro-tile.jpg")," \
    "vipsthumbnail $(tile_size "$work/vips-tile.jpg"), convert $(tile_size "$work/im-tile.jpg")):"
  report lintarod "$(per_tile_ms "$lintaro_ns")" "$lintaro_peak"
  report vipsthumbnail "$(per_tile_ms "$vips_ns")" "$(cat "$work/vips-$picture.peak")"
  report convert "$(per_tile_ms "$im_ns")" "$(cat "$work/im-$picture.peak")"
  awk -v a="$lintaro_ns" -v b="$vips_ns" -v c="$im_ns" \
    'BEGIN { printf "  time ratio lintarod/vipsthumbnail %.2f, lintarod/convert %.2f (goal < 1)\n", a / b, a / c }'
done
echo "lintarod's peak RSS is the whole server's high-water mark (VmHWM) after all its tiles;"
echo "every peak includes the shared libraries each program maps (libvips maps about 100)."
