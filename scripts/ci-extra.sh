#!/usr/bin/env bash
# The extra CI stages after the normal build and test run (scripts/test.sh):
#   asan  - the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer, at -O1
#   tsan  - the server's threaded tests (and lintarod, which the end-to-end tests start) under
#           ThreadSanitizer
#   fuzz  - every libFuzzer target in fuzz/ for a bounded time over its committed seed corpus
# Usage: scripts/ci-extra.sh [asan] [tsan] [fuzz]   (no argument: all three, in that order)
# Each stage fails the script when it fails; the time of each stage is printed at its end.
# FUZZ_SECONDS sets the time per fuzz target (default 45).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(asan tsan fuzz)

# Sanitizer reports end the process with an error and a stack; leaks in system libraries the
# Qt tests load are suppressed by file, never by switching leak detection off.
export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/reliability/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

stage_start() {
  echo "=== stage $1: start $(date -u +%H:%M:%S)"
  stage_began=$(date +%s)
}
stage_end() {
  echo "=== stage $1: passed in $(($(date +%s) - stage_began)) s"
}

sanitized_configure() {  # build dir, sanitizers, extra cmake arguments...
  local dir=$1 sanitizers=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DLINTARO_BUILD_TESTS=ON -DLINTARO_SANITIZE="$sanitizers" "$@" >/dev/null
}

run_asan() {
  stage_start asan
  sanitized_configure build-asan address,undefined
  cmake --build build-asan -j2
  ctest --test-dir build-asan --output-on-failure -j2 --timeout 900
  stage_end asan
}

run_tsan() {
  stage_start tsan
  sanitized_configure build-tsan thread -DLINTARO_BUILD_SHELL=OFF
  # The server's tests run real threads (accept thread, one thread per connection) and start
  # lintarod; the reliability tests drive it with many connections at once. Only these are
  # built, so they are run directly rather than through ctest (which would list the rest as
  # not built).
  local binaries=(server_tests reliability_hostile_tests reliability_load_tests
    reliability_upload_fault_tests)
  cmake --build build-tsan -j2 --target lintarod "${binaries[@]}"
  for binary in "${binaries[@]}"; do
    echo "--- $binary"
    LINTARO_BIN_DIR="$root/build-tsan/bin" LINTARO_SOURCE_DIR="$root" \
      "build-tsan/tests/$binary" --gtest_brief=1
  done
  stage_end tsan
}

run_fuzz() {
  stage_start fuzz
  local seconds=${FUZZ_SECONDS:-45}
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLINTARO_FUZZ=ON -DLINTARO_SANITIZE=address,undefined -DLINTARO_BUILD_SHELL=OFF \
    -DLINTARO_BUILD_TESTS=ON >/dev/null
  cmake --build build-fuzz -j2 --target fuzzers
  local work
  work=$(mktemp -d)
  for fuzzer in build-fuzz/fuzz/*_fuzzer; do
    local name
    name=$(basename "$fuzzer")
    mkdir -p "$work/$name"
    echo "--- $name for $seconds s"
    # New inputs go to the scratch folder; the committed corpus is only read. A crash writes
    # its input beside the scratch folder and fails the stage.
    if ! "$fuzzer" -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/$name-" "$work/$name" \
      "fuzz/corpus/$name" >"$work/$name.log" 2>&1; then
      tail -n 60 "$work/$name.log"
      echo "$name found a fault; the input is in $work (add it to fuzz/corpus/$name once fixed)"
      exit 1
    fi
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$work/$name.log" | tail -n 2
  done
  rm -rf "$work"
  stage_end fuzz
}

for stage in "${stages[@]}"; do
  case $stage in
    asan) run_asan ;;
    tsan) run_tsan ;;
    fuzz) run_fuzz ;;
    *) echo "unknown stage: $stage" >&2; exit 2 ;;
  esac
done
