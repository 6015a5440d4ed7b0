#!/usr/bin/env python3
"""Lays out what the Windows installer and the portable zip carry, and writes the file lists
that mervo.nsi includes.

Two kinds of files:
- program files (mervo.exe, its DLLs and plug-ins from the build's deploy/, the framework's start scripts, libraries and
  system scripts, templates, pictures, documents): ours; every install replaces them, they are
  listed in mervo-install.lst, and the uninstaller removes exactly those;
- seed files (the default configuration in mervo-cfg, the fallback aircraft module, presets):
  written only where no file of that name exists; from then on they are the user's, so no
  install replaces them and no uninstall removes them.

Usage: stage-payload.py --build-win DIR --pictures DIR --framework DIR --version V --out DIR
                        [--zip FILE] [--strip STRIP] [--lua-exe FILE]
"""

import argparse
import os
import shutil
import subprocess
import sys
import zipfile

# The preset kinds, each a folder of its own.
PRESET_DIRS = ["efis", "mcp", "user", "radios", "cdu2", "aefis", "afcu", "auser", "aradios"]
INSTALL_ROOT = "Install Location (FSUIPC6 or Modules)"


def fail(text):
    sys.exit("stage-payload: " + text)


def copy(src, dst):
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    shutil.copyfile(src, dst)


def copy_tree(src, dst, skip=lambda rel: False):
    for base, dirs, names in os.walk(src):
        dirs.sort()
        rel_base = os.path.relpath(base, src)
        os.makedirs(os.path.normpath(os.path.join(dst, rel_base)), exist_ok=True)
        for n in sorted(names):
            rel = os.path.normpath(os.path.join(rel_base, n))
            if n == ".gitkeep" or skip(rel):
                continue
            copy(os.path.join(base, n), os.path.join(dst, rel))


def stage(args, program, seed):
    fw = args.framework
    # The build puts mervo.exe with exactly the DLLs and Qt plug-ins it needs into deploy/.
    deploy = os.path.join(args.build_win, "deploy")
    if not os.path.isfile(os.path.join(deploy, "mervo.exe")):
        fail(deploy + " holds no mervo.exe: build the Windows program first")
    copy_tree(deploy, program)
    for name in ["mervo.lua", "ipcReady.lua"]:
        copy(os.path.join(fw, name), os.path.join(program, name))
    for sub in ["libs", "system", os.path.join("data", "templates"), os.path.join("data", "docs")]:
        copy_tree(os.path.join(fw, "mervo", sub), os.path.join(program, "mervo", sub))
    # The syntax check's stand-ins of the simulator's Lua modules; the shell script beside them
    # is the Linux stand-in of lua.exe.
    copy_tree(os.path.join(fw, "mervo", "lua"), os.path.join(program, "mervo", "lua"),
              skip=lambda rel: not rel.endswith(".lua"))
    if args.lua_exe:
        copy(args.lua_exe, os.path.join(program, "mervo", "lua", "lua.exe"))
    copy_tree(args.pictures, os.path.join(program, "mervo", "data", "images"))
    os.makedirs(os.path.join(program, "mervo", "data", "fonts"), exist_ok=True)
    if args.strip:
        # MinGW's runtime DLLs come with their symbols: a tenth of the size without them.
        binaries = [os.path.join(base, n) for base, _, names in os.walk(program) for n in names
                    if n.lower().endswith((".exe", ".dll"))]
        subprocess.run([args.strip, "--strip-unneeded"] + binaries, check=True)

    copy_tree(os.path.join(fw, "mervo", "aircrafts", "FSX Default"),
              os.path.join(seed, "mervo", "aircrafts", "FSX Default"))
    copy_tree(os.path.join(fw, "mervo", "data", "presets"),
              os.path.join(seed, "mervo", "data", "presets"))
    for d in PRESET_DIRS:
        os.makedirs(os.path.join(seed, "mervo", "data", "presets", d), exist_ok=True)
    configs = os.path.join(fw, "mervo", "data", "templates", "configs")
    system = os.path.join(seed, "mervo-cfg", "system")
    for name in ["config-sys.lua", "config-hid.lua", "config-vri.lua"]:
        copy(os.path.join(configs, name), os.path.join(system, name))
    copy(os.path.join(configs, "mervo_gui.ini"), os.path.join(system, "mervo-gui.ini"))
    os.makedirs(os.path.join(system, "backup"), exist_ok=True)
    os.makedirs(os.path.join(seed, "mervo-cfg", "aircrafts", "FSX Default", "backup"),
                exist_ok=True)


def walk(root):
    """(folders, files) below root as Windows relative paths, folders parents first."""
    folders, files = [], []
    for base, dirs, names in os.walk(root):
        dirs.sort()
        rel = os.path.relpath(base, root)
        if rel != ".":
            folders.append(rel)
        files += [os.path.normpath(os.path.join(rel, n)) for n in sorted(names)]
    win = lambda p: p.replace("/", "\\")
    return [win(f) for f in folders], [win(f) for f in files]


