#!/usr/bin/env bash
# The Windows installer under Wine, in a private prefix kept in WORK between runs: a silent
# install into a fake simulator's FSUIPC folder, mervo.exe --version and --check-install from
# there, the installer over an older installation with the user's own and changed files, and a
# silent uninstall. Prints "windows installer: N passed, N failed"; exits 1 on a failure.
# Usage (under xvfb-run): tools/windows/test-installer.sh SETUP.exe VERSION WORK
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SETUP.exe VERSION WORK" >&2; exit 2; }
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SETUP=$(readlink -f "$1")
VERSION=$2
mkdir -p "$3"
WORK=$(readlink -f "$3")
export WINEPREFIX="$WORK/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
C="$WINEPREFIX/drive_c"

passed=0
failed=0
check() { # check NAME COMMAND...
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name" >&2
  fi
}
same() { cmp -s "$1" "$2"; }
differs() { ! cmp -s "$1" "$2"; }
absent() { # absent PATH...
  local p
  for p; do [ ! -e "$p" ] || return 1; done
}
# Every file and folder name of a tree with its checksum, to compare a tree before and after.
tree_sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r md5sum; find . -type d | sort); }

# A batch file, so that /D= reaches the installer as the one unquoted rest of its command
# line that it must be, spaces and all.
run_bat() { # run_bat LINE: exit code of LINE run by cmd
  printf '@%s\r\n@exit /b %%errorlevel%%\r\n' "$1" >"$C/mervo-test.bat"
  wine cmd /c 'C:\mervo-test.bat' </dev/null
}

[ -d "$C" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }
cp "$SETUP" "$C/MERVO-Setup.exe"
reg_sim() { wine reg "$@" /reg:64 >/dev/null 2>&1; }
SIM_KEY='HKLM\SOFTWARE\Lockheed Martin\Prepar3D v5'
SIM4_KEY='HKLM\SOFTWARE\Lockheed Martin\Prepar3D v4'
UNINST_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\MERVO'
reg_sim delete "$SIM_KEY" /f
reg_sim delete "$SIM4_KEY" /f
reg_sim delete "$UNINST_KEY" /f
STARTMENU="$C/ProgramData/Microsoft/Windows/Start Menu/Programs/MERVO"
rm -rf "$C/Lockheed Martin" "$STARTMENU"

# The fake simulator: an FSUIPC folder with FSUIPC's files and a file of the user's.
SIM="$C/Lockheed Martin/Prepar3D v5"
M="$SIM/Modules"
WIN_M='C:\Lockheed Martin\Prepar3D v5\Modules'
mkdir -p "$M"
echo "FSUIPC 6 stand-in" >"$M/FSUIPC6.dll"
printf '[General]\r\n' >"$M/fsuipc6.ini"
echo "the user's" >"$SIM/outside.txt"

# -- Silent install, nothing found to offer and no folder given: it refuses.
run_bat '"C:\MERVO-Setup.exe" /S'
check "silent install without a folder or a simulator fails" [ $? -eq 2 ]

