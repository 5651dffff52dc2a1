#!/usr/bin/env python3
"""Writes small Windows bitmaps of many layouts into seeds/bitmap/, so the
bitmap fuzzer starts from every header and pixel format the reader meets."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds", "bitmap")


def info_header(size, w, h, bpp, compression=0, image_size=0, colours=0):
    head = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, compression, image_size, 2835, 2835, colours, 0)
    if size == 40:
        return head
    # V4/V5: masks, colour space and the rest, zero where unused
    masks = struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    rest = b"\0" * (size - 40 - 16)
    return struct.pack("<I", size) + head[4:] + masks + rest


def bmp(header, palette, pixels):
    offset = 14 + len(header) + len(palette)
    size = offset + len(pixels)
    return b"BM" + struct.pack("<IHHI", size, 0, 0, offset) + header + palette + pixels


def rows(w, h, bpp, value):
    stride = (w * bpp + 31) // 32 * 4
    out = b""
    for y in range(h):
        row = bytearray(stride)
        for x in range(w):
            v = value(x, y)
            if bpp == 1:
                row[x // 8] |= v << (7 - x % 8)
            elif bpp == 4:
                row[x // 2] |= v << (4 * (1 - x % 2))
            elif bpp == 8:
                row[x] = v
            else:
                n = bpp // 8
                row[x * n:x * n + n] = v.to_bytes(n, "little")
        out += bytes(row)
    return out


def grey_palette(n):
    return b"".join(bytes([i * 255 // (n - 1)] * 3 + [0]) for i in range(n))


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    w, h = 5, 3
    chess = lambda x, y: (x + y) % 2
    write("1bpp-5x3.bmp", bmp(info_header(40, w, h, 1, colours=2), grey_palette(2), rows(w, h, 1, chess)))
    write("4bpp-5x3.bmp", bmp(info_header(40, w, h, 4, colours=16), grey_palette(16),
                              rows(w, h, 4, lambda x, y: (x * 3 + y) % 16)))
    write("8bpp-5x3.bmp", bmp(info_header(40, w, h, 8, colours=256), grey_palette(256),
                              rows(w, h, 8, lambda x, y: x * 50 + y)))
    write("24bpp-5x3.bmp", bmp(info_header(40, w, h, 24), b"", rows(w, h, 24, lambda x, y: 0xFFFFFF * chess(x, y))))
    write("32bpp-5x3.bmp", bmp(info_header(40, w, h, 32), b"", rows(w, h, 32, lambda x, y: 0x00FF00 * chess(x, y))))
    write("top-down-5x3.bmp", bmp(info_header(40, w, -h, 24), b"", rows(w, h, 24, lambda x, y: 0x0000FF * (x == y))))
    masks565 = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    write("16bpp-565-5x3.bmp", bmp(info_header(40, w, h, 16, compression=3), masks565,
                                   rows(w, h, 16, lambda x, y: 0xF800 * chess(x, y))))
    write("32bpp-v5-alpha-5x3.bmp", bmp(info_header(124, w, h, 32, compression=3), b"",
                                        rows(w, h, 32, lambda x, y: 0x80000000 | 0xFF * x)))
    core = struct.pack("<IHHHH", 12, w, h, 1, 8)
    write("os2-core-8bpp-5x3.bmp", bmp(core, b"".join(bytes([i, i, i]) for i in range(256)),
                                       rows(w, h, 8, lambda x, y: x * 60)))
    # Run-length encoded: a run, an absolute run, a delta, end of line and of bitmap.
    rle8 = bytes([3, 1, 0, 3, 2, 0, 2, 0, 0, 0, 2, 1, 0, 1, 0, 0, 5, 2, 0, 1])
    write("rle8-5x3.bmp", bmp(info_header(40, w, h, 8, compression=1, image_size=len(rle8), colours=4),
                              grey_palette(4), rle8))
    rle4 = bytes([5, 0x12, 0, 0, 0, 4, 0x34, 0x50, 0, 0, 3, 0xF0, 0, 1])
    write("rle4-5x3.bmp", bmp(info_header(40, w, h, 4, compression=2, image_size=len(rle4), colours=16),
                              grey_palette(16), rle4))
    # The largest picture the viewer takes, and one column more.
    write("1bpp-239x103.bmp", bmp(info_header(40, 239, 103, 1, colours=2), grey_palette(2),
                                  rows(239, 103, 1, lambda x, y: (x * y) % 3 == 0)))
    write("1bpp-240x1.bmp", bmp(info_header(40, 240, 1, 1, colours=2), grey_palette(2),
                                rows(240, 1, 1, chess)))


if __name__ == "__main__":
    main()