def nsis(text):
    return text.replace("$", "$$")


def write_nsh(root, path):
    """SetOutPath/File lines that install the tree at root under $INSTDIR."""
    folders, files = walk(root)
    by_folder = {}
    for f in files:
        by_folder.setdefault(os.path.dirname(f.replace("\\", "/")).replace("/", "\\"), []).append(f)
    lines = []
    for folder in [""] + folders:
        target = "$INSTDIR" + ("\\" + nsis(folder) if folder else "")
        lines.append('SetOutPath "%s"' % target)
        for f in by_folder.get(folder, []):
            lines.append('File "%s"' % nsis(os.path.join(root, f.replace("\\", "/"))))
    lines.append('SetOutPath "$INSTDIR"')
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


# What the installer and the uninstaller accept from the list (mervo.nsi, IsSafeListedPath):
# a program file that broke these rules would never be removed.
USER_FOLDERS = ("mervo-cfg\\", "mervo\\aircrafts\\", "mervo\\data\\presets\\")


def removable(path):
    names = path.split("\\")
    return (not any(c in path for c in "/:*?~<>|\"")
            and all(n and n[0] not in ". " and n[-1] not in ". " for n in names)
            and not (path + "\\").lower().startswith(USER_FOLDERS))


def write_list(program, path):
    """The uninstaller's list: every program file, then its folders deepest first (removed
    only when empty)."""
    folders, files = walk(program)
    for f in folders + files:
        if not removable(f):
            fail("the uninstaller could not remove " + f + ": rename it")
    folders.sort(key=lambda f: (-f.count("\\"), f))
    with open(path, "w", encoding="utf-8", newline="\r\n") as out:
        for f in files:
            out.write("F " + f + "\n")
        for d in folders:
            out.write("D " + d + "\n")


def size_kb(root):
    total = 0
    for base, _, names in os.walk(root):
        total += sum(os.path.getsize(os.path.join(base, n)) for n in names)
    return (total + 1023) // 1024


ZIP_README = """MERVO {version} for Windows (64-bit), portable

The folder "{root}" holds what belongs in the simulator's FSUIPC folder
(the Modules folder of Prepar3D v4 or v5, next to FSUIPC6.dll): copy its content there,
keeping any file that is already there (your configuration and aircraft modules), or pick
this folder as the source of "Install MERVO Core Software" on MERVO's Maintenance page.

MERVO makes its configuration files in mervo-cfg at its first start. Start it from the
FSUIPC folder (MERVO takes the folder it is started in as its home).

The installer, MERVO-Setup-{version}.exe, does the same, adds a Start menu entry and an
uninstaller, and never replaces a file of yours.
"""


def write_zip(program, seed, version, path):
    top = "MERVO-%s-win64/" % version
    inner = top + INSTALL_ROOT + "/"
    tmp = path + ".part"
    folders_done = set()
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr(top + "README.txt",
                   ZIP_README.format(version=version, root=INSTALL_ROOT).replace("\n", "\r\n"))
        for root, with_files in [(program, True), (seed, False)]:
            folders, files = walk(root)
            for d in folders:
                if d not in folders_done:
                    folders_done.add(d)
                    z.writestr(inner + d.replace("\\", "/") + "/", "")
            for f in files:
                rel = f.replace("\\", "/")
                # The default configuration comes from MERVO's first start, so that unpacking
                # over an installation can never replace the user's.
                if with_files or not rel.startswith("mervo-cfg/"):
                    z.write(os.path.join(root, rel), inner + rel)
    os.replace(tmp, path)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build-win", required=True)
    p.add_argument("--pictures", required=True)
    p.add_argument("--framework", required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--zip")
    p.add_argument("--lua-exe", help="lua.exe for mervo\\lua (the editor's syntax check)")
    p.add_argument("--strip", help="MinGW's strip, run over the program's EXE and DLL files")
    args = p.parse_args()
    if not os.path.isfile(os.path.join(args.pictures, "iface", "logo.png")):
        fail(args.pictures + " holds no pictures: build the Linux target 'pictures' first")

    shutil.rmtree(args.out, ignore_errors=True)
    program = os.path.join(args.out, "program")
    seed = os.path.join(args.out, "seed")
    stage(args, program, seed)
    write_nsh(program, os.path.join(args.out, "program.nsh"))
    write_nsh(seed, os.path.join(args.out, "seed.nsh"))
    write_list(program, os.path.join(args.out, "mervo-install.lst"))
    with open(os.path.join(args.out, "defines.nsh"), "w") as out:
        out.write("!define PROGRAM_KB %d\n" % size_kb(program))
    if args.zip:
        write_zip(program, seed, args.version, args.zip)


if __name__ == "__main__":
    main()
