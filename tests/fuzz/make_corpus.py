#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into corpus/<target>/ from our fixtures and the
demo tree, plus the inputs of known faults as regress-* files. Run from anywhere; it only
writes files that change."""
import json
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
FIX = ROOT / "tests" / "fixtures"
DEMO = ROOT / "share" / "demo" / "Prepar3D v5" / "Modules"


def put(target, name, data):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    path = folder / name
    if not path.exists() or path.read_bytes() != data:
        path.write_bytes(data)


def head(path, limit=4096):
    return pathlib.Path(path).read_bytes()[:limit]


def fdp_string(s):
    """A string as FuzzedDataProvider's ConsumeRandomLengthString reads it."""
    return s.replace("\\", "\\\\") + "\\x"


# text
put("text", "ascii", "Gear_toggle \"quoted\" back\\slash\r\nline two\n")
put("text", "utf8", "Ger\u00e4t \u20ac \U0001F600".encode("utf-8"))
put("text", "cp1252", b"Ger\xe4t \x80 \x81\x8d\x8f\x90\x9d end")
put("text", "controls", b"\x00\x01\t\x1f\x7f")

# ini_lines / ini_store: the FSUIPC settings fixtures behind a section, key and value.
for ini in sorted((FIX / "settings").glob("*.ini")):
    body = head(ini)
    put("ini_lines", ini.stem, (fdp_string("General") + fdp_string("LogOptionProtect") +
                                fdp_string("No")).encode() + body)
    put("ini_store", ini.stem, (fdp_string("Buttons") + fdp_string("1") +
                                fdp_string("R0,4,C65752,0")).encode() + body + b"\x01")
umlaut = b"[Ger\xe4t]\r\nA=1\r\n"
put("ini_lines", "regress-8bit-section", fdp_string("Ger\u00e4t").encode("utf-8") +
    fdp_string("A").encode() + fdp_string("2").encode() + umlaut)
put("ini_store", "regress-8bit-section", fdp_string("Ger\u00e4t").encode("utf-8") +
    fdp_string("A").encode() + fdp_string("2").encode() + umlaut + b"\x01")
put("ini_store", "regress-section-line-break", fdp_string("a\nb").encode() +
    fdp_string("k").encode() + fdp_string("v").encode() + b"[x]\r\ny=1\r\n\x00")
# A UTF-8 key in a file without BOM is edited in place; an unclosed "[G" names no section.
put("ini_lines", "regress-utf8-name-in-place", fdp_string("General").encode() +
    fdp_string("\u041a\u043b\u044e\u0447").encode("utf-8") + fdp_string("2").encode() +
    "[General]\r\n\u041a\u043b\u044e\u0447=1\r\n".encode("utf-8"))
put("ini_store", "regress-unclosed-header", fdp_string("A").encode() + fdp_string("k").encode() +
    fdp_string("v").encode() + b"[A]\r\n[G\r\nx=1\r\n\x00")

# config_sys
put("config_sys", "template", head(DEMO / "mervo" / "data" / "templates" / "configs" / "config-sys.lua"))
put("config_sys", "quoted", 'CFG["DEFACFT"]="A \\"B\\""\r\nCFG["DEFDEV"]=x\r\nCFG["PATH_USER"]="C:/\xe4"\r\n')

# hid_report: 2-byte descriptor length, descriptor, report.
for js in sorted((FIX / "hid").glob("*.json")):
    desc = bytes.fromhex(json.loads(js.read_text())["report_descriptor_hex"].replace(" ", ""))
    put("hid_report", js.stem, len(desc).to_bytes(2, "little") + desc + bytes(range(1, 17)))
axis32 = bytes.fromhex("05010904A1010930150027FFFFFFFF350047FFFFFFFF75209501810 2C0".replace(" ", ""))
put("hid_report", "regress-32bit-axis", len(axis32).to_bytes(2, "little") + axis32 + b"\xff\xff\xff\xff")

# hid_registry / hid_assignments
put("hid_registry", "demo", head(DEMO / "mervo-cfg" / "system" / "config-hid.lua"))
put("hid_registry", "regress-padding", "J={}\r\nJ[0]=3\r\n")
put("hid_registry", "regress-long-name",
    'J={}\r\nJ[0]=1\r\nJ[1]={}\r\nJ[1][1]="06A3075C0"\r\nJ[1][2]="' + "N" * 600 + '"\r\n')
put("hid_registry", "regress-bracket-id", 'J={}\r\nJ[0]=1\r\nJ[1]={}\r\nJ[1][1]="AB]CD"\r\nJ[1][2]="x"\r\n')
put("hid_registry", "regress-index-twice",
    'J={}\r\nJ[0]=2\r\nJ[1][1]="AAA"\r\nJ[2][1]="BBB"\r\nJ[1][1]="CCC"\r\nJ[1][2]="c"\r\n')