# -- Silent install with /D.
run_bat "\"C:\\MERVO-Setup.exe\" /S /D=$WIN_M"
check "silent install exits 0" [ $? -eq 0 ]
all_listed() {
  local ok=0 kind rel
  while IFS=' ' read -r kind rel; do
    rel=${rel%$'\r'}
    rel=${rel//\\//}
    [ "$kind" = F ] && [ ! -f "$M/$rel" ] && { echo "not installed: $rel" >&2; ok=1; }
    [ "$kind" = D ] && [ ! -d "$M/$rel" ] && { echo "no folder: $rel" >&2; ok=1; }
  done <"$M/mervo-install.lst"
  return $ok
}
check "every listed program file installed" all_listed
check "mervo.exe and its platform plug-in installed" \
  test -f "$M/mervo.exe" -a -f "$M/platforms/qwindows.dll"
check "default configuration installed" test -f "$M/mervo-cfg/system/config-sys.lua"
check "uninstaller installed" test -f "$M/mervo-uninstall.exe"
check "Start menu entry" test -f "$STARTMENU/MERVO.lnk"

cd "$M" || exit 1
version=$(wine mervo.exe --version </dev/null 2>/dev/null | tr -d '\r')
check "mervo.exe --version prints $VERSION (got '$version')" [ "$version" = "$VERSION" ]
wine mervo.exe --check-install </dev/null >"$WORK/check-install.txt" 2>&1
check "mervo.exe --check-install finds the installation complete" [ $? -eq 0 ]
lua=$(wine mervo/lua/lua.exe -e 'print(_VERSION)' </dev/null 2>/dev/null | tr -d '\r')
check "the editor's Lua interpreter runs (got '$lua')" [ "$lua" = "Lua 5.4" ]
cd "$WORK" || exit 1

# -- Make it an older installation that the user has worked with: changed configuration and
# module files, files of their own, a program file of the old version that the new one no
# longer has, a changed program file, and list lines that point outside or at the user's
# configuration (the list is a plain file in the user's folder: it is not trusted).
printf 'CFG.Mine = 1\r\n' >>"$M/mervo-cfg/system/config-sys.lua"
printf -- '-- mine\r\n' >>"$M/mervo/aircrafts/FSX Default/actions.lua"
mkdir -p "$M/mervo-cfg/aircrafts/My Plane" "$M/mervo/aircrafts/My Plane"
printf 'JSTK = {}\r\n' >"$M/mervo-cfg/aircrafts/My Plane/config-hid.lua"
printf 'function My_Action() end\r\n' >"$M/mervo/aircrafts/My Plane/actions.lua"
echo mine >"$M/mervo/data/presets/user/Mine.txt"
echo "-- old version" >"$M/mervo/libs/lib-dropped.lua"
echo "-- old version" >"$M/mervo.lua"
{
  printf 'F mervo\\libs\\lib-dropped.lua\r\n'
  for line in '..\outside.txt' 'C:\Lockheed Martin\Prepar3D v5\outside.txt' \
    'mervo-cfg\system\config-sys.lua' 'MERVO-CFG\system\config-sys.lua' \
    '.\mervo-cfg\system\config-sys.lua' 'mervo-cfg.\system\config-sys.lua' \
    'mervo\\..\mervo-cfg\system\config-sys.lua' 'MERVO-~1\system\config-sys.lua' \
    'mervo/../mervo-cfg/system/config-sys.lua' 'mervo\aircrafts\FSX Default\actions.lua' \
    'mervo\aircrafts\FSX Default\*.*' 'mervo\data\presets\user\Mine.txt'; do
    printf 'F %s\r\n' "$line"
  done
} >>"$M/mervo-install.lst"
tree_sums "$M/mervo-cfg" >"$WORK/cfg-before.txt"
tree_sums "$M/mervo/aircrafts" >"$WORK/modules-before.txt"
tree_sums "$M/mervo/data/presets" >"$WORK/presets-before.txt"

# -- The installer over it, silent, finding the folder through Prepar3D v5's registry entry
# (an older installation copied by hand has no uninstall entry to find it by).
reg_sim delete "$UNINST_KEY" /f
reg_sim add "$SIM_KEY" /v SetupPath /t REG_SZ /d 'C:\Lockheed Martin\Prepar3D v5\' /f
run_bat '"C:\MERVO-Setup.exe" /S'
check "install over the older installation exits 0" [ $? -eq 0 ]
check "configuration kept as the user left it" \
  cmp -s <(tree_sums "$M/mervo-cfg") "$WORK/cfg-before.txt"
check "modules kept as the user left them" \
  cmp -s <(tree_sums "$M/mervo/aircrafts") "$WORK/modules-before.txt"
check "presets kept" cmp -s <(tree_sums "$M/mervo/data/presets") "$WORK/presets-before.txt"
check "program file of the new version replaces the old" \
  same "$M/mervo.lua" "$ROOT/share/demo/Prepar3D v5/Modules/mervo.lua"
check "the old version's dropped program file removed" absent "$M/mervo/libs/lib-dropped.lua"
check "a list line pointing outside removes nothing" test -f "$SIM/outside.txt"
check "still complete" all_listed
cd "$M" || exit 1
wine mervo.exe --check-install </dev/null >/dev/null 2>&1
check "--check-install after the update" [ $? -eq 0 ]
cd "$WORK" || exit 1

# -- A running MERVO holds its program file: the installer leaves everything as it is and says
# so with exit code 3. (The console tool keeps mervo.exe running without a window.)
printf 'a line\r\n' >"$M/fsuipc6.log"
cd "$M" || exit 1
wine mervo.exe --console fsuipc6.log --follow </dev/null >"$WORK/console.txt" 2>&1 &
running=$!
cd "$WORK" || exit 1
for _ in $(seq 1 300); do
  grep -q "a line" "$WORK/console.txt" && break
  sleep 0.1
done
cp "$M/mervo.lua" "$WORK/mervo.lua.before"
echo "-- changed" >>"$M/mervo.lua"
run_bat '"C:\MERVO-Setup.exe" /S'
check "install while MERVO runs stops with exit code 3" [ $? -eq 3 ]
check "install while MERVO runs replaces nothing" differs "$M/mervo.lua" "$WORK/mervo.lua.before"
kill "$running" 2>/dev/null
wait "$running" 2>/dev/null
cp "$WORK/mervo.lua.before" "$M/mervo.lua"
rm -f "$M/fsuipc6.log"

# -- Silent uninstall. The uninstaller runs from a copy in the temp folder: wait for the prefix.
run_bat "\"$WIN_M\\mervo-uninstall.exe\" /S"
check "silent uninstall exits 0" [ $? -eq 0 ]
wineserver -w
check "mervo.exe removed" absent "$M/mervo.exe"
check "DLLs and plug-ins removed" absent "$M/platforms"
check "libraries removed" absent "$M/mervo/libs/lib-fsx.lua"
check "uninstaller and its list removed" absent "$M/mervo-uninstall.exe" "$M/mervo-install.lst"
check "Start menu entry removed" absent "$STARTMENU"
no_key() { ! reg_sim query "$1"; }
check "uninstall entry removed" no_key "$UNINST_KEY"
check "the user's configuration file still there" \
  test -f "$M/mervo-cfg/aircrafts/My Plane/config-hid.lua"
check "configuration kept whole" cmp -s <(tree_sums "$M/mervo-cfg") "$WORK/cfg-before.txt"
check "modules kept" cmp -s <(tree_sums "$M/mervo/aircrafts") "$WORK/modules-before.txt"
check "FSUIPC's files untouched" test -f "$M/FSUIPC6.dll" -a -f "$M/fsuipc6.ini"

# -- The portable zip beside the installer: a distribution folder as the Maintenance page
# installs it, without default configuration files that could replace the user's.
ZIP="$(dirname "$SETUP")/MERVO-$VERSION-win64.zip"
zip_names() {
  python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$ZIP"
}
R="MERVO-$VERSION-win64/Install Location (FSUIPC6 or Modules)"
zip_has() { # zip_has NAME...: each NAME under the distribution folder
  local names f
  names=$(zip_names) || return 1
  for f; do grep -qxF "$R/$f" <<<"$names" || return 1; done
}
zip_has_no_configuration() {
  local names
  names=$(zip_names) || return 1
  ! grep -q "/mervo-cfg/.*[^/]$" <<<"$names"
}
check "zip holds a distribution folder" zip_has mervo.exe mervo.lua ipcReady.lua mervo/ \
  mervo-cfg/ platforms/qwindows.dll mervo/lua/lua.exe
check "zip holds no configuration file" zip_has_no_configuration

echo "windows installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
