#!/usr/bin/env python3
"""Writes the bad-input fixtures of this folder (README.md says what each
must give). The bytes are laid out by hand, so that they do not come from
the code they test. Run it from anywhere; it rewrites them all.
"""
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def ti92_picture(rows, cols, bitmap, var=b"pic", folder=b"main"):
    bpr = (cols + 7) // 8
    assert len(bitmap) == bpr * rows
    header = (b"**TI92**" + b"\x01\x00" + folder.ljust(8, b"\0")
              + b"Corvane 2 (VESTRAND)".ljust(40, b"\0") + b"\x01\x00"
              + struct.pack("<I", 0x52) + var.ljust(8, b"\0") + b"\x10\0\0\0"
              + struct.pack("<I", 95 + bpr * rows) + b"\xa5\x5a" + b"\0\0\0\0")
    data = struct.pack(">HHH", bpr * rows + 5, rows, cols) + bitmap
    return header + data + b"\xdf" + struct.pack("<H", (sum(data) + 0xDF) & 0xFFFF)


def bmp_header(width, height, file_size):
    """A 24-bit uncompressed Windows bitmap's 54-byte header; the size of
    the pixel data is left 0, as uncompressed bitmaps may."""
    return (b"BM" + struct.pack("<IHHI", file_size, 0, 0, 54)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0,
                          0, 2835, 2835, 0, 0))


def png(width, height, rows):
    """A grey 8-bit PNG of the given rows of byte values."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write(name, data, mode="wb"):
    with open(os.path.join(HERE, name), mode) as f:
        f.write(data)


def main():
    write("one-byte.92i", b"*")

    # The largest picture the rows and columns fields can describe.
    rnd = random.Random(255)
    pixels = [[rnd.randint(0, 1) for _ in range(255)] for _ in range(255)]
    bitmap = bytearray()
    for row in pixels:
        bits = row + [0]
        for k in range(0, 256, 8):
            bitmap.append(int("".join(map(str, bits[k:k + 8])), 2))
    write("255x255.92i", ti92_picture(255, 255, bytes(bitmap), var=b"big"))
    write("255x255.pbm", b"P4\n255 255\n" + bytes(bitmap))
    write("255x255.info", "\r\n".join([
        "TI Variable : big", "TI Folder : main", "Rows :  255", "Cols :  255",
        f"Size :  {32 * 255 + 7} bytes"]).encode("latin-1"))

    # A header claiming 100000 x 100000 pixels (30 GB) over 16 bytes of data.
    write("huge-header.bmp", bmp_header(100000, 100000, 54 + 16) + b"\xff" * 16)

    # A real PNG, 8 x 8, under a bitmap's name.
    write("png-named.bmp", png(8, 8, [[0 if (x + y) % 3 == 0 else 255 for x in range(8)]
                                      for y in range(8)]))


if __name__ == "__main__":
    main()
