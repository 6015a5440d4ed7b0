#!/usr/bin/env bash
# Runs every fuzz target: first over its committed corpus (the regression cases), then for
# SECONDS of new inputs from a working copy of that corpus. New findings are written to
# OUT/<target>/ and make the run fail.
# Usage: tests/fuzz/run-fuzz.sh BUILD_DIR SECONDS [OUT] [TARGET...]
set -uo pipefail
BUILD=$(cd "$1" && pwd)
SECONDS_EACH=$2
OUT=${3:-$BUILD/fuzz-runs}
shift $(( $# >= 3 ? 3 : $# ))
HERE=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$BUILD"/tests/fuzz/fuzz_*; do
    [ -x "$t" ] && [ -f "$t" ] && targets+=("$(basename "$t" | sed 's/^fuzz_//')")
  done
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for t in "${targets[@]}"; do
  bin="$BUILD/tests/fuzz/fuzz_$t"
  work="$OUT/$t"
  rm -rf "$work" && mkdir -p "$work/corpus"
  cp "$HERE/corpus/$t/"* "$work/corpus/" 2>/dev/null
  # The seeds alone, each once.
  if ! "$bin" -runs=0 -artifact_prefix="$work/" "$HERE/corpus/$t" >"$work/regress.log" 2>&1; then
    echo "fuzz $t: a corpus input fails (see $work/regress.log)"
    failed+=("$t")
    continue
  fi
  if [ "$SECONDS_EACH" -le 0 ]; then
    echo "fuzz $t: corpus ok"
    continue
  fi
  "$bin" -max_total_time="$SECONDS_EACH" -max_len=16384 -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" >"$work/fuzz.log" 2>&1
  rc=$?
  stats=$(grep -E "^#[0-9]+.*(DONE|pulse|NEW|REDUCE)" "$work/fuzz.log" | tail -1 | sed 's/  */ /g')
  if [ $rc -ne 0 ]; then
    echo "fuzz $t: FINDING (exit $rc): $(ls "$work" | grep -E '^(crash|leak|timeout|oom)-' | head -1) — $stats"
    failed+=("$t")
  else
    echo "fuzz $t: ok — $stats"
  fi
done
echo "fuzz: ${#targets[@]} targets, ${#failed[@]} with findings${failed:+: ${failed[*]}}"
[ ${#failed[@]} -eq 0 ]
