#!/usr/bin/env bash
# Requests per second for the listing page of a real folder of 1000 files: lintarod against
# nginx's autoindex of the same folder, measured in the same run with wrk, one request per
# connection (Connection: close). Talks to 127.0.0.1 only; each wrk run is bounded in time.
#
#   bench/pages_listing.sh [build dir]     (default: build)
# Needs: nginx, wrk, iconv. Prints both rates and their ratio.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
duration=${BENCH_SECONDS:-10}
connections=${BENCH_CONNECTIONS:-8}

work=$(mktemp -d /tmp/lintaro-bench-pages-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The folder: 1000 files of varied sizes.
folder="$work/share/big folder"
mkdir -p "$folder"
for i in $(seq -w 1 1000); do
  head -c $((10#$i * 7)) /dev/zero >"$folder/document-$i.txt"
done

. "$(dirname "$0")/share_tree.sh"

# Home (virtual) with one child: the real folder "Big".
mkdir -p "$work/data/Lintaro" "$work/config"
write_one_folder_tree "$work/data/Lintaro/Lintaro.dat" "Big" "$folder"

env -i PATH="$PATH" HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  LINTARO_SSDP=off "$build/bin/lintarod" --port 0 >"$work/lintarod.out" 2>"$work/lintarod.err" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/lintarod.out" ] && break; sleep 0.1; done
lintaro_url="$(head -n1 "$work/lintarod.out")Big/"

# nginx on a free port next to lintarod's, serving the same folder with autoindex.
port=$(sed -E 's|.*:([0-9]+)/$|\1|' "$work/lintarod.out")
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user root;"
for attempt in $(seq 1 20); do
  nginx_port=$((port + attempt))
  cat >"$work/nginx.conf" <<CONF
$user_line
worker_processes auto;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/nginx-body;
  proxy_temp_path $work/nginx-proxy;
  fastcgi_temp_path $work/nginx-fastcgi;
  uwsgi_temp_path $work/nginx-uwsgi;
  scgi_temp_path $work/nginx-scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    location /Big/ { alias "$folder/"; autoindex on; }
  }
}
CONF
  nginx -c "$work/nginx.conf" -g 'daemon off;' 2>"$work/nginx.start" &
  nginx_pid=$!
  sleep 0.5
  if kill -0 "$nginx_pid" 2>/dev/null; then pids+=("$nginx_pid"); break; fi
  nginx_pid=""
done
[ -n "${nginx_pid:-}" ] || { echo "nginx did not start"; cat "$work/nginx.start"; exit 1; }
nginx_url="http://127.0.0.1:$nginx_port/Big/"

# Both must answer with a listing of the 1000 files before anything is timed.
for url in "$lintaro_url" "$nginx_url"; do
  count=$(curl -s "$url" | grep -o 'document-[0-9]*\.txt</a>' | wc -l)
  [ "$count" -eq 1000 ] || { echo "$url lists $count files, not 1000"; exit 1; }
done
echo "page bytes: lintarod $(curl -s "$lintaro_url" | wc -c), nginx $(curl -s "$nginx_url" | wc -c)"

# CPU time (user + system, clock ticks) used so far by the given processes.
cpu_ticks() {
  local total=0 pid fields
  for pid in "$@"; do
    fields=$(sed -E 's/^.*\) //' "/proc/$pid/stat" 2>/dev/null) || continue
    set -- $fields
    total=$((total + ${12} + ${13}))
  done
  echo "$total"
}
# wrk's rate for the URL, then the server's CPU milliseconds per request.
measure() {
  local url=$1
  shift
  local before after output requests rate
  before=$(cpu_ticks "$@")
  output=$(wrk -t1 -c"$connections" -d"${duration}s" -H "Connection: close" "$url")
  after=$(cpu_ticks "$@")
  requests=$(awk '/requests in/ {print $1}' <<<"$output")
  rate=$(awk '/Requests\/sec/ {print $2}' <<<"$output")
  awk -v r="$rate" -v t=$((after - before)) -v n="$requests" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%s %.2f\n", r, (n > 0 ? 1000 * t / hz / n : 0) }'
}
nginx_pids=("$nginx_pid" $(pgrep -P "$nginx_pid" || true))
lintarod_pid=${pids[0]}
measure "$lintaro_url" "$lintarod_pid" >/dev/null  # warm-up of caches on both sides
measure "$nginx_url" "${nginx_pids[@]}" >/dev/null
lintaro=$(measure "$lintaro_url" "$lintarod_pid")
nginx=$(measure "$nginx_url" "${nginx_pids[@]}")
lintaro_rate=${lintaro% *} lintaro_cpu=${lintaro#* }
nginx_rate=${nginx% *} nginx_cpu=${nginx#* }
echo "listing of 1000 files, one request per connection, $connections connections, ${duration}s:"
echo "  lintarod: $lintaro_rate requests/s, $lintaro_cpu ms CPU per request"
echo "  nginx:    $nginx_rate requests/s, $nginx_cpu ms CPU per request"
awk -v a="$lintaro_rate" -v b="$nginx_rate" 'BEGIN { printf "  ratio lintarod/nginx: %.2f (goal >= 0.80)\n", a / b }'
