#!/usr/bin/env python3
"""Writes a Windows icon file from the XPM drawings of one icon.

    MakeIcon.py OUTPUT.ico DRAWING.xpm...

Each drawing becomes one image of the icon, pixel for pixel, in 16 colours
(4 bits a pixel, the system's 16-colour palette) with its transparency mask.
A colour outside that palette is an error. The same drawings give the same
bytes: nothing of the time or the machine goes into the file.
"""
import re
import struct
import sys

# The system's 16 colours, in their order.
PALETTE = [
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
]


def read_xpm(path):
    with open(path, encoding="ascii") as f:
        strings = re.findall(r'"((?:[^"\\]|\\.)*)"', f.read())
    width, height, ncolors, cpp = (int(v) for v in strings[0].split()[:4])
    colours = {}
    for line in strings[1:1 + ncolors]:
        key, rest = line[:cpp], line[cpp:].split()
        value = rest[rest.index("c") + 1]
        if value.lower() == "none":
            colours[key] = None
        elif re.fullmatch(r"#[0-9A-Fa-f]{6}", value):
            rgb = int(value[1:], 16)
            if rgb not in PALETTE:
                sys.exit(f"MakeIcon.py: {path}: colour {value} is not one of the 16")
            colours[key] = PALETTE.index(rgb)
        else:
            sys.exit(f"MakeIcon.py: {path}: colour {value} is not #RRGGBB or None")
    rows = strings[1 + ncolors:1 + ncolors + height]
    if len(rows) != height or any(len(r) != width * cpp for r in rows):
        sys.exit(f"MakeIcon.py: {path}: rows do not match {width} by {height}")
    return width, height, [[colours[r[x * cpp:(x + 1) * cpp]] for x in range(width)] for r in rows]


def image(width, height, pixels):
    xor_stride = ((width * 4 + 31) // 32) * 4
    and_stride = ((width + 31) // 32) * 4
    xor, mask = bytearray(), bytearray()
    for row in reversed(pixels):  # bottom row first
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, index in enumerate(row):
            if index is None:
                bits[x // 8] |= 0x80 >> (x % 8)
                index = 0
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        xor += line
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0, len(xor) + len(mask),
                         0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", c & 0xFF, (c >> 8) & 0xFF, c >> 16, 0) for c in PALETTE)
    return header + palette + bytes(xor) + bytes(mask)


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: MakeIcon.py OUTPUT.ico DRAWING.xpm...")
    images = [(w, h, image(w, h, p)) for w, h, p in map(read_xpm, sys.argv[2:])]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for w, h, data in images:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, _, data in images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


main()
