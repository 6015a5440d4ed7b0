#!/usr/bin/env bash
# Builds the Windows kit: Qt 6 base, QScintilla, libarchive (with zlib) and Lua 5.4, all for
# x86-64 Windows with MinGW-w64 (posix threads), installed into one folder that
# cmake/windows.cmake takes as MERVO_WIN_KIT.
#
# Usage: tools/windows/build-kit.sh [--quick-only]   (prints the kit's path on the last line
#   of stdout; --quick-only: exit 3 instead of compiling Qt when no prebuilt archive is there)
#   MERVO_WIN_KIT=/some/folder tools/windows/build-kit.sh
#
# Sources come only from Debian: the source packages of the archive and suite that apt already
# uses, fetched through a private apt folder so that the system's apt settings stay untouched,
# and zlib from libz-mingw-w64-dev. Qt takes about an hour on two cores; where the prebuilt
# archive of the same recipe lies in shared/win-kit/ beside the project (checked against its
# SHA256SUMS), it is unpacked instead. The kit is built once and reused: a finished kit carries
# the stamp .kit-complete, and its default folder is named after the hash of this recipe.
set -euo pipefail
ROOT=$(cd "$(dirname "$(readlink -f "$0")")/../.." && pwd)
HERE=$ROOT/tools/windows
JOBS=${MERVO_KIT_JOBS:-2}
QT_VERSION=6.4.2
TRIPLE=x86_64-w64-mingw32

# The recipe: this script and the files it builds with. A change to any of them makes a new kit.
RECIPE_HASH=$(cat "$HERE/build-kit.sh" "$HERE/kit-toolchain.cmake" "$HERE/qscintilla/CMakeLists.txt" \
  "$HERE/lua/CMakeLists.txt" | sha256sum | cut -c1-12)
KIT=${MERVO_WIN_KIT:-$HOME/.cache/mervo/win-kit-$RECIPE_HASH}
STAMP=$KIT/.kit-complete

log() { echo "build-kit: $*" >&2; }

# The prebuilt Qt archive of this recipe, where one lies beside the project and matches its
# checksum: sets qt_archive (empty when there is none).
find_qt_archive() {
  qt_archive=""
  local dir
  for dir in "${MERVO_WIN_QT_DIR:-}" "$ROOT/../shared/win-kit" "$ROOT/../../shared/win-kit"; do
    [ -n "$dir" ] && [ -f "$dir/qt6-$QT_VERSION-mingw-w64.tar.xz" ] && [ -f "$dir/SHA256SUMS" ] || continue
    if (cd "$dir" && grep " qt6-$QT_VERSION-mingw-w64.tar.xz\$" SHA256SUMS | sha256sum -c --quiet - >&2); then
      qt_archive=$dir/qt6-$QT_VERSION-mingw-w64.tar.xz
      return 0
    fi
    log "$dir: the Qt archive does not match its SHA256SUMS, not used"
  done
  return 1
}

if [ -f "$STAMP" ]; then
  echo "$KIT"
  exit 0
fi
# --quick-only: make the kit only where Qt can be unpacked, not compiled (an hour); exit 3
# otherwise, so that a caller with a time budget can say so and go on.
if [ "${1:-}" = "--quick-only" ] && ! find_qt_archive; then
  log "no kit and no prebuilt Qt archive: building Qt would take about an hour"
  exit 3
fi

mkdir -p "$(dirname "$KIT")"
# One builder at a time: a second caller waits, then finds the stamp.
exec 9>"$KIT.lock"
flock 9
if [ -f "$STAMP" ]; then
  echo "$KIT"
  exit 0
fi

for tool in $TRIPLE-gcc-posix $TRIPLE-g++-posix $TRIPLE-windres cmake ninja dpkg-source apt-get; do
  command -v "$tool" >/dev/null || { log "missing $tool (run ./setup.sh)"; exit 1; }
done
[ -f /usr/$TRIPLE/include/zlib.h ] || { log "missing libz-mingw-w64-dev (run ./setup.sh)"; exit 1; }

# A half-built kit from an earlier run is started afresh.
rm -rf "$KIT"
mkdir -p "$KIT"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/mervo-win-kit.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
TOOLCHAIN=$HERE/kit-toolchain.cmake
NICE=(nice -n 10)

# --- Debian source packages through a private apt folder --------------------------------------
APT=$WORK/apt
mkdir -p "$APT/lists/partial" "$APT/parts" "$APT/cache/archives/partial"
# The archive and suites apt already uses for Debian's own packages, as deb-src lines.
apt-cache policy | awk -v keyring=/usr/share/keyrings/debian-archive-keyring.gpg '
  /^ *[0-9]+ [a-z]+:\/\/[^ ]+ [^ ]+\/[^ ]+ [^ ]+ Packages$/ { uri = $2; split($3, sc, "/"); next_is = 1; next }
  next_is && /release/ {
    if ($0 ~ /o=Debian,/) {
      key = uri " " sc[1] " " sc[2]
      if (!(key in seen)) {
        seen[key] = 1
        opt = (system("test -f " keyring) == 0) ? "[signed-by=" keyring "] " : ""
        print "deb-src " opt uri " " sc[1] " " sc[2]
      }
    }
    next_is = 0
  }' >"$APT/sources.list"
[ -s "$APT/sources.list" ] || { log "no Debian archive among apt's sources"; exit 1; }
APT_OPTS=(-o "Dir::Etc::SourceList=$APT/sources.list" -o "Dir::Etc::SourceParts=$APT/parts"
  -o "Dir::State::Lists=$APT/lists" -o "Dir::Cache=$APT/cache" -o "APT::Sandbox::User=root")
log "fetching Debian's source index"
apt-get "${APT_OPTS[@]}" -qq update >&2