put("hid_assignments", "demo-default", head(DEMO / "mervo-cfg" / "aircrafts" / "FSX Default" / "config-hid.lua"))
put("hid_assignments", "escapes",
    '-- ## Pad ## (Pad "#3" {}) ## {} ####\r\nJSTK["Pad \\"#3\\" {}"][1]="Keys:_Shift+#"\r\n'
    'JSTK2rl["044F04090"][301]="Flaps_dn"\r\nJSTK["06A3075C0"][999]="Out_Of_Range"\r\n')

# ident / readme / catalogue / macro / control lists
for module in ("Boeing 737-800", "Airbus A320neo"):
    put("ident", module.replace(" ", "_"), head(DEMO / "mervo" / "aircrafts" / module / "ident.lua"))
    put("readme", module.replace(" ", "_"), head(DEMO / "mervo" / "aircrafts" / module / "readme.txt"))
    put("catalogue", module.replace(" ", "_"), head(DEMO / "mervo" / "aircrafts" / module / "actions.lua"))
put("ident", "regress-cut-character", b'simfolder="\xc6')
put("readme", "template", head(DEMO / "mervo" / "data" / "templates" / "aircraft" / "readme.txt"))
put("readme", "regress-cut-fields",
    ("Author: " + "a" * 29 + "\u00e9\u00e9\u00e9\u00e9\r\nModule: " + "m" * 24 + "\u00e9\u00e9\u00e9\r\n"
     "Version: 1.0\u00e9\r\n").encode("utf-8"))
put("macro", "a2a_comanche", head(FIX / "modules" / "a2a_comanche.mcro"))
put("macro", "demo", head(DEMO / "B737.MCRO"))
put("macro", "8bit", b"[Macros]\r\nModule=\"x.dll\"\r\n1=Ger\xe4t=RX1234*X8bcc\r\n")
put("control_list", "alpha", head(DEMO / "mervo" / "libs" / "fsx-alpha.lst", 2048))
put("control_list", "numeric", head(DEMO / "mervo" / "libs" / "fsx-numeric.lst", 2048))

# console: option bytes come from the end; the log from the fixtures.
for log in sorted((FIX / "console").glob("*.log")):
    put("console", log.stem, head(log) + b"\x01\x01\x04\x00\x01")
put("console", "regress-cut-characters",
    ("   123456 LUA.0: \u00e9\u00e9\u00e9 line\r\n"
     "   123457 *** EVENT: Cntrl= 66093 (0x0001022d), Param=\u00e9\u00e9 (0x00000000) AP_\u00e9\r\n"
     "   123458 *** EVENT: Cntrl= 66093 (0x0001022d), Param= 0 (0x00000000) \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\r\n"
     ).encode("utf-8") + b"\x01\x01\x04\x00\x01")

# rtf
put("rtf", "news", head(DEMO / "mervo" / "data" / "docs" / "news.rtf"))
put("rtf", "regress-raw-byte", b"{\\rtf1 \xff}")
put("rtf", "regress-wide-u", b"{\\rtf1\\ansi \\u6660660?}")
put("rtf", "regress-surrogates", b"{\\rtf1 \\u-10179?\\u-8694?}")
put("rtf", "regress-deep-nesting", b"{\\rtf1 " + b"{" * 1001 + b"deep" + b"}" * 1001 + b" after\\par next}")
put("rtf", "codepage", b"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\b Ger\\'e4t\\b0\\par \\i x\\i0}")

# ipc_answer: flags byte, two bytes per request, then the answer.
def u32(v):
    return v.to_bytes(4, "little")
put("ipc_answer", "one-read", bytes([0x01, 0x01, 0x03]) + u32(1) + u32(0x1000) + u32(4) + u32(1) + b"ABCD" + u32(0))
put("ipc_answer", "read-write", bytes([0x02, 0x01, 0x00, 0x00, 0x1d]) + u32(1) + u32(0x1000) + u32(1) + u32(1) + b"A" +
    u32(2) + u32(0x1000) + u32(30) + bytes(30) + u32(0))
# The handshake's version read answered with a size of 30 for a 4-byte value.
put("ipc_answer", "regress-handshake-size", bytes([0x80]) + u32(1) + u32(0x3304) + u32(30) + u32(1) + bytes(30))
# A 1-byte read answered with 15 bytes (the version query's build number).
put("ipc_answer", "regress-read-size", bytes([0x02, 0x01, 0x00, 0x00, 0x1d]) + u32(1) + u32(0x1000) + u32(15) +
    u32(1) + bytes(range(15)) + u32(0))

# vri_config: kind byte (0 the CDU, 1-3 the MCP type), then the file.
for f in sorted((DEMO / "mervo-cfg" / "aircrafts" / "Boeing 737-800").glob("config-*.lua")):
    kind = b"\x00" if "cdu" in f.name else b"\x02"
    put("vri_config", f.stem, kind + head(f, 8192))
