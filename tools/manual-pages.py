#!/usr/bin/env python3
"""Two pages of the built manual side by side, as one PNG (for the README).

    tools/manual-pages.py build/docs/manual.pdf 2 8 docs/screenshots/manual.png

The pages are rendered by pdftoppm (poppler-utils); nothing else is needed."""
import struct
import subprocess
import sys
import zlib


def page(pdf, number, dpi=70):
    ppm = subprocess.run(["pdftoppm", "-r", str(dpi), "-f", str(number), "-l", str(number),
                          pdf], check=True, capture_output=True).stdout
    # P6 <width> <height> <max>\n<rgb bytes>
    fields = ppm.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4]
    return width, height, [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    pdf, first, second, target = sys.argv[1:5]
    gap = 16
    w1, h1, a = page(pdf, int(first))
    w2, h2, b = page(pdf, int(second))
    height = max(h1, h2)
    grey = b"\x8a\x94\x9e"
    rows = []
    for y in range(height):
        left = a[y] if y < h1 else grey * w1
        right = b[y] if y < h2 else grey * w2
        rows.append(grey * gap + left + grey * gap + right + grey * gap)
    width = w1 + w2 + 3 * gap
    border = [grey * width] * gap
    png(target, width, height + 2 * gap, border + rows + border)


if __name__ == "__main__":
    main()