# fetch SOURCE [HOST-PACKAGE]: the source package, at the version of the host package where that
# is installed (Qt's host tools must match the Qt built here), unpacked into $WORK/src/SOURCE.
fetch() {
  local src=$1 host=${2:-} spec=$1 ver
  if [ -n "$host" ] && ver=$(dpkg-query -W -f='${source:Version}' "$host" 2>/dev/null) && [ -n "$ver" ]; then
    spec="$src=$ver"
  fi
  log "fetching $spec"
  mkdir -p "$WORK/dl/$src" "$WORK/src"
  # The installed version may have left the archive since: then the suite's own version.
  (cd "$WORK/dl/$src" && { apt-get "${APT_OPTS[@]}" -qq source --download-only "$spec" >&2 ||
    { [ "$spec" != "$src" ] && [ "$src" != qt6-base ] &&
      apt-get "${APT_OPTS[@]}" -qq source --download-only "$src" >&2; }; })
  # apt has checked the files against the archive's signed index.
  (cd "$WORK/dl/$src" && dpkg-source --no-check -x ./*.dsc "$WORK/src/$src" >/dev/null)
}

cmake_build() { # SOURCE-DIR BUILD-DIR CMAKE-ARGS...
  local src=$1 build=$2
  shift 2
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$KIT" -DCMAKE_PREFIX_PATH="$KIT" "$@" >&2
  "${NICE[@]}" cmake --build "$build" -j"$JOBS" >&2
  cmake --install "$build" >&2
}

# --- Qt 6 base ---------------------------------------------------------------------------------
find_qt_archive || true
host_qt=$(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || true)
case "$host_qt" in
  $QT_VERSION*) ;;
  *) log "Debian's host Qt is '${host_qt:-missing}', the kit needs $QT_VERSION"; exit 1 ;;
esac

if [ -n "$qt_archive" ]; then
  log "unpacking $qt_archive"
  tar -xJf "$qt_archive" -C "$KIT" --strip-components=1
else
  log "building Qt $QT_VERSION from Debian's qt6-base (about an hour on two cores)"
  fetch qt6-base libqt6core6
  qtsrc=$WORK/src/qt6-base
  # Debian's source leaves out the tablet API header (src/3rdparty/wintab) that the Windows
  # platform plugin includes: the plugin is built without tablet input.
  python3 - "$qtsrc" <<'PY'
import re, sys, pathlib
root = pathlib.Path(sys.argv[1]) / "src/plugins/platforms"
for name in ["windows/qwindowscontext.cpp", "windows/qwindowspointerhandler.h",
             "windows/qwindowspointerhandler.cpp"]:
    p = root / name
    p.write_text(p.read_text().replace("QT_CONFIG(tabletevent)", "0"))
for name in ["windows/CMakeLists.txt", "direct2d/CMakeLists.txt"]:
    p = root / name
    text = p.read_text()
    # The extend_target block that adds the tablet sources is only taken under tabletevent.
    text, n = re.subn(r"(qt_internal_extend_target\([^)]*?CONDITION )QT_FEATURE_tabletevent",
                      r"\1FALSE", text, flags=re.S)
    if n == 0:
        sys.exit(f"{p}: no tablet block found")
    p.write_text(text)
PY
  cmake_build "$qtsrc" "$WORK/build/qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_openssl=OFF \
    -DFEATURE_printsupport=ON -DFEATURE_concurrent=ON -DINPUT_opengl=no -DFEATURE_system_zlib=OFF
  rm -rf "$KIT/doc"
  find "$KIT" -name '*.dll' -exec $TRIPLE-strip --strip-unneeded {} +
fi

QT_ARGS=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo)

# --- QScintilla (the editor's control), with our CMake file in place of its qmake project -------
fetch qscintilla2 libqscintilla2-qt6-15
cmake_build "$HERE/qscintilla" "$WORK/build/qscintilla" -DQSCINTILLA_SOURCE="$WORK/src/qscintilla2" \
  "${QT_ARGS[@]}"

# --- libarchive (module packages as .zip), with zlib from libz-mingw-w64-dev -------------------
cp /usr/$TRIPLE/lib/zlib1.dll "$KIT/bin/"
fetch libarchive libarchive13
# Its one check that runs a program asks whether zlib was built with ZLIB_WINAPI (Debian's is
# not); CMake 3.25 crashes on such a cross try_run without an emulator, so one answers "no".
cmake_build "$WORK/src/libarchive" "$WORK/build/libarchive" -DCMAKE_CROSSCOMPILING_EMULATOR=/bin/false \
  -DENABLE_ZLIB=ON -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF \
  -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_LZ4=OFF -DENABLE_BZip2=OFF -DENABLE_LZO=OFF \
  -DENABLE_LIBB2=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF \
  -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF \
  -DENABLE_CAT=OFF -DENABLE_TEST=OFF -DENABLE_COVERAGE=OFF -DENABLE_WERROR=OFF
# Only the DLL is used; the static library would shadow it for the linker.
rm -f "$KIT/lib/libarchive_static.a"

# --- Lua 5.4 (the tests load the files we write in a real Lua) ----------------------------------
fetch lua5.4 liblua5.4-0
cmake_build "$HERE/lua" "$WORK/build/lua" -DLUA_SOURCE="$WORK/src/lua5.4"

find "$KIT/bin" -name '*.dll' ! -path '*/Qt6*' -exec $TRIPLE-strip --strip-unneeded {} +
printf 'recipe %s\nqt %s\n' "$RECIPE_HASH" "${qt_archive:-built from qt6-base}" >"$KIT/.kit-recipe"
touch "$STAMP"
log "kit ready"
echo "$KIT"
