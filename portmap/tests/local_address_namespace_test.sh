#!/usr/bin/env bash
# LocalAddressText in a namespace of our own: empty with only loopback, interfaces that are
# down are passed over, and the first up interface with an IPv4 address wins.
set -eu
here=$(dirname "$0")
. "$here/namespace_common.sh"
probe=$1
enter_private_namespace "$@"

fail() {
  echo "FAIL: $*"
  exit 1
}
ip link set lo up
[ -z "$("$probe" local-address)" ] || fail "expected no address with only loopback"

ip link add down0 type veth peer name down1
ip addr add 10.1.1.1/24 dev down0
[ -z "$("$probe" local-address)" ] || fail "an interface that is down was used"

ip link add up0 type veth peer name up1
ip addr add 10.2.2.2/24 dev up0
ip link set up0 up
got=$("$probe" local-address)
[ "$got" = 10.2.2.2 ] || fail "expected 10.2.2.2, got '$got'"

ip link set down0 up
got=$("$probe" local-address)
[ "$got" = 10.1.1.1 ] || fail "expected the first interface's 10.1.1.1 once it is up, got '$got'"
echo "PASS"
