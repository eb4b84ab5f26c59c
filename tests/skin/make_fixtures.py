#!/usr/bin/env python3
"""Writes the skin tests' resource fixtures into the folder given as the only
argument: button faces with known pixels and a monochrome cursor.

hot.bmp, rest.bmp  40 x 24: a key frame of pure red (3 columns left and
                   right, 2 rows top and bottom) around a gradient; hot.bmp
                   has one near-red pixel RGB(254, 0, 0) at (20, 12).
wide.bmp           91 x 24, no red: seven pixels wider than an 84-pixel
                   button, every column different.
pointer.cur        32 x 32 monochrome cursor, hot spot (5, 1).
"""
import os
import struct
import sys

RED = (255, 0, 0)


def write_bmp(path, width, height, pixel):
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):          # bottom-up
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        rows.append(bytes(row))
    bits = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(bits), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(head + info + bits)


def framed(inner, near_red=None):
    def pixel(x, y):
        if x < 3 or x >= 37 or y < 2 or y >= 22:
            return RED
        if (x, y) == near_red:
            return (254, 0, 0)
        return inner(x, y)
    return pixel


def write_cursor(path):
    size = 32
    xor = bytearray(size * 4)                     # all black where drawn
    andm = bytearray(b"\xff" * (size * 4))        # transparent everywhere...
    for y in range(2, 20):                        # ...but a wedge
        for x in range(4, 4 + (y - 1) // 2 + 1):
            row = size - 1 - y                    # bottom-up
            andm[row * 4 + x // 8] &= ~(0x80 >> (x % 8)) & 0xFF
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = info + palette + bytes(xor) + bytes(andm)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 5, 1, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + image)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_bmp(os.path.join(out, "hot.bmp"), 40, 24,
              framed(lambda x, y: (20 + x * 5, 200, 40 + y * 5), near_red=(20, 12)))
    write_bmp(os.path.join(out, "rest.bmp"), 40, 24,
              framed(lambda x, y: (40 + y * 5, 60, 20 + x * 5)))
    write_bmp(os.path.join(out, "wide.bmp"), 91, 24,
              lambda x, y: (10 + x * 2, 20 + y * 8, 200 - x))
    write_cursor(os.path.join(out, "pointer.cur"))


if __name__ == "__main__":
    main()
