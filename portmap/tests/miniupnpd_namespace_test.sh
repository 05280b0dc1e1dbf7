#!/usr/bin/env bash
# The port mapping against a real router: Debian's miniupnpd as the home router in one private
# network namespace, the computer in another, found by the real default search to
# 239.255.255.250:1900 (which never leaves the namespaces). Debian's upnpc only checks what the
# router holds. The computer also has a "container bridge" listed before its LAN link, so the
# first address of the computer is not the one the router can forward to.
set -eu
here=$(dirname "$0")
. "$here/namespace_common.sh"
probe=$1
for tool in miniupnpd upnpc nft nsenter; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (packages miniupnpd-nftables, miniupnpc, nftables, util-linux)"
done
enter_private_namespace "$@"

work=$(mktemp -d)
router_ns_pid=""
miniupnpd_pid=""
cleanup() {
  set +e
  for pid in $miniupnpd_pid $router_ns_pid; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- miniupnpd log"
  cat "$work/miniupnpd.log" 2>/dev/null || true
  exit 1
}

# The computer's side.
ip link set lo up
ip link add bridge0 type veth peer name bridge1
ip addr add 10.55.0.1/24 dev bridge0
ip link set bridge0 up
ip link set bridge1 up

# The router's namespace: a process that only waits, nested in ours and reached by nsenter.
unshare -n sleep 110 &
router_ns_pid=$!
for _ in $(seq 50); do
  [ "$(readlink /proc/$router_ns_pid/ns/net 2>/dev/null)" != "$(readlink /proc/self/ns/net)" ] && break
  sleep 0.1
done
[ "$(readlink /proc/$router_ns_pid/ns/net)" != "$(readlink /proc/self/ns/net)" ] ||
  fail "router namespace did not come up"
router() { nsenter -t "$router_ns_pid" -n "$@"; }

ip link add lan0 type veth peer name rlan0
ip link set rlan0 netns "$router_ns_pid"
ip addr add 192.168.77.2/24 dev lan0
ip link set lan0 up
ip route add 239.0.0.0/8 dev lan0

router ip link set lo up
router ip addr add 192.168.77.1/24 dev rlan0
router ip link set rlan0 up
router ip link add wan0 type veth peer name wan1
router ip addr add 10.200.0.1/24 dev wan0
router ip link set wan0 up
router ip link set wan1 up
# The chains miniupnpd fills in, under the names its configuration below gives.
router nft -f - <<'NFT' || fail "nftables set-up failed"
table inet filter {
  chain forward { type filter hook forward priority 0; policy drop; jump miniupnpd; }
  chain miniupnpd { }
  chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }
  chain postrouting { type nat hook postrouting priority 100; policy accept; jump postrouting_miniupnpd; }
  chain prerouting_miniupnpd { }
  chain postrouting_miniupnpd { }
}
NFT

# ext_ip must look public (miniupnpd refuses reserved ranges); it only ever appears in replies.
external=5.6.7.8
cat > "$work/miniupnpd.conf" <<CONF
ext_ifname=wan0
ext_ip=$external
listening_ip=rlan0
http_port=5000
enable_natpmp=no
enable_upnp=yes
secure_mode=yes
system_uptime=yes
force_igd_desc_v1=yes
uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b
upnp_table_name=filter
upnp_nat_table_name=filter
upnp_forward_chain=miniupnpd
upnp_nat_chain=prerouting_miniupnpd
upnp_nat_postrouting_chain=postrouting_miniupnpd
allow 1024-65535 192.168.77.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
CONF
# nsenter runs miniupnpd in its own process, so $! is miniupnpd itself.
nsenter -t "$router_ns_pid" -n miniupnpd -d -f "$work/miniupnpd.conf" -P "$work/miniupnpd.pid" >"$work/miniupnpd.log" 2>&1 &
miniupnpd_pid=$!
# Ready once both its HTTP port and its SSDP socket are open.
miniupnpd_ready() {
  router ss -ltn 2>/dev/null | grep -q ':5000 ' && router ss -lun 2>/dev/null | grep -q ':1900 '
}
for _ in $(seq 50); do
  miniupnpd_ready && break
  sleep 0.1
done
miniupnpd_ready || fail "miniupnpd did not start"

unset LINTARO_SSDP  # the real default search, inside the namespaces only
[ "$("$probe" local-address)" = 10.55.0.1 ] || fail "the bridge should come first"

got=$("$probe" map 8080) || fail "mapping failed"
[ "$got" = "$external" ] || fail "external address: expected $external, got '$got'"
listing=$(upnpc -l 2>&1)
echo "$listing" | grep -Eq "TCP +8080->192\.168\.77\.2:8080 +'Lintaro'" ||
  fail "upnpc does not list the mapping to the LAN address:
$listing"

"$probe" unmap 8080 || fail "deleting the mapping failed"
listing=$(upnpc -l 2>&1)
echo "$listing" | grep -q "8080->" && fail "the mapping is still listed:
$listing"
echo "$listing" | grep -q "$external" || fail "upnpc did not reach the router after the delete:
$listing"
echo "PASS"
