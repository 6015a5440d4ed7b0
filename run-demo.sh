#!/usr/bin/env bash
# Sets everything up and runs the demo: a fresh working folder copied from share/demo, the
# simulator stand-in started there and MERVO started in its FSUIPC folder. Without a display
# MERVO runs under Xvfb for a while and a screenshot of the main window is saved.
# ./run-demo.sh --screenshots FOLDER takes the user's manual's pictures instead.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
./setup.sh build

# --screenshots DIR: the user's manual's pictures, taken from the running program in a fresh
# demo copy (the journey ManualPictures), at twice the screen scale for print.
if [ "${1:-}" = "--screenshots" ]; then
  OUT=${2:?"usage: ./run-demo.sh --screenshots FOLDER"}
  mkdir -p "$OUT"
  OUT=$(cd "$OUT" && pwd)
  MERVO_MANUAL_PICTURES="$OUT" QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2560x2048x24" \
    build/mervo_journeys --gtest_filter='ManualPictures.*'
  echo "Pictures written to $OUT; rebuild (cmake --build build) to put them into the manual."
  exit 0
fi

DEMO=${MERVO_DEMO_DIR:-$ROOT/demo-run}
rm -rf "$DEMO"
mkdir -p "$DEMO"
cp -r share/demo/. "$DEMO/"
MODULES="$DEMO/Prepar3D v5/Modules"
# The interface pictures are drawn by the build.
mkdir -p "$MODULES/mervo/data/images"
cp -r build/pictures/. "$MODULES/mervo/data/images/"
# The user's manual, built by the build, where the program and the installer expect it.
mkdir -p "$MODULES/mervo/data/docs"
cp build/docs/manual.pdf "$MODULES/mervo/data/docs/manual.pdf"
cd "$MODULES"
# Prepar3D's settings roots inside the demo: add-ons.cfg names the demo's add-on packages.
export APPDATA="$DEMO/Settings/Roaming"
export PROGRAMDATA="$DEMO/Settings/ProgramData"
export LOCALAPPDATA="$DEMO/Settings/Local"

STANDIN_PID=""
# The demo's own FSUIPC endpoint, so that it never meets another stand-in of this user.
export MERVO_FSUIPC_ENDPOINT=$(mktemp -d /tmp/mervo-demo.XXXXXX)
if [ -x "$ROOT/build/sim-standin" ]; then
  "$ROOT/build/sim-standin" --sim-root "$DEMO/Prepar3D v5" --folder "$MODULES" > "$DEMO/standin.out" 2>&1 &
  STANDIN_PID=$!
  for _ in $(seq 1 100); do
    "$ROOT/build/sim-standin" get 0x3304 4 >/dev/null 2>&1 && break
    sleep 0.1
  done
  # The demo's joysticks and panels: virtual HID devices that MERVO opens through the stand-in.
  export MERVO_HID=standin
  for dev in "$DEMO"/hid-devices/*.json; do
    "$ROOT/build/sim-standin" hid plug "$dev" || true
  done
fi
cleanup() {
  [ -n "$STANDIN_PID" ] && kill "$STANDIN_PID" 2>/dev/null || true
  rm -rf "$MERVO_FSUIPC_ENDPOINT"
}
trap cleanup EXIT

if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  "$ROOT/build/mervo" "$@"
else
  SHOT="$DEMO/mervo-main-window.png"
  echo "No display: running MERVO under Xvfb for 15 s; screenshot in $SHOT"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$ROOT/build/mervo" --screenshot "$SHOT" \
    --screenshot-delay 8000 --quit-after 15000 "$@" || true
  [ -f "$SHOT" ] && echo "Screenshot saved: $SHOT"
fi
echo "MERVO's log: $MODULES/mervo2.log"
