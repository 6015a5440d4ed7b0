#!/usr/bin/env bash
# Sets everything up and runs the demo: a fresh working folder copied from share/demo, the
# simulator stand-in started there and MERVO started in its FSUIPC folder. Without a display
# MERVO runs under Xvfb for a while and a screenshot of the main window is saved.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
./setup.sh build

DEMO=${MERVO_DEMO_DIR:-$ROOT/demo-run}
rm -rf "$DEMO"
mkdir -p "$DEMO"
cp -r share/demo/. "$DEMO/"
MODULES="$DEMO/Prepar3D v5/Modules"
# The interface pictures are drawn by the build.
mkdir -p "$MODULES/mervo/data/images"
cp -r build/pictures/. "$MODULES/mervo/data/images/"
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
