#!/usr/bin/env bash
# Installs what the build and the tests need (only what is missing) and builds MERVO.
# Usage: ./setup.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=${1:-build}

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache clang-format
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev libgl1-mesa-dev
  libsimpleini-dev libicu-dev liblua5.4-dev lua5.4
  libgtest-dev libgmock-dev libbenchmark-dev libspdlog-dev libfmt-dev
  xvfb xauth x11-utils fonts-dejavu-core
  libqscintilla2-qt6-dev
  libarchive-dev
  poppler-utils
  g++-mingw-w64-x86-64-posix wine wine64 googletest libz-mingw-w64-dev nsis dpkg-dev python3
  libx11-dev libxcb1-dev libxtst6
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

export CCACHE_BASEDIR="$PWD"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR"
