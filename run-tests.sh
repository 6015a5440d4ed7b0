#!/usr/bin/env bash
# Sets everything up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh build
cd build
ctest --output-on-failure --timeout 900

# --- Sanitizers and fuzzing (clang): the core tests under AddressSanitizer and UBSan, then
# every fuzz target over its corpus and for FUZZ_SECONDS each (20; --fuzz SECONDS for more).
FUZZ_SECONDS=20
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  [ "${args[i]}" = "--fuzz" ] && FUZZ_SECONDS=${args[i + 1]:-20}
done
cd ..
ROOT=$PWD
if command -v clang++ >/dev/null; then
  export CCACHE_BASEDIR="$ROOT"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DMERVO_SANITIZE=ON >/dev/null
  cmake --build build-asan --target mervo_tests
  echo "Core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ./mervo_tests)
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DMERVO_FUZZ=ON >/dev/null
  cmake --build build-fuzz --target fuzz
  tests/fuzz/run-fuzz.sh build-fuzz "$FUZZ_SECONDS"
else
  echo "clang++ not found: sanitizer and fuzz stages skipped" >&2
  exit 1
fi
