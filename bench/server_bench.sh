#!/usr/bin/env bash
# Compares lintarod with Debian's nginx on loopback, serving the same files, and prints ratios
# measured in this run:
#   (a) requests/s for a 4 KiB file, wrk, 50 connections, one request per connection, 10 s
#       per round, three rounds taken in turns with nginx
#   (b) download throughput of a 2 GiB file (curl -o /dev/null), each server alone, three
#       rounds in turns
#   (c) resident memory of lintarod while 500 clients hold slow downloads open (about 15 s)
# Aims: (a) >= 0.8 x nginx, (b) >= 0.9 x nginx, (c) < 64 MiB.
# Usage: bench/server_bench.sh [path/to/lintarod]   (default build/bin/lintarod)
# Needs nginx, wrk, curl and python3. Talks to 127.0.0.1 only; everything it starts ends.
set -euo pipefail
cd "$(dirname "$0")/.."
lintarod=$(realpath "${1:-build/bin/lintarod}")
for tool in nginx wrk curl python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (apt-get install $tool)" >&2; exit 2; }
done
[ -x "$lintarod" ] || { echo "no lintarod at $lintarod (build first)" >&2; exit 2; }

work=$(mktemp -d /tmp/lintaro-bench-XXXXXX)
chmod 755 "$work"  # nginx's workers run as another user and must read the files
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/files" "$work/config" "$work/data/Lintaro" "$work/nginx"
head -c 4096 /dev/urandom >"$work/files/4k.bin"
dd if=/dev/zero of="$work/files/2g.bin" bs=1M count=2048 status=none
chmod 644 "$work/files/"*

# The share tree: root "Home" with the real folder "files". Strings are written as the data
# file holds them: FF FE FF, the length in UTF-16 units, the units little-endian.
python3 - "$work/files" "$work/data/Lintaro/Lintaro.dat" <<'PY'
import struct, sys
def text(s):
    units = s.encode("utf-16-le")
    n = len(units) // 2
    length = bytes([n]) if n < 255 else b"\xff" + struct.pack("<H", n)
    return b"\xff\xfe\xff" + length + units
def item(title, virtual, path, children=0):
    return (text(title) + struct.pack("<i", virtual) + text(path) + struct.pack("<iii", 1, 0, children))
with open(sys.argv[2], "wb") as out:
    out.write(item("Home", 1, "", 1) + item("files", 0, sys.argv[1], 0))
PY

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# lintarod on a free port with private folders; no router search.
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" LINTARO_SSDP=off \
  "$lintarod" --port 0 >"$work/lintarod.out" 2>"$work/lintarod.err" &
lpid=$!
pids+=("$lpid")
for _ in $(seq 100); do [ -s "$work/lintarod.out" ] && break; sleep 0.1; done
lport=$(head -1 "$work/lintarod.out" | sed -E 's|.*:([0-9]+)/$|\1|')
[ -n "$lport" ] || { echo "lintarod did not start" >&2; cat "$work/lintarod.err" >&2; exit 1; }

nport=$(free_port)
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user root;"
cat >"$work/nginx/nginx.conf" <<CONF
$user_line
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 0;
  keepalive_requests 1;
  default_type application/octet-stream;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nport;
    root $work;
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
pids+=($!)
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$nport/files/4k.bin" && break; sleep 0.1; done

lurl="http://127.0.0.1:$lport/files"
nurl="http://127.0.0.1:$nport/files"
cmp <(curl -s "$lurl/4k.bin") "$work/files/4k.bin" || { echo "lintarod serves other bytes" >&2; exit 1; }
cmp <(curl -s "$nurl/4k.bin") "$work/files/4k.bin" || { echo "nginx serves other bytes" >&2; exit 1; }

ratio() { python3 -c "import sys; print(f'{float(sys.argv[1]) / float(sys.argv[2]):.2f}')" "$1" "$2"; }

# The machine may be busy with other work: both servers are measured in turns, three rounds
# each, and the ratio is taken over the sums, so that a busy moment falls on both alike.
rounds=3
sum() { python3 -c "import sys; print(sum(float(x) for x in sys.argv[1:]))" "$@"; }

# (a) requests per second, a new connection for every request
rps() { wrk -t2 -c50 -d10s -H 'Connection: close' "$1" | awk '/Requests\/sec/ {print $2}'; }
echo "(a) 4 KiB file, 50 connections, one request per connection, 10 s per round"
n_all=() l_all=()
for round in $(seq $rounds); do
  n=$(rps "$nurl/4k.bin"); l=$(rps "$lurl/4k.bin")
  n_all+=("$n"); l_all+=("$l")
  echo "    round $round: nginx $n, lintarod $l requests/s, ratio $(ratio "$l" "$n")"
done
echo "    ratio over all rounds $(ratio "$(sum "${l_all[@]}")" "$(sum "${n_all[@]}")")  (aim >= 0.8)"

# (b) throughput of one 2 GiB download
speed() { curl -s -o /dev/null -w '%{speed_download}' --max-time 120 "$1"; }
mib() { python3 -c "print(f'{float(\"$1\") / 1048576:.0f}')"; }
echo "(b) 2 GiB download over loopback"
n_all=() l_all=()
for round in $(seq $rounds); do
  n=$(speed "$nurl/2g.bin"); l=$(speed "$lurl/2g.bin")
  n_all+=("$n"); l_all+=("$l")
  echo "    round $round: nginx $(mib "$n"), lintarod $(mib "$l") MiB/s, ratio $(ratio "$l" "$n")"
done
echo "    ratio over all rounds $(ratio "$(sum "${l_all[@]}")" "$(sum "${n_all[@]}")")  (aim >= 0.9)"

# (c) resident memory while 500 clients hold slow downloads (bounded: about 15 s)
echo "(c) lintarod resident memory, 500 slow downloads held open"
base_kib=$(awk '/VmRSS/ {print $2}' "/proc/$lpid/status")
python3 - "$lport" "$lpid" <<'PY'
import socket, sys, time
port, pid = int(sys.argv[1]), sys.argv[2]
def rss_kib():
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS"): return int(line.split()[1])
    return 0
def threads():
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("Threads"): return int(line.split()[1])
    return 0
clients = []
for _ in range(500):
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)
    s.sendall(b"GET /files/2g.bin HTTP/1.1\r\nHost: bench\r\n\r\n")
    s.setblocking(False)
    clients.append(s)
    time.sleep(0.002)  # the listen backlog is 5: a burst of connects would wait for retries
peak, peak_threads, deadline = 0, 0, time.time() + 12
while time.time() < deadline:
    for s in clients:  # a slow reader: 4 KiB per client per round
        try: s.recv(4096)
        except (BlockingIOError, ConnectionError): pass
    peak = max(peak, rss_kib()); peak_threads = max(peak_threads, threads())
    time.sleep(0.2)
print(f"    peak {peak / 1024:.1f} MiB with {peak_threads} threads (aim < 64 MiB)")
for s in clients: s.close()
PY
echo "    before the clients: $((base_kib / 1024)) MiB"
