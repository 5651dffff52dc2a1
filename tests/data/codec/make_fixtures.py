#!/usr/bin/env python3
"""Writes the TI-92 picture fixtures of this folder.

Each NAME.92i that must decode sits beside NAME.pbm (plain PBM, 1 = black:
the pixels it must give) and NAME.info (its info text, CR LF between lines).
The ones with default header fields and no padding bits set are also what
the writer must produce from the .pbm (variable "pic", folder "main").
Each NAME.92i that must be refused sits beside NAME.error (the CodecError).
The bytes are laid out here by hand, field by field, so that the fixtures do
not come from the code they test. Run it from anywhere; it rewrites them all.
"""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def bpr_of(cols):
    return (cols + 7) // 8


def header(var=b"pic", folder=b"main", comment=b"Corvane 2 (VESTRAND)",
           file_size=0, signature=b"**TI92**", count=1, offset=0x52,
           var_type=0x10, marker=b"\xa5\x5a"):
    h = (signature + b"\x01\x00" + folder.ljust(8, b"\0")[:8]
         + comment.ljust(40, b"\0") + struct.pack("<H", count)
         + struct.pack("<I", offset) + var.ljust(8, b"\0")[:8]
         + bytes([var_type, 0, 0, 0]) + struct.pack("<I", file_size)
         + marker + b"\0\0\0\0")
    assert len(h) == 0x56
    return h


def picture(rows, cols, bitmap, data_size=None, rows_field=None, cols_field=None,
            trailer=True, checksum=None, **fields):
    bpr = bpr_of(cols)
    assert len(bitmap) == bpr * rows
    if data_size is None:
        data_size = bpr * rows + 5
    data = (struct.pack(">H", data_size)
            + struct.pack(">H", rows if rows_field is None else rows_field)
            + struct.pack(">H", cols if cols_field is None else cols_field)
            + bytes(bitmap))
    fields.setdefault("file_size", 95 + bpr * rows)
    out = header(**fields) + data
    if trailer:
        out += b"\xdf"
        total = sum(data) + 0xDF
        out += struct.pack("<H", (total if checksum is None else checksum) & 0xFFFF)
    return out


def pack(pixels, cols, pad_with_ones=False):
    """Rows of 0/1 lists to bitmap bytes, most significant bit leftmost."""
    out = bytearray()
    for row in pixels:
        bits = list(row) + [1 if pad_with_ones else 0] * (bpr_of(cols) * 8 - cols)
        for k in range(0, len(bits), 8):
            out.append(int("".join(map(str, bits[k:k + 8])), 2))
    return bytes(out)


def grid(rows, cols, black=()):
    g = [[0] * cols for _ in range(rows)]
    for x, y in black:
        g[y][x] = 1
    return g


def info(var, folder, rows, cols, size):
    return "\r\n".join([f"TI Variable : {var}", f"TI Folder : {folder}",
                        f"Rows :  {rows}", f"Cols :  {cols}", f"Size :  {size} bytes"])


def write(name, data, pixels=None, cols=None, info_text=None, error=None):
    with open(os.path.join(HERE, name + ".92i"), "wb") as f:
        f.write(data)
    if error is not None:
        with open(os.path.join(HERE, name + ".error"), "w") as f:
            f.write(error + "\n")
        return
    rows = len(pixels)
    with open(os.path.join(HERE, name + ".pbm"), "w") as f:
        f.write(f"P1\n{cols} {rows}\n")
        for row in pixels:
            f.write(" ".join(map(str, row)) + "\n")
    with open(os.path.join(HERE, name + ".info"), "wb") as f:
        f.write(info_text.encode("latin-1"))


