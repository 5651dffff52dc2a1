#!/usr/bin/env python3
"""Draw the TI-92 Corvane image resources procedurally.

Writes, next to this script:
  corvane.bmp     program icon, 32 x 32, 4 bpp BMP with a 16-entry colour table
  corvane.png     the same icon pixels as a 4-bit palette PNG
  ti92photo.bmp   About-box picture, 178 x 128, 8 bpp BMP, 30-entry colour
                  table of which exactly 16 entries are used
  icons/corvane.svg, icons/corvane-N.png (N = 16, 24, 48, 64, 128, 256)
                  the icon's design as shapes, for the desktop's icon theme:
                  the SVG, and the same shapes drawn at each size with
                  antialiased edges on a transparent background

Only the Python 3 standard library is used; every pixel is computed here.
Run:  python3 resources/draw_resources.py
"""

import math
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------------------
# File writers
# ---------------------------------------------------------------------------

def write_bmp(path, width, height, bpp, palette, rows):
    """Write an uncompressed, bottom-up, palettised Windows BMP.

    rows: list of `height` lists of palette indices, top row first.
    palette: list of (r, g, b); all of it is written and counted in biClrUsed.
    """
    assert bpp in (4, 8)
    row_bytes = (width * bpp + 31) // 32 * 4
    pixels = bytearray()
    for row in reversed(rows):                      # bottom-up
        assert len(row) == width
        if bpp == 8:
            line = bytearray(row)
        else:
            line = bytearray()
            for i in range(0, width, 2):
                hi = row[i]
                lo = row[i + 1] if i + 1 < width else 0
                line.append((hi << 4) | lo)
        line.extend(b"\0" * (row_bytes - len(line)))
        pixels += line
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0,
                       len(pixels), 2835, 2835, len(palette), 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(head + info + table + pixels)


