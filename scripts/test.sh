#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build and an AddressSanitizer +
# UndefinedBehaviorSanitizer build, each run through ctest. Exits non-zero on any failure.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

corvane_ensure_packages || exit 1
cd "$CORVANE_ROOT" || exit 1

status=0
run_suite() {
  local name="$1" dir="$2"
  shift 2
  echo "=== $name build ($dir)"
  if ! corvane_build "$dir" "$@"; then
    echo "=== $name build FAILED"
    status=1
    return
  fi
  echo "=== $name tests"
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" || status=1
}

# The normal build is optimised, as users build it, so optimiser-only warnings show here too.
run_suite normal build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON

ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
  run_suite sanitizer build-asan -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_WERROR=ON

if [ "$status" = 0 ]; then
  echo "=== all tests passed (normal and sanitizer builds)"
else
  echo "=== FAILURES above"
fi
exit "$status"
