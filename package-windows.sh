#!/usr/bin/env bash
# Builds MERVO for Windows and packs it: dist/MERVO-Setup-<version>.exe (NSIS installer) and
# dist/MERVO-<version>-win64.zip (portable). The version is the project's (CMakeLists.txt).
# Usage: ./package-windows.sh [--no-build] [--build-dir DIR]
#   --no-build   pack what build-win (and build/pictures) already hold; run-tests.sh uses it
#                right after its Windows stage, so nothing is built twice
#   --build-dir  the Windows build folder (default build-win)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
BUILD_WIN=build-win
BUILD=1
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) BUILD=0 ;;
    --build-dir) BUILD_WIN=$2; shift ;;
    *) echo "usage: $0 [--no-build] [--build-dir DIR]" >&2; exit 2 ;;
  esac
  shift
done
BUILD_WIN=$(cd "$(dirname "$BUILD_WIN")" && pwd)/$(basename "$BUILD_WIN")

VERSION=$(sed -n 's/^project(mervo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$VERSION" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }

if [ "$BUILD" = 1 ]; then
  # The Linux build draws the interface pictures; setup.sh also installs NSIS and MinGW-w64.
  ./setup.sh build
  KIT=$(tools/windows/build-kit.sh | tail -1)
  export CCACHE_BASEDIR="$ROOT"
  cmake -S . -B "$BUILD_WIN" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DMERVO_WIN_KIT="$KIT" >/dev/null
  cmake --build "$BUILD_WIN" --target mervo
fi
for tool in makensis python3 x86_64-w64-mingw32-strip; do
  command -v "$tool" >/dev/null || { echo "$tool missing: run ./setup.sh" >&2; exit 1; }
done

# lua.exe, for the editor's syntax check, comes from the kit the build used.
KIT=$(sed -n 's/^MERVO_WIN_KIT:[A-Z]*=//p' "$BUILD_WIN/CMakeCache.txt" 2>/dev/null || true)
LUA_ARGS=()
if [ -f "$KIT/bin/lua.exe" ]; then
  LUA_ARGS=(--lua-exe "$KIT/bin/lua.exe")
else
  echo "note: no lua.exe in the Windows kit ($KIT): the package's editor has no syntax check" >&2
fi

mkdir -p dist
PAYLOAD="$BUILD_WIN/package"
SETUP="dist/MERVO-Setup-$VERSION.exe"
ZIP="dist/MERVO-$VERSION-win64.zip"
python3 tools/windows/stage-payload.py --build-win "$BUILD_WIN" --pictures build/pictures \
  --framework "share/demo/Prepar3D v5/Modules" --version "$VERSION" --out "$PAYLOAD" \
  --zip "$ZIP" --strip x86_64-w64-mingw32-strip "${LUA_ARGS[@]}"
rm -f "$SETUP"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$VERSION" -DPAYLOAD="$PAYLOAD" \
  -DOUTFILE="$ROOT/$SETUP" tools/windows/mervo.nsi
echo "$SETUP: $(du -k "$SETUP" | cut -f1) KiB"
echo "$ZIP: $(du -k "$ZIP" | cut -f1) KiB"
