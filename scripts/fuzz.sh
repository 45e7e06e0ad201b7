#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz and runs every fuzz target at once, each for the same time:
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default: 60 seconds, every target)
#
# FUZZ_JOBS=N runs N fuzzing processes per target; FUZZ_BUILD_DIR names another build
# directory (a long campaign can run there while build-fuzz is rebuilt); FUZZ_FLAGS adds
# libFuzzer flags (e.g. -use_value_profile=1). Each target
# starts from its committed seeds (fuzz/corpus/TARGET) and keeps what it finds in
# BUILD/corpus/TARGET, so the repository stays unchanged; crashing inputs land in
# BUILD/crashes/TARGET. Exits non-zero when a target found a crash or did not run.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$CORVANE_ROOT" || exit 1

seconds="${1:-60}"
shift $(( $# > 0 ? 1 : 0 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bw2qwk qwk2bw rep2bw bw2rep configuration dates archive)
jobs="${FUZZ_JOBS:-1}"

# clang and its libFuzzer runtime (only recommended by clang, so named here).
have_libfuzzer() {
  command -v clang++ >/dev/null 2>&1 &&
    [ -f "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a" ]
}
if ! have_libfuzzer; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -q --no-install-recommends clang libclang-rt-dev ||
      { apt-get update -q && apt-get install -y -q --no-install-recommends clang libclang-rt-dev; } ||
      exit 1
  fi
  have_libfuzzer || { echo "fuzz: clang and libFuzzer are needed (apt-get install clang libclang-rt-dev)" >&2; exit 1; }
fi

dir="$(realpath -m "${FUZZ_BUILD_DIR:-build-fuzz}")"
echo "=== fuzz build ($dir)"
CC=clang CXX=clang++ corvane_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_FUZZ=ON -DCORVANE_TESTS=OFF -DCORVANE_WERROR=ON >/dev/null || { echo "=== fuzz build FAILED"; exit 1; }

# The archive target's scratch directory on a RAM disk when there is one: runs fsync.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

max_len() {
  case "$1" in
    configuration|dates) echo 4096 ;;
    *) echo 32768 ;;
  esac
}

echo "=== fuzzing ${targets[*]} for ${seconds}s each ($jobs job(s) per target)"
pids=()
for target in "${targets[@]}"; do
  work="$dir/runs/$target"
  rm -rf "$work" && mkdir -p "$work" "$dir/corpus/$target" "$dir/crashes/$target"
  (
    cd "$work" || exit 1
    exec "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 \
      -max_len="$(max_len "$target")" -print_final_stats=1 \
      -artifact_prefix="$dir/crashes/$target/" \
      -jobs="$jobs" -workers="$jobs" ${FUZZ_FLAGS:-} \
      "$dir/corpus/$target" "$CORVANE_ROOT/fuzz/corpus/$target" >run.log 2>&1
  ) &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}"
  target="${targets[$i]}"
  work="$dir/runs/$target"
  # With several jobs each keeps its own log (and run.log repeats them); else run.log.
  logs=("$work"/fuzz-*.log)
  [ -f "${logs[0]}" ] || logs=("$work/run.log")
  runs=$(cat "${logs[@]}" 2>/dev/null |
         sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
  # A slow unit is only an input that took over 10 s, which a loaded machine's stall gives
  # any target; it is listed but fails nothing (a unit past -timeout is a timeout-* file).
  crashes=$(find "$dir/crashes/$target" -type f ! -name 'slow-unit-*' | wc -l)
  slow=$(find "$dir/crashes/$target" -type f -name 'slow-unit-*' | wc -l)
  echo "=== $target: $runs executions, $crashes crashing input(s), $slow slow unit(s)"
  [ "$slow" -gt 0 ] && grep -h -m1 "Slowest unit" "$work"/run.log "$work"/fuzz-*.log 2>/dev/null
  if [ "$crashes" -gt 0 ] || [ "$runs" -eq 0 ]; then
    status=1
    grep -h -m3 -E "ERROR|fuzz target|SUMMARY" "$work"/run.log "$work"/fuzz-*.log 2>/dev/null
    find "$dir/crashes/$target" -type f ! -name 'slow-unit-*'
  fi
done
[ "$status" = 0 ] && echo "=== fuzzing found nothing" || echo "=== fuzzing FOUND CRASHES above"
exit "$status"
