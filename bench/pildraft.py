#!/usr/bin/python3
"""A photograph made into a calculator picture by Python's PIL, the way a
short script would do it well: the JPEG decoded at a reduced size (draft,
libjpeg's own scaling to the smallest size at least the target's), shrunk
to fit the screen, dithered (Floyd-Steinberg) to black and white or onto
the TI-84 Plus CE's palette, and written durably (fdatasync, rename, the
folder's fsync). What the converter's photo figures stand beside.

    pildraft.py convert PHOTO.jpg OUT.92i|OUT.8ci
    pildraft.py photo WIDTH HEIGHT OUT.jpg    (a photograph-like test JPEG)

The file writers here need nothing but the standard library, so that
wholeprocess.py makes its test pictures with them.
"""
import os
import struct
import sys

TI92_SCREEN = (239, 103)
CE_SIZE = (266, 165)
# The CE's colours after transparent, as the calculator names them.
CE_PALETTE = [(0, 0, 255), (255, 0, 0), (0, 0, 0), (255, 0, 255), (0, 158, 0), (255, 142, 32), (182, 32, 0),
              (0, 0, 134), (0, 146, 255), (255, 255, 0), (255, 255, 255), (231, 227, 231), (199, 195, 199),
              (142, 138, 142), (81, 85, 81)]


def ti92_picture(name, cols, rows, bitmap):
    """A whole .92i of a picture: rows of (cols + 7) // 8 bytes, 1 bits black."""
    bpr = (cols + 7) // 8
    var = name.encode()[:8]
    head = (b"**TI92**\x01\x00" + b"main".ljust(8, b"\0") + b"".ljust(40, b"\0") + b"\x01\x00"
            + b"\x52\0\0\0" + var.ljust(8, b"\0") + b"\x10\0\0\0" + struct.pack("<I", 95 + bpr * rows)
            + b"\xa5\x5a\0\0\0\0")
    data = struct.pack(">HHH", bpr * rows + 5, rows, cols) + bytes(bitmap) + b"\xdf"
    return head + data + struct.pack("<H", sum(data) & 0xFFFF)


def ce_picture(pixels):
    """A whole .8ci (Pic1, archived) of 266 x 165 palette indices, 0 transparent."""
    width, height = CE_SIZE
    packed = bytes((pixels[i] << 4) | pixels[i + 1] for i in range(0, width * height, 2))
    data = struct.pack("<H", len(packed)) + packed
    entry = struct.pack("<HHB", 13, len(data), 0x07) + b"\x60\x00".ljust(8, b"\0") + b"\x0a\x80" \
        + struct.pack("<H", len(data)) + data
    head = b"**TI83F*\x1a\x0a\x00" + b"".ljust(42, b"\0") + struct.pack("<H", len(entry))
    return head + entry + struct.pack("<H", sum(entry) & 0xFFFF)


def write_durably(path, data):
    folder = os.path.dirname(os.path.abspath(path))
    temporary = os.path.join(folder, "." + os.path.basename(path) + ".part")
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o644)
    try:
        os.write(fd, data)
        os.fdatasync(fd)
    finally:
        os.close(fd)
    os.rename(temporary, path)
    dir_fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(dir_fd)
    finally:
        os.close(dir_fd)


def fitted(size, box):
    scale = min(box[0] / size[0], box[1] / size[1], 1.0)
    return max(1, round(size[0] * scale)), max(1, round(size[1] * scale))


def convert(photo, out):
    from PIL import Image
    image = Image.open(photo)
    kind = os.path.splitext(out)[1].lower()
    if kind == ".92i":
        size = fitted(image.size, TI92_SCREEN)
        image.draft("L", size)
        picture = image.convert("L").resize(size, Image.Resampling.BOX).convert("1")
        # PIL's 1-bit rows are packed as the calculator's, with 1 white.
        bitmap = bytes(b ^ 0xFF for b in picture.tobytes())
        cols, rows = picture.size
        bpr = (cols + 7) // 8
        mask = (0xFF << (7 - (cols - 1) % 8)) & 0xFF
        bitmap = bytearray(bitmap)
        for r in range(rows):
            bitmap[r * bpr + bpr - 1] &= mask
        data = ti92_picture(os.path.splitext(os.path.basename(out))[0].lower(), cols, rows, bitmap)
    elif kind == ".8ci":
        size = fitted(image.size, CE_SIZE)
        image.draft("RGB", size)
        palette = Image.new("P", (1, 1))
        palette.putpalette([v for colour in CE_PALETTE for v in colour] + [0] * 3 * (256 - len(CE_PALETTE)))
        small = image.convert("RGB").resize(size, Image.Resampling.BOX)
        indices = small.quantize(palette=palette, dither=Image.Dither.FLOYDSTEINBERG).tobytes()
        pixels = bytearray(CE_SIZE[0] * CE_SIZE[1])
        left, top = (CE_SIZE[0] - size[0]) // 2, (CE_SIZE[1] - size[1]) // 2
        for y in range(size[1]):
            row = bytes(i + 1 for i in indices[y * size[0]:(y + 1) * size[0]])
            at = (top + y) * CE_SIZE[0] + left
            pixels[at:at + size[0]] = row
        data = ce_picture(pixels)
    else:
        raise SystemExit(f"pildraft: {out}: .92i or .8ci")
    write_durably(out, data)


def photo(width, height, out):
    """Smooth gradients, a fractal's edges and grain, compressed as a camera
    does (quality 90): what a JPEG decoder meets in a photograph."""
    from PIL import Image
    ramp = Image.linear_gradient("L").resize((width, height))
    edges = Image.effect_mandelbrot((width, height), (-2.2, -1.2, 1.0, 1.2), 60)
    grain = Image.effect_noise((width, height), 40)
    blue = Image.blend(grain, ramp.transpose(Image.Transpose.FLIP_LEFT_RIGHT), 0.5)
    Image.merge("RGB", (ramp, edges, blue)).save(out, quality=90)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "convert":
        convert(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 5 and sys.argv[1] == "photo":
        photo(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