put("vri_config", "odd-lines", b'\x01MCP1 = {\r\n["SPD-"] = "Ger\xe4t",\r\n[ "HDG" ]=unassigned\r\n["ALT"] = "a\\"b"\r\n}\r\n')

# presets: a byte for panel, block and mode (panel*4+block-5, or 12 the CDU; +13 per mode above
# 1), then the file.
PRESETS = DEMO / "mervo" / "data" / "presets"
put("presets", "efis-mcp2", b"\x04" + head(PRESETS / "efis" / "EFIS_map_and_range.txt", 8192))
put("presets", "user-mcp2-mode3", bytes([6 + 26]) + head(PRESETS / "user" / "Lights.txt", 8192))
# A type-2 preset applied on the type-1 panel (the two share the Boeing folders).
put("presets", "efis-other-boeing", b"\x00" + head(PRESETS / "efis" / "EFIS_map_and_range.txt", 8192))
put("presets", "fcu-mode2", bytes([9 + 13]) + b'-- ## FCU \xe4 set\r\nFCU2 = {\r\n\t["IDENT"] = "A320",\r\n'
    b'\t["LOC."] = "FCU_LOC",\r\n\t["AP1."] = Keys:_Ctrl+A,\r\n\t["MACH."] = "unassigned",\r\n}\r\n')
put("presets", "cdu", b"\x0c" + b'-- ## FMC keys\r\nCDU2 = {\r\n\t["IDENT"] = "B738",\r\n'
    b'\t["LSKL1"] = "CDU_L1",\r\n\t["EXEC"] = "M: FMC: Exec",\r\n}\r\n')
put("presets", "no-name-line", b"\x07RADIOS = {\r\n\t[\"COM1.\"] = \"x\"\r\n")
# Tables with a mode digit set the aircraft's idents and mode-3 switches (fixed).
put("presets", "regress-mode-tables", bytes([9 + 13]) + b'-- ## Copied\r\nFCU2 = {\r\n\t["IDENT"] = "XXXX",\r\n'
    b'\t["LOC."] = "FCU_LOC",\r\n}\r\nEFIS3 = {\r\n\t["IDENT"] = "YYYY",\r\n\t["ENABLED"] = false,\r\n}\r\n')

# backup_manifest: the manifest file of a backup folder.
put("backup_manifest", "three-files", b"MERVO backup manifest 1\n12 1a2b3c4d mervo/ident.lua\n0 00000000 FSUIPC6.ini\n"
    b"4096 ffffffff Modules/mervo/aircrafts/Boeing 737-800/actions.lua\nend 3\n")
put("backup_manifest", "escaped-names", b"MERVO backup manifest 1\n1 00000001 a%25b\n2 00000002 line%0Abreak%0D\n"
    b"3 00000003 Ger\xc3\xa4t/%zz\nend 3\n")
put("backup_manifest", "empty", b"MERVO backup manifest 1\nend 0\n")
put("backup_manifest", "cut-short", b"MERVO backup manifest 1\n12 1a2b3c4d mervo/ident.lua\n")
put("backup_manifest", "wrong-count", b"MERVO backup manifest 1\n12 1a2b3c4d a\n12 1a2b3c4d a\nend 2\n")

# work_journal: the journal of a restore or install.
put("work_journal", "restore", b"MERVO work journal 1\nkind restore\nphase staged\nsource /backups/2026-12-01 10.00\n"
    b"program \nclear /p3d/Modules/mervo\nclear /p3d/Modules/mervo-cfg\n")
put("work_journal", "install", b"MERVO work journal 1\nkind install\nphase moved\nsource /dist/install root\n"
    b"program /p3d/mervo/mervo.exe\n")
put("work_journal", "odd-lines", b"MERVO work journal 1\r\nkind install\nphase copying\nsource\nclear\nunknown x\n")
put("work_journal", "odd-values", b"MERVO work journal 1\nkind restore\nphase cleared\r\nsource C:\\P3D \xe4\n"
    b"clear \xff\xfe\nprogram\n")

# editor_file: any file opened in the editor.
put("editor_file", "ascii-crlf", b"-- ## Lights\r\nfunction Lights_on ()\r\n\tipc.control(66379)\r\nend\r\n")
put("editor_file", "utf8-bom", b"\xef\xbb\xbf-- Ger\xc3\xa4t \xc2\xb0\r\nx = 1\r\n")
put("editor_file", "utf8-lf-blanks", b"-- caf\xc3\xa9  \nx = 1\t\n\ny = 2")
put("editor_file", "cp1252", b"-- Ger\xe4t \x80 \x81\x8d\x8f\x90\x9d\r\nDspShow (\"\xb0\", \"\")\r\n")
put("editor_file", "bom-then-cp1252", b"\xef\xbb\xbf\xe4\r\rlone cr\r")
put("editor_file", "empty", b"")