def main():
    # Bytes 0x80 0x01 / 0xFF 0x00: (0,0), (15,0) and (0..7,1).
    g = grid(2, 16, [(0, 0), (15, 0)] + [(x, 1) for x in range(8)])
    write("16x2", picture(2, 16, [0x80, 0x01, 0xFF, 0x00]), g, 16, info("pic", "main", 2, 16, 11))

    # Padding bits set in the file are never drawn.
    g = grid(2, 10, [(x, 0) for x in range(10)] + [(0, 1), (9, 1)])
    write("10x2-padding-set", picture(2, 10, [0xFF, 0xFF, 0x80, 0x7F]), g, 10,
          info("pic", "main", 2, 10, 11))

    # Black at (0,0) and (9,1): bytes 0x80 0x00 / 0x00 0x40.
    g = grid(2, 10, [(0, 0), (9, 1)])
    write("10x2", picture(2, 10, [0x80, 0x00, 0x00, 0x40]), g, 10, info("pic", "main", 2, 10, 11))

    # bpr 2, every row's last byte carries pixels.
    g = grid(3, 12, [(0, 0), (11, 0), (8, 1), (3, 2), (10, 2), (11, 2)])
    write("12x3", picture(3, 12, pack(g, 12)), g, 12, info("pic", "main", 3, 12, 13))

    # bpr 3 (odd): each row's last word takes the next row's first byte,
    # and after the last row the tag, whose bits must not be drawn.
    g = grid(3, 20, [(0, 0), (19, 0), (16, 1), (17, 1), (19, 2), (7, 2), (8, 2)])
    write("20x3-odd-bpr", picture(3, 20, pack(g, 20, pad_with_ones=True)), g, 20,
          info("pic", "main", 3, 20, 16))

    # The smallest full picture: 96 bytes.
    g = grid(1, 8, [(0, 0), (2, 0), (7, 0)])
    write("8x1", picture(1, 8, pack(g, 8)), g, 8, info("pic", "main", 1, 8, 8))

    # High bytes of the rows and columns fields are ignored: 0x0103, 0x0208.
    g = grid(3, 8, [(1, 0), (6, 2)])
    write("high-bytes-ignored", picture(3, 8, pack(g, 8), rows_field=0x0103, cols_field=0x0208),
          g, 8, info("pic", "main", 3, 8, 10))

    # Names that fill their 8 bytes have no 0x00 to cut at.
    g = grid(1, 8, [(4, 0)])
    write("names-of-8", picture(1, 8, pack(g, 8), var=b"ABCDEFGH", folder=b"FOLDER12"),
          g, 8, info("ABCDEFGH", "FOLDER12", 1, 8, 8))

    # Bytes after the first 0x00 of a name field do not count.
    g = grid(1, 8, [])
    write("names-cut-at-nul", picture(1, 8, pack(g, 8), var=b"ab\0cdefg", folder=b"x\0yz"),
          g, 8, info("ab", "x", 1, 8, 8))

    # No columns: the rows are still there, with nothing to draw.
    write("0-cols", picture(5, 0, b""), grid(5, 0), 0, info("pic", "main", 5, 0, 7))
    write("0-rows", picture(0, 16, b""), grid(0, 16), 16, info("pic", "main", 0, 16, 7))

    # A file that ends with its bitmap: no tag, no checksum.
    g = grid(2, 16, [(0, 0), (15, 1), (8, 1)])
    write("no-trailer", picture(2, 16, pack(g, 16), trailer=False), g, 16,
          info("pic", "main", 2, 16, 11))

    # bpr 3 and no trailer: the last word's second byte lies past the end.
    g = grid(1, 24, [(0, 0), (23, 0), (16, 0)])
    write("odd-word-past-end", picture(1, 24, pack(g, 24), trailer=False), g, 24,
          info("pic", "main", 1, 24, 10))

    # Nothing but the layout is trusted: wrong signature, type, count,
    # data offset, marker, file size and checksum are all decoded alike.
    g = grid(2, 9, [(0, 0), (8, 0), (4, 1)])
    write("nothing-checked", picture(2, 9, pack(g, 9), signature=b"GARBAGE!", var_type=0x0C,
                                     count=7, offset=0x1234, marker=b"\0\0", file_size=3,
                                     checksum=0xBEEF), g, 9, info("pic", "main", 2, 9, 11))

    # The data-size field is unsigned; Size adds the two checksum bytes.
    g = grid(1, 8, [(0, 0)])
    write("data-size-ffff", picture(1, 8, pack(g, 8), data_size=0xFFFF), g, 8,
          info("pic", "main", 1, 8, 65537))
    write("data-size-8000", picture(1, 8, pack(g, 8), data_size=0x8000), g, 8,
          info("pic", "main", 1, 8, 32770))
    write("data-size-0", picture(1, 8, pack(g, 8), data_size=0), g, 8,
          info("pic", "main", 1, 8, 2))

    # The largest picture the viewer writes, with random pixels.
    rnd = random.Random(92)
    g = [[rnd.randint(0, 1) for _ in range(239)] for _ in range(103)]
    write("239x103-random", picture(103, 239, pack(g, 239)), g, 239,
          info("pic", "main", 103, 239, 30 * 103 + 7))

    # Too short: the bitmap of 8x4 needs 4 bytes, 3 are there.
    full = picture(4, 8, bytes(4), trailer=False)
    write("bitmap-cut-short", full[:-1], error="TooShort")
    write("header-only", full[:0x50], error="TooShort")
    write("empty", b"", error="TooShort")


if __name__ == "__main__":
    main()
