# Shared by the namespace tests: they re-run themselves inside a network namespace of their
# own, so nothing they send (the router search included) can leave this computer.
skip() {
  echo "SKIP: $*"
  exit 77
}

# Re-executes the calling script in a fresh network namespace; returns once inside it.
enter_private_namespace() {
  local here_ns
  here_ns=$(readlink /proc/self/ns/net)
  if [ -n "${LINTARO_TEST_OUTER_NET_NS:-}" ]; then
    # Never go on in the namespace we started from, whatever the environment says.
    [ "$here_ns" != "$LINTARO_TEST_OUTER_NET_NS" ] || { echo "FAIL: not in a private namespace"; exit 1; }
    return 0
  fi
  command -v unshare >/dev/null || skip "unshare (util-linux) is not installed"
  command -v ip >/dev/null || skip "ip (iproute2) is not installed"
  unshare -n true 2>/dev/null || skip "network namespaces are not available (needs root)"
  exec unshare -n env LINTARO_TEST_OUTER_NET_NS="$here_ns" bash "$0" "$@"
}
