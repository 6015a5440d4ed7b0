#!/usr/bin/env python3
"""Builds the demo framework's control lists from the simulator's key event list.

Source: gauges-h-key-events.tsv beside this script (number<TAB>name, every key event of the
FSX SDK header gauges.h; see tests/fixtures/modules/README.md). Output, CR LF, ASCII:
  fsx-alpha.lst    "NAME =NUMBER", sorted by name
  fsx-numeric.lst  "NUMBER NAME", sorted by number
Usage: make-control-lists.py OUT_DIR
"""
import pathlib
import sys

here = pathlib.Path(__file__).resolve().parent
out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
pairs = []
for line in (here / "gauges-h-key-events.tsv").read_text(encoding="ascii").splitlines():
    number, name = line.split("\t")
    pairs.append((int(number), name))
alpha = sorted(pairs, key=lambda p: (p[1], p[0]))
numeric = sorted(pairs, key=lambda p: (p[0], p[1]))
(out / "fsx-alpha.lst").write_bytes("".join(f"{n} ={k}\r\n" for k, n in alpha).encode("ascii"))
(out / "fsx-numeric.lst").write_bytes("".join(f"{k} {n}\r\n" for k, n in numeric).encode("ascii"))
