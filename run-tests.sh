#!/usr/bin/env bash
# Sets everything up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh build
cd build
ctest --output-on-failure --timeout 900

# --- Sanitizers and fuzzing (clang): the core and UI tests under AddressSanitizer and UBSan,
# then every fuzz target over its corpus and for FUZZ_SECONDS each (20; --fuzz SECONDS for more).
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
  cmake --build build-asan --target mervo_tests mervo_uitests
  # Reports go to files, so that those of the programs the tests start (the stand-in) count
  # too; Qt's own libraries are not instrumented (lsan.supp says what is let through and why).
  (
    cd build-asan
    logs=$PWD/sanitizer-logs
    rm -rf "$logs" && mkdir -p "$logs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:log_path=$logs/asan
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan
    export LSAN_OPTIONS=suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0
    status=0
    echo "Core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    ./mervo_tests || status=1
    echo "UI tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    QT_QPA_PLATFORM=offscreen ./mervo_uitests || status=1
    if compgen -G "$logs/*" >/dev/null; then
      cat "$logs"/*
      echo "sanitizer reports (above)" >&2
      status=1
    fi
    exit $status
  )
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DMERVO_FUZZ=ON >/dev/null
  cmake --build build-fuzz --target fuzz
  tests/fuzz/run-fuzz.sh build-fuzz "$FUZZ_SECONDS"
else
  echo "clang++ not found: sanitizer and fuzz stages skipped" >&2
  exit 1
fi

# --- Windows: the whole program built with MinGW-w64 against the kit (tools/windows/build-kit.sh
# builds or unpacks it once per machine), its core and UI tests run under Wine in a private
# prefix inside the build folder, with Wine's own output and its Mono/Gecko installers off.
(
  cd "$(dirname "$(readlink -f "$0")")"
  export CCACHE_BASEDIR="$PWD"
  now() { date +%s; }
  t0=$(now)
  # In CI the kit is made only where Qt can be unpacked: compiling Qt (an hour on two cores)
  # does not fit the run's time, and the stage says that it was skipped and why.
  kit_rc=0
  kit=$(tools/windows/build-kit.sh ${CI:+--quick-only} | tail -1) || kit_rc=$?
  if [ "$kit_rc" -eq 3 ]; then
    echo "windows: SKIPPED: no Windows kit and no prebuilt Qt archive (shared/win-kit beside" \
      "the project); run tools/windows/build-kit.sh once to build one"
    exit 0
  fi
  [ "$kit_rc" -eq 0 ] || exit "$kit_rc"
  t1=$(now)
  cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DMERVO_WIN_KIT="$kit" >/dev/null
  cmake --build build-win
  t2=$(now)
  cd build-win
  export WINEPREFIX="$PWD/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  status=0

  echo "Windows core tests (mervo_tests.exe under Wine)"
  rc=0
  timeout 900 xvfb-run -a wine mervo_tests.exe --gtest_brief=1 2>&1 | tee windows-tests.log ||
    rc=$?
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' windows-tests.log | tail -1)
  failed=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' windows-tests.log | tail -1)
  skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' windows-tests.log | tail -1)
  echo "windows: ${passed:-0} passed, ${failed:-0} failed, ${skipped:-0} skipped"
  { [ "$rc" -eq 0 ] && [ -n "$passed" ] && [ "${failed:-0}" -eq 0 ]; } || status=1
  t3=$(now)

  echo "Windows UI tests (mervo_uitests.exe under Wine)"
  rc=0
  timeout 900 xvfb-run -a wine mervo_uitests.exe >windows-uitests.log 2>&1 || rc=$?
  grep -E '^(FAIL!|SKIP|Totals|  |\.\./|A crash)' windows-uitests.log || true
  read -r passed failed skipped < <(awk '/^Totals:/ { p += $2; f += $4; s += $6 }
    END { print p + 0, f + 0, s + 0 }' windows-uitests.log)
  started=$(grep -c '^\*\*\*\*\*\*\*\*\* Start testing' windows-uitests.log || true)
  finished=$(grep -c '^\*\*\*\*\*\*\*\*\* Finished testing' windows-uitests.log || true)
  # A class that crashed never reports its totals: it counts as a failure.
  if [ "$rc" -ne 0 ] && [ "$failed" -eq 0 ] || [ "$started" -ne "$finished" ]; then
    failed=$((failed + 1))
  fi
  echo "windows: $passed passed, $failed failed, $skipped skipped"
  [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ] || status=1
  t4=$(now)

  # --- Windows journeys (begin) -------------------------------------------------------------
  # mervo.exe under Wine and Xvfb against tools/win-test-server (FSUIPC's window, its log and
  # the framework's mailbox), driven through its probe by build/mervo_win_journeys, a Linux
  # program that reads the files mervo.exe leaves and loads them in Lua.
  echo "Windows journeys (mervo.exe under Wine against win-test-server)"
  tj=$(now)
  rc=0
  rm -f windows-journeys.log
  (cd .. && cmake --build build --target mervo_win_journeys) || rc=$?
  [ "$rc" -ne 0 ] || timeout 1200 xvfb-run -a -s "-screen 0 1280x1024x24" \
    ../build/mervo_win_journeys --gtest_brief=1 2>&1 | tee windows-journeys.log || rc=$?
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' windows-journeys.log | tail -1)
  failed=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' windows-journeys.log | tail -1)
  echo "windows journeys: ${passed:-0} passed, ${failed:-0} failed"
  { [ "$rc" -eq 0 ] && [ -n "$passed" ] && [ "${failed:-0}" -eq 0 ]; } || status=1
  echo "Windows journeys time: $(($(now) - tj)) s"
  # --- Windows journeys (end) ---------------------------------------------------------------

  # --- Windows installer: package-windows.sh packs what this stage built (no second build)
  # into dist/, and the installer runs under Wine in a private prefix of its own
  # (build-win/installer-test).
  echo "Windows installer (dist/MERVO-Setup-<version>.exe under Wine)"
  ti0=$(now)
  version=$(sed -n 's/^project(mervo VERSION \([0-9.]*\).*/\1/p' ../CMakeLists.txt)
  if (cd .. && ./package-windows.sh --no-build); then
    timeout 600 xvfb-run -a ../tools/windows/test-installer.sh \
      "../dist/MERVO-Setup-$version.exe" "$version" installer-test || status=1
  else
    echo "windows installer: 0 passed, 1 failed (packing)"
    status=1
  fi
  echo "Windows installer stage: $(($(now) - ti0)) s"

  echo "Windows stage times: kit $((t1 - t0)) s, build $((t2 - t1)) s," \
    "core tests $((t3 - t2)) s, UI tests $((t4 - t3)) s"
  exit $status
)