def _png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def write_png_palette(path, width, height, bit_depth, palette, rows):
    """Write a palette (colour type 3) PNG. rows: top row first."""
    assert bit_depth in (4, 8)
    raw = bytearray()
    for row in rows:
        raw.append(0)                               # filter: none
        if bit_depth == 8:
            raw += bytes(row)
        else:
            for i in range(0, width, 2):
                lo = row[i + 1] if i + 1 < width else 0
                raw.append((row[i] << 4) | lo)
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, 3, 0, 0, 0)
    plte = b"".join(bytes(c) for c in palette)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(_png_chunk(b"IHDR", ihdr))
        f.write(_png_chunk(b"PLTE", plte))
        f.write(_png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(_png_chunk(b"IEND", b""))


# ---------------------------------------------------------------------------
# Program icon: 32 x 32, 16 colours
# ---------------------------------------------------------------------------

ICON_PALETTE = [
    (0xFF, 0xFF, 0xFF),  # 0  background white
    (0x00, 0x00, 0x00),  # 1  black
    (0x40, 0x40, 0x40),  # 2  dark grey (outline)
    (0x80, 0x80, 0x80),  # 3  grey (shade)
    (0xB8, 0xB8, 0xB8),  # 4  light grey (body)
    (0xDC, 0xDC, 0xDC),  # 5  highlight grey
    (0x8C, 0xC8, 0x5A),  # 6  screen green
    (0x1C, 0x3C, 0x10),  # 7  dark green (plotted curve)
    (0x00, 0x00, 0x80),  # 8  navy
    (0xD8, 0x20, 0x18),  # 9  red
    (0xF8, 0xD8, 0x20),  # 10 yellow
    (0x5A, 0x8C, 0x34),  # 11 mid green (screen frame)
    (0x20, 0x20, 0x20),  # 12 near-black (lower edge)
    (0x60, 0x60, 0x60),  # 13 mid-dark grey
    (0x30, 0x30, 0x90),  # 14 navy highlight
    (0xF0, 0xF0, 0xF0),  # 15 plug highlight
]


# The icon's design, in the 32 x 32 icon's pixels: draw_icon() paints it
# pixel by pixel, icon_shapes() as shapes for the desktop's other sizes.
BODY = (0, 11, 27, 29)                 # first and last column and row
SCREEN = (7, 13, 21, 20)
NAVY_KEY_ROWS = (13, 15, 17, 19)
BLACK_KEY_ROWS = (23, 25, 27)
# The link cable's bar runs diagonally up and to the right, crossing the
# body's upper-right corner; s runs along it from its centre, t across.
CABLE_CENTRE = (25.0, 12.5)
CABLE_ALONG = (1 / math.sqrt(2), -1 / math.sqrt(2))
CABLE_ACROSS = (1 / math.sqrt(2), 1 / math.sqrt(2))
BAR = (-7.5, 2.5, 1.75)                # from s, to s, half its width
BAR_CELL = 1.42                        # length of a chequer square
PLUG = (2.5, 6.8, 2.9)
PLUG_FACE = (3.1, 6.1, 2.1)            # inside the plug's dark rim
PLUG_SHINE = -0.4                      # its highlight: t below this
CORD_HALF_WIDTH = 0.85


def black_key_columns(row):
    return range(3 if row != 1 else 4, 25, 3)


def curve_y(x):
    """Height of the plotted curve over screen column x, unrounded."""
    sx0, sy0, sx1, _ = SCREEN
    t = (x - (sx0 + 1)) / (sx1 - sx0 - 1)
    return sy0 + 3.8 - 2.6 * math.sin(t * 2 * math.pi * 1.05)


def cord_points(count):
    """The cord from the plug's tail, curling up and back along the top."""
    cx, cy = CABLE_CENTRE
    ux, uy = CABLE_ALONG
    px, py = cx + 6.6 * ux, cy + 6.6 * uy
    p0, p1, p2 = (px, py), (px + 1.5, -1.0), (8.0, 3.0)
    pts = []
    for i in range(count):
        a = i / (count - 1)
        pts.append(((1 - a) ** 2 * p0[0] + 2 * a * (1 - a) * p1[0] + a * a * p2[0],
                    (1 - a) ** 2 * p0[1] + 2 * a * (1 - a) * p1[1] + a * a * p2[1]))
    return pts


def draw_icon():
    W = H = 32
    img = [[0] * W for _ in range(H)]

    def put(x, y, c):
        if 0 <= x < W and 0 <= y < H:
            img[y][x] = c

    def rect(x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                put(x, y, c)

    # --- calculator body (landscape) ---
    bx0, by0, bx1, by1 = BODY
    rect(bx0, by0, bx1, by1, 4)
    rect(bx0 + 1, by0 + 1, bx1 - 1, by0 + 2, 5)        # top highlight
    rect(bx0 + 1, by1 - 1, bx1 - 1, by1 - 1, 3)        # bottom shade
    rect(bx1 - 1, by0 + 1, bx1 - 1, by1 - 1, 3)        # right shade
    for x in range(bx0, bx1 + 1):
        put(x, by0, 2)
        put(x, by1, 12)
    for y in range(by0, by1 + 1):
        put(bx0, y, 2)
        put(bx1, y, 2)
    for (x, y) in ((bx0, by0), (bx1, by0), (bx0, by1), (bx1, by1)):
        put(x, y, 0)                                   # rounded corners
    put(bx0 + 1, by0 + 1, 2)
    put(bx1 - 1, by0 + 1, 2)
    put(bx0 + 1, by1 - 1, 2)
    put(bx1 - 1, by1 - 1, 2)

    # --- screen ---
    sx0, sy0, sx1, sy1 = SCREEN
    rect(sx0 - 1, sy0 - 1, sx1 + 1, sy1 + 1, 13)       # bezel
    rect(sx0, sy0, sx1, sy1, 6)
    for x in range(sx0, sx1 + 1):
        put(x, sy0, 11)                                # inner shadow
    for y in range(sy0, sy1 + 1):
        put(sx0, y, 11)
    # the plotted curve
    prev = None
    for x in range(sx0 + 1, sx1 + 1):
        y = max(sy0 + 1, min(sy1, round(curve_y(x))))
        if prev is not None:
            for yy in range(min(prev, y), max(prev, y) + 1):
                put(x, yy, 7)
        put(x, y, 7)
        prev = y

    # --- navy keys along the left edge ---
    for y in NAVY_KEY_ROWS:
        put(2, y, 8)
        put(3, y, 8)
        put(4, y, 14)

    # --- rows of black keys below the screen ---
    for row, y in enumerate(BLACK_KEY_ROWS):
        for x in black_key_columns(row):
            put(x, y, 1)
            put(x + 1, y, 1)

    # --- link cable: chequered bar, plug head, cord ---
    cx, cy = CABLE_CENTRE
    ux, uy = CABLE_ALONG
    vx, vy = CABLE_ACROSS
    for y in range(H):
        for x in range(W):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            s = dx * ux + dy * uy
            t = dx * vx + dy * vy
            if BAR[0] <= s < BAR[1] and abs(t) < BAR[2]:
                # chequer in the bar's own frame
                a = math.floor(s / BAR_CELL)
                b = 0 if t < 0 else 1
                put(x, y, 9 if (a + b) % 2 else 10)
            elif PLUG[0] <= s < PLUG[1] and abs(t) < PLUG[2]:
                edge = abs(t) > PLUG_FACE[2] or s > PLUG_FACE[1] or s < PLUG_FACE[0]
                put(x, y, 2 if edge else (15 if t < PLUG_SHINE else 4))
    pts = cord_points(200)
    for y in range(H):
        for x in range(W):
            if img[y][x] != 0:
                continue
            d = min(math.hypot(x + 0.5 - qx, y + 0.5 - qy) for qx, qy in pts)
            if d < CORD_HALF_WIDTH:
                put(x, y, 1)
    return img


# ---------------------------------------------------------------------------
# Desktop icons: the program icon's design as shapes
# ---------------------------------------------------------------------------
#
# Units are the 32 x 32 icon's pixels: pixel (x, y) is the square from (x, y)
# to (x + 1, y + 1). Shapes are painted in order, each over the ones before.

ICON_SIZES = (16, 24, 48, 64, 128, 256)


class Rect:
    def __init__(self, x0, y0, x1, y1, colour, radius=0.0):
        self.box = (x0, y0, x1, y1)
        self.colour = colour
        self.radius = radius

    def contains(self, x, y):
        x0, y0, x1, y1 = self.box
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        r = self.radius
        dx = max(x0 + r - x, x - (x1 - r), 0.0)
        dy = max(y0 + r - y, y - (y1 - r), 0.0)
        return dx * dx + dy * dy <= r * r

    def svg(self):
        x0, y0, x1, y1 = self.box
        rounded = ' rx="%s"' % _num(self.radius) if self.radius else ""
        return '<rect x="%s" y="%s" width="%s" height="%s"%s fill="%s"/>' % (
            _num(x0), _num(y0), _num(x1 - x0), _num(y1 - y0), rounded, _hex(self.colour))


class Polygon:
    """A convex polygon."""

    def __init__(self, points, colour):
        self.points = points
        self.colour = colour
        xs, ys = zip(*points)
        self.box = (min(xs), min(ys), max(xs), max(ys))

    def contains(self, x, y):
        sign = 0
        pts = self.points
        for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
            cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
            if cross:
                if sign and (cross > 0) != (sign > 0):
                    return False
                sign = cross
        return True

    def svg(self):
        return '<polygon points="%s" fill="%s"/>' % (
            " ".join("%s,%s" % (_num(x), _num(y)) for x, y in self.points), _hex(self.colour))


class Stroke:
    """A polyline of the given width with round joins and ends, optionally
    clipped to a rectangle."""

    def __init__(self, points, width, colour, clip=None):
        self.points = points
        self.half = width / 2
        self.colour = colour
        self.clip = clip
        xs, ys = zip(*points)
        box = (min(xs) - self.half, min(ys) - self.half, max(xs) + self.half, max(ys) + self.half)
        if clip:
            box = (max(box[0], clip[0]), max(box[1], clip[1]), min(box[2], clip[2]), min(box[3], clip[3]))
        self.box = box

    def contains(self, x, y):
        if self.clip and not (self.clip[0] <= x < self.clip[2] and self.clip[1] <= y < self.clip[3]):
            return False
        limit = self.half * self.half
        for (ax, ay), (bx, by) in zip(self.points, self.points[1:]):
            dx, dy = bx - ax, by - ay
            t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
            t = min(1.0, max(0.0, t))
            ex, ey = ax + t * dx - x, ay + t * dy - y
            if ex * ex + ey * ey <= limit:
                return True
        return False

    def svg(self, clip_id=None):
        clipped = ' clip-path="url(#%s)"' % clip_id if clip_id else ""
        return ('<polyline points="%s" fill="none" stroke="%s" stroke-width="%s" '
                'stroke-linecap="round" stroke-linejoin="round"%s/>') % (
            " ".join("%s,%s" % (_num(x), _num(y)) for x, y in self.points), _hex(self.colour),
            _num(2 * self.half), clipped)


def _num(v):
    return ("%.3f" % v).rstrip("0").rstrip(".")


def _hex(index):
    return "#%02x%02x%02x" % ICON_PALETTE[index]


def icon_shapes():
    """The shapes of draw_icon(), in the order it paints them."""
    # Cord first: the pixel icon draws it only where nothing else is.
    shapes = [Stroke(cord_points(41), 2 * CORD_HALF_WIDTH, 1)]

    # Calculator body: outline, darker lower edge, shade, face, highlight.
    bx0, by0, bx1, by1 = BODY
    shapes += [Rect(bx0, by0, bx1 + 1, by1 + 1, 12, 1.6), Rect(bx0, by0, bx1 + 1, by1, 2, 1.6),
               Rect(bx0 + 1, by0 + 1, bx1, by1, 3, 0.8), Rect(bx0 + 1, by0 + 1, bx1 - 1, by1 - 1, 4, 0.5),
               Rect(bx0 + 1, by0 + 1, bx1 - 1, by0 + 3, 5, 0.5)]

    # Screen in its bezel, shadowed along the top and left, and its curve.
    sx0, sy0, sx1, sy1 = SCREEN
    shapes += [Rect(sx0 - 1, sy0 - 1, sx1 + 2, sy1 + 2, 13), Rect(sx0, sy0, sx1 + 1, sy1 + 1, 6),
               Rect(sx0, sy0, sx1 + 1, sy0 + 1, 11), Rect(sx0, sy0, sx0 + 1, sy1 + 1, 11)]
    curve = [(x + 0.5, max(sy0 + 1, min(sy1, curve_y(x))) + 0.5) for x in range(sx0 + 1, sx1 + 1)]
    shapes.append(Stroke(curve, 1.1, 7, clip=(sx0 + 1, sy0 + 1, sx1 + 1, sy1 + 1)))

    # Navy keys along the left edge, rows of black keys below the screen.
    for y in NAVY_KEY_ROWS:
        shapes += [Rect(2, y, 4, y + 1, 8, 0.3), Rect(4, y, 5, y + 1, 14, 0.3)]
    for row, y in enumerate(BLACK_KEY_ROWS):
        shapes += [Rect(x, y, x + 2, y + 1, 1, 0.3) for x in black_key_columns(row)]

    # Link cable: chequered bar and plug head, in the bar's own frame.
    cx, cy = CABLE_CENTRE
    ux, uy = CABLE_ALONG
    vx, vy = CABLE_ACROSS

    def quad(s0, s1, t0, t1):
        return [(cx + s * ux + t * vx, cy + s * uy + t * vy)
                for s, t in ((s0, t0), (s1, t0), (s1, t1), (s0, t1))]

    for a in range(math.floor(BAR[0] / BAR_CELL), math.ceil(BAR[1] / BAR_CELL)):
        s0, s1 = max(a * BAR_CELL, BAR[0]), min((a + 1) * BAR_CELL, BAR[1])
        if s0 < s1:
            shapes.append(Polygon(quad(s0, s1, -BAR[2], 0.0), 9 if a % 2 else 10))
            shapes.append(Polygon(quad(s0, s1, 0.0, BAR[2]), 10 if a % 2 else 9))
    shapes += [Polygon(quad(PLUG[0], PLUG[1], -PLUG[2], PLUG[2]), 2),
               Polygon(quad(PLUG_FACE[0], PLUG_FACE[1], -PLUG_FACE[2], PLUG_SHINE), 15),
               Polygon(quad(PLUG_FACE[0], PLUG_FACE[1], PLUG_SHINE, PLUG_FACE[2]), 4)]
    return shapes


def icon_svg(shapes):
    clips, body = [], []
    for shape in shapes:
        if isinstance(shape, Stroke) and shape.clip:
            clip_id = "clip%d" % len(clips)
            x0, y0, x1, y1 = shape.clip
            clips.append('<clipPath id="%s"><rect x="%s" y="%s" width="%s" height="%s"/></clipPath>'
                         % (clip_id, _num(x0), _num(y0), _num(x1 - x0), _num(y1 - y0)))
            body.append(shape.svg(clip_id))
        else:
            body.append(shape.svg())
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">',
             '<title>TI-92 Corvane</title>']
    if clips:
        lines += ["<defs>"] + clips + ["</defs>"]
    return "\n".join(lines + body + ["</svg>", ""])


def render_icon(shapes, size):
    """RGBA rows of the shapes at size x size: each pixel the average of a
    grid of samples, transparent where no shape covers it."""
    grid = max(4, 128 // size)
    n = size * grid
    unit = n / 32.0
    samples = bytearray(b"\xff") * (n * n)           # 0xff: nothing there
    for index, shape in enumerate(shapes):
        x0, y0, x1, y1 = shape.box
        for j in range(max(0, math.floor(y0 * unit)), min(n, math.ceil(y1 * unit))):
            y = (j + 0.5) / unit
            row = j * n
            for i in range(max(0, math.floor(x0 * unit)), min(n, math.ceil(x1 * unit))):
                if shape.contains((i + 0.5) / unit, y):
                    samples[row + i] = shape.colour
    rows = []
    per_pixel = grid * grid
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = covered = 0
            for j in range(py * grid, (py + 1) * grid):
                for c in samples[j * n + px * grid:j * n + (px + 1) * grid]:
                    if c != 0xFF:
                        cr, cg, cb = ICON_PALETTE[c]
                        r, g, b, covered = r + cr, g + cg, b + cb, covered + 1
            if covered:
                row.append((round(r / covered), round(g / covered), round(b / covered),
                            round(255 * covered / per_pixel)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def write_png_rgba(path, rows):
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)                               # filter: none
        for pixel in row:
            raw += bytes(pixel)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(_png_chunk(b"IHDR", ihdr))
        f.write(_png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(_png_chunk(b"IEND", b""))


# ---------------------------------------------------------------------------
# About picture: 178 x 128, 16 of 30 colour-table entries used
# ---------------------------------------------------------------------------

PHOTO_USED = [
    (0xFF, 0xFF, 0xFF),  # 0  white (background)
    (0x10, 0x11, 0x14),  # 1  near-black
    (0x1E, 0x20, 0x24),  # 2  charcoal greys ...
    (0x2B, 0x2E, 0x33),  # 3
    (0x39, 0x3C, 0x42),  # 4
    (0x48, 0x4C, 0x52),  # 5
    (0x5A, 0x5E, 0x64),  # 6
    (0x6E, 0x72, 0x78),  # 7
    (0x86, 0x8A, 0x8F),  # 8
    (0xA0, 0xA3, 0xA7),  # 9
    (0xBC, 0xBE, 0xC1),  # 10
    (0xD9, 0xDA, 0xDC),  # 11 light grey
    (0x34, 0x3F, 0x52),  # 12 dark blue-grey
    (0x4A, 0x5A, 0x72),  # 13 blue-grey
    (0x66, 0x78, 0x92),  # 14 light blue-grey
    (0x8C, 0x9C, 0xB4),  # 15 pale blue-grey
]
# Fourteen further table entries that the picture leaves unused.
PHOTO_SPARE = [(v, v, v) for v in
               (0x08, 0x18, 0x28, 0x34, 0x42, 0x52, 0x64,
                0x7A, 0x94, 0xAE, 0xC8, 0xE4, 0xEE, 0xF6)]
PHOTO_PALETTE = PHOTO_USED + PHOTO_SPARE


def _solve(a, b):
    """Gaussian elimination for a small dense system."""
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c:
                f = m[r][c] / m[c][c]
                for k in range(c, n + 1):
                    m[r][k] -= f * m[c][k]
    return [m[i][n] / m[i][i] for i in range(n)]


def _homography(src, dst):
    """3x3 projective map taking the four src points onto the dst points."""
    a, b = [], []
    for (x, y), (u, v) in zip(src, dst):
        a.append([x, y, 1, 0, 0, 0, -u * x, -u * y])
        b.append(u)
        a.append([0, 0, 0, x, y, 1, -v * x, -v * y])
        b.append(v)
    h = _solve(a, b)
    return h + [1.0]


def _apply(h, x, y):
    w = h[6] * x + h[7] * y + h[8]
    return ((h[0] * x + h[1] * y + h[2]) / w,
            (h[3] * x + h[4] * y + h[5]) / w)


def _rrect_sd(u, v, x0, y0, x1, y1, r):
    """Signed distance to a rounded rectangle (negative inside)."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(u - cx) - hx, abs(v - cy) - hy
    out = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return out + min(max(qx, qy), 0.0) - r


def _smooth(e0, e1, x):
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


# Flat layout of the calculator's face, in case units (0..CW x 0..CH).
CW, CH = 220.0, 140.0
LCD = (52.0, 13.0, 158.0, 67.0)


def _lcd_plot(u, v):
    """Darkness (0..1) of the graph screen contents at (u, v)."""
    x0, y0, x1, y1 = LCD
    ink = 0.0
    # toolbar across the top, with a rule below it
    if y0 + 1.2 <= v <= y0 + 5.2:
        for i in range(7):
            tx = x0 + 3 + i * 14.5
            if tx <= u <= tx + 9.5:
                ink = max(ink, 0.75)
            if abs(u - (tx + 12.2)) < 0.45:
                ink = max(ink, 0.8)
    if abs(v - (y0 + 6.6)) < 0.55:
        ink = 1.0
    # status line along the bottom
    if abs(v - (y1 - 5.2)) < 0.5:
        ink = max(ink, 1.0)
    if y1 - 3.9 <= v <= y1 - 1.3 and (x0 + 3 <= u <= x0 + 20 or
                                       x0 + 46 <= u <= x0 + 58):
        ink = max(ink, 0.65)
    gy0, gy1 = y0 + 7.5, y1 - 6.0
    if not (gy0 <= v <= gy1):
        return ink
    ox, oy = x0 + 30.0, (gy0 + gy1) / 2 + 2.0
    # axes with ticks
    if abs(v - oy) < 0.5 or abs(u - ox) < 0.5:
        ink = max(ink, 0.95)
    if abs(v - oy) < 1.6 and abs(((u - ox) / 8.0) - round((u - ox) / 8.0)) * 8 < 0.45:
        ink = max(ink, 0.9)
    if abs(u - ox) < 1.6 and abs(((v - oy) / 8.0) - round((v - oy) / 8.0)) * 8 < 0.45:
        ink = max(ink, 0.9)
    # the plotted curve: a damped wave
    def f(x):
        t = (x - ox) / 10.0
        return oy - 15.0 * math.sin(t * 1.3) * math.exp(-0.12 * abs(t)) - 0.0

    fu = f(u)
    slope = (f(u + 0.05) - f(u - 0.05)) / 0.1
    d = abs(v - fu) / math.sqrt(1 + slope * slope)
    if d < 0.85:
        ink = 1.0
    # a second, dotted curve
    g = oy + 0.06 * (u - ox) ** 2 / 4.0 - 12.0
    gs = 0.03 * (u - ox)
    d2 = abs(v - g) / math.sqrt(1 + gs * gs)
    if d2 < 0.7 and math.fmod(abs(u - ox), 3.0) < 1.6:
        ink = max(ink, 0.8)
    return ink


# Keys: (x0, y0, x1, y1, kind)
def _build_keys():
    keys = []
    # function keys F1..F8 at the left: two columns of four
    for r in range(4):
        for c in range(2):
            x = 10 + c * 17
            y = 14 + r * 13.5
            keys.append((x, y, x + 14, y + 9, "fn"))
    # letter keyboard below the display
    rows = [(13.0, 10), (19.0, 9), (25.0, 7)]
    for ri, (start, n) in enumerate(rows):
        y = 82 + ri * 14
        for i in range(n):
            x = start + i * 13.0
            keys.append((x, y, x + 10.5, y + 9.5, "key"))
        if ri == 0:
            keys.append((start - 13 + 2, y, start - 2.5, y + 9.5, "dark"))
        if ri == 2:
            keys.append((start - 18, y, start - 2.5, y + 9.5, "dark"))
            x = start + n * 13.0
            keys.append((x, y, x + 18, y + 9.5, "dark"))
    # bottom row: modifiers and a wide space bar
    y = 124
    keys.append((8, y, 22, y + 9.5, "dark"))
    keys.append((25, y, 39, y + 9.5, "dark"))
    keys.append((42, y, 104, y + 9.5, "key"))
    keys.append((107, y, 121, y + 9.5, "dark"))
    keys.append((124, y, 138, y + 9.5, "dark"))
    # numeric block to the right
    for r in range(4):
        for c in range(4):
            x = 150 + c * 16.0
            y = 82 + r * 14
            kind = "num" if c < 3 else "op"
            keys.append((x, y, x + 13, y + 9.5, kind))
    # small keys beside the display, right-hand side
    keys.append((170, 6, 182, 13, "dark"))
    keys.append((200, 6, 212, 13, "dark"))
    return keys


KEYS = _build_keys()
PAD = (191.0, 36.0)          # cursor pad centre


def _key_colour(kind, u, v, k):
    x0, y0, x1, y1, _ = k
    base = {"fn": (0x5A, 0x6B, 0x86), "key": (0x5E, 0x62, 0x68),
            "dark": (0x40, 0x44, 0x4A), "num": (0x80, 0x84, 0x8A),
            "op": (0x5E, 0x6E, 0x88)}[kind]
    t = (v - y0) / (y1 - y0)
    s = (u - x0) / (x1 - x0)
    light = 1.18 - 0.32 * t - 0.06 * s
    sd = _rrect_sd(u, v, x0, y0, x1, y1, 2.2)
    if sd > -1.0:                                   # rounded rim
        light *= 0.78 if (t > 0.5) else 1.12
    r, g, b = (c * light for c in base)
    # a pale legend mark in the middle of letter and number keys
    if kind in ("key", "num", "fn", "op") and x1 - x0 < 20:
        mx, my = (x0 + x1) / 2, y0 + (y1 - y0) * 0.45
        if abs(u - mx) < 1.8 and abs(v - my) < 1.8:
            r, g, b = r + 70, g + 70, b + 72
    return (r, g, b)


def _case_colour(u, v):
    """Colour of the calculator's face at flat position (u, v)."""
    # charcoal case with a soft gradient and sheen
    sd = _rrect_sd(u, v, 0, 0, CW, CH, 14.0)
    base = 0x3C - 0x12 * (v / CH) - 0x04 * (u / CW)
    sheen = 14.0 * math.exp(-(((u - 60) / 70.0) ** 2 + ((v - 20) / 30.0) ** 2))
    lum = base + sheen
    if sd > -2.5:                                   # bevelled rim
        if v < 8 or u < 8:
            lum += 22 * _smooth(-2.5, 0, sd)
        else:
            lum -= 10 * _smooth(-2.5, 0, sd)
    col = (lum, lum * 1.02 + 1, lum * 1.07 + 2)

    # key shadows (keys sit above the face; light from the upper left)
    for k in KEYS:
        x0, y0, x1, y1, kind = k
        if x0 - 1 <= u <= x1 + 2.5 and y0 - 1 <= v <= y1 + 2.5:
            if _rrect_sd(u, v, x0, y0, x1, y1, 2.2) <= 0:
                return _key_colour(kind, u, v, k)
            if _rrect_sd(u - 1.3, v - 1.6, x0, y0, x1, y1, 2.2) <= 0:
                col = tuple(c * 0.55 for c in col)

    # display bezel and screen
    bz = _rrect_sd(u, v, 45, 6, 165, 74, 5.0)
    if bz <= 0:
        lz = _rrect_sd(u, v, *LCD, 1.2)
        if lz <= 0:
            x0, y0, x1, y1 = LCD
            g = 0xB8 - 0x16 * ((u - x0) / (x1 - x0)) - 0x0A * ((v - y0) / (y1 - y0))
            g += 8.0 * math.exp(-(((u - 80) / 40.0) ** 2 + ((v - 22) / 14.0) ** 2))
            # inner shadow along the top and left edges
            g -= 26 * (1 - _smooth(0, 2.2, v - y0)) + 18 * (1 - _smooth(0, 2.2, u - x0))
            ink = _lcd_plot(u, v)
            g = g * (1 - ink) + 0x1C * ink
            return (g, g + 1, g - 1)
        lum = 0x26 + 6 * (1 - (v - 6) / 68.0)
        if bz > -1.4:
            lum += 14 if v < 40 else -6
        if lz < 1.2:                                # lip around the glass
            lum -= 8
        return (lum, lum * 1.02, lum * 1.08)

    # circular cursor pad
    du, dv = u - PAD[0], v - PAD[1]
    rr = math.hypot(du, dv)
    if rr <= 19.0:
        if rr > 16.5:                               # recessed ring
            return tuple(c * 0.6 for c in col)
        ang = math.atan2(dv, du)
        shade = 0.5 + 0.5 * (-(du + dv) / (rr * 1.414 + 1e-9))
        lum = 0x62 + 0x30 * shade * (rr / 16.5) ** 1.5
        # raised arrow bumps at the four compass points
        for a in (0.0, math.pi / 2, math.pi, -math.pi / 2):
            da = math.atan2(math.sin(ang - a), math.cos(ang - a))
            if 9.0 < rr < 14.5 and abs(da) < (14.5 - rr) / 14.0:
                lum += 38 if abs(a + math.pi / 2) < 1 or a == math.pi else 18
        if rr < 4.5:                                # centre dimple
            lum -= 18 * (1 - rr / 4.5)
        if rr > 15.5:
            lum -= 20
        return (lum, lum * 1.02, lum * 1.06)

    # "TI-92" lettering below the pad
    if _text_ink(u, v):
        return (0xC8, 0xCA, 0xCE)
    return col


_FONT = {
    "T": ("111", "010", "010", "010", "010"),
    "I": ("111", "010", "010", "010", "111"),
    "-": ("000", "000", "111", "000", "000"),
    "9": ("111", "101", "111", "001", "111"),
    "2": ("111", "001", "111", "100", "111"),
}


def _text_ink(u, v, text="TI-92", ox=177.0, oy=61.0, px=1.5):
    if not (oy <= v < oy + 5 * px):
        return False
    gx = (u - ox) / px
    if gx < 0:
        return False
    ci, col = int(gx // 4), int(gx % 4)
    if ci >= len(text) or col >= 3:
        return False
    row = int((v - oy) / px)
    return _FONT[text[ci]][row][col] == "1"


BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def _nearest(rgb, palette):
    r, g, b = rgb
    best, bi = None, 0
    for i, (pr, pg, pb) in enumerate(palette):
        d = 0.30 * (r - pr) ** 2 + 0.50 * (g - pg) ** 2 + 0.20 * (b - pb) ** 2
        if best is None or d < best:
            best, bi = d, i
    return bi


def draw_photo():
    W, H = 178, 128
    # Where the case face lands in the picture: a mild trapezoid, the far
    # (top) edge a little narrower, as if the camera looks down a little.
    quad = [(14.0, 9.0), (164.0, 9.0), (173.0, 110.0), (5.0, 110.0)]
    to_flat = _homography(quad, [(0, 0), (CW, 0), (CW, CH), (0, CH)])
    thick = 6.0                                     # visible front edge
    rng = random.Random(92)
    ss = 3
    offs = [((i + 0.5) / ss, (j + 0.5) / ss) for j in range(ss) for i in range(ss)]

    def inside(x, y):
        u, v = _apply(to_flat, x, y)
        return _rrect_sd(u, v, 0, 0, CW, CH, 14.0) <= 0, u, v

    img = []
    for y in range(H):
        row = []
        for x in range(W):
            acc = [0.0, 0.0, 0.0]
            cover = 0
            for (ox, oy) in offs:
                sx, sy = x + ox, y + oy
                ok, u, v = inside(sx, sy)
                if ok:
                    c = _case_colour(u, v)
                    cover += 1
                else:
                    c = None
                    for d in (1.5, 3.0, 4.5, thick):
                        ok2, u2, v2 = inside(sx, sy - d)
                        if ok2:
                            # front / side face of the case, darker,
                            # with a thin catch-light at its upper edge
                            lum = 0x22 - 0x0C * (d / thick)
                            if d <= 1.5 and v2 > CH - 4:
                                lum += 10
                            lum += 6 * (u2 / CW)
                            c = (lum, lum * 1.02, lum * 1.06)
                            cover += 1
                            break
                    if c is None:
                        c = (255.0, 255.0, 255.0)
                acc[0] += c[0]
                acc[1] += c[1]
                acc[2] += c[2]
            if cover == 0:
                row.append(0)                       # pure white background
                continue
            n = len(offs)
            noise = rng.uniform(-3.0, 3.0)
            dith = (BAYER4[y % 4][x % 4] / 15.0 - 0.5) * 16.0
            rgb = tuple(a / n + noise + dith for a in acc)
            row.append(_nearest(rgb, PHOTO_USED))
        img.append(row)
    return img


def main():
    icon = draw_icon()
    write_bmp(os.path.join(HERE, "corvane.bmp"), 32, 32, 4, ICON_PALETTE, icon)
    write_png_palette(os.path.join(HERE, "corvane.png"), 32, 32, 4,
                      ICON_PALETTE, icon)
    photo = draw_photo()
    used = {i for row in photo for i in row}
    assert used <= set(range(len(PHOTO_USED)))
    if len(used) != len(PHOTO_USED):
        raise SystemExit("photo uses %d colours, expected %d"
                         % (len(used), len(PHOTO_USED)))
    write_bmp(os.path.join(HERE, "ti92photo.bmp"), 178, 128, 8,
              PHOTO_PALETTE, photo)

    icons = os.path.join(HERE, "icons")
    os.makedirs(icons, exist_ok=True)
    shapes = icon_shapes()
    with open(os.path.join(icons, "corvane.svg"), "w") as f:
        f.write(icon_svg(shapes))
    for size in ICON_SIZES:
        write_png_rgba(os.path.join(icons, "corvane-%d.png" % size), render_icon(shapes, size))


if __name__ == "__main__":
    main()
