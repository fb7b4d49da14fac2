#!/usr/bin/env python3
"""Draws the program icon: a sensor chip with three axis arrows.

Writes Halvik_Gsensor_Utility.ico beside this script, 13 images in this order:
48, 32, 24, 16 px at 4 bpp; the same at 8 bpp; 256 px at 32 bpp as PNG; 48, 32, 24, 16 px
at 32 bpp. Python 3 standard library only; the output is the same on every run.

    python3 make_icon.py
"""

import math
import os
import struct
import zlib

ICON_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Halvik_Gsensor_Utility.ico")

SMALL_SIZES = (48, 32, 24, 16)
PNG_SIZE = 256
IMAGE_ORDER = ([(s, 4) for s in SMALL_SIZES] + [(s, 8) for s in SMALL_SIZES]
               + [(PNG_SIZE, 32)] + [(s, 32) for s in SMALL_SIZES])

# Colours (r, g, b).
PIN = (176, 184, 192)
BODY = (40, 48, 60)
BODY_EDGE = (90, 100, 112)
MARK = (200, 210, 218)
AXIS_X = (231, 76, 60)
AXIS_Y = (39, 174, 96)
AXIS_Z = (52, 152, 219)

# The standard 16-colour palette for the 4 bpp images.
VGA_PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def colour_cube_palette():
    """216 web-safe colours and a 40-step grey ramp: 256 entries for the 8 bpp images."""
    levels = (0, 51, 102, 153, 204, 255)
    cube = [(r, g, b) for r in levels for g in levels for b in levels]
    greys = [(round(i * 255 / 41),) * 3 for i in range(1, 41)]
    return cube + greys


# ---- Geometry, in pixels with y pointing down -------------------------------------


def in_rounded_rect(x, y, x0, y0, x1, y1, radius):
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + radius), x1 - radius)
    cy = min(max(y, y0 + radius), y1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def near_segment(x, y, ax, ay, bx, by, half_width):
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= half_width ** 2


def in_triangle(x, y, p, q, r):
    def side(a, b):
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])
    s1, s2, s3 = side(p, q), side(q, r), side(r, p)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


class Arrow:
    def __init__(self, origin, tip, colour, line_width, head_length, head_width):
        self.colour = colour
        ox, oy = origin
        tx, ty = tip
        length = math.hypot(tx - ox, ty - oy)
        ux, uy = (tx - ox) / length, (ty - oy) / length
        base = (tx - ux * head_length, ty - uy * head_length)
        self.shaft = (ox, oy, base[0] + ux * 0.5, base[1] + uy * 0.5, line_width / 2)
        px, py = -uy * head_width / 2, ux * head_width / 2
        self.head = ((tx, ty), (base[0] + px, base[1] + py), (base[0] - px, base[1] - py))

    def hit(self, x, y):
        return near_segment(x, y, *self.shaft) or in_triangle(x, y, *self.head)


# Layouts in pixels of the drawn size: body box and corner radius, edge width, pin length and
# width and count per side, the pin-1 mark's radius, the axis origin, the X, Y and Z tips, the
# stroke width and the arrow heads' length and width. Strokes lie on whole or half pixels so
# that they stay crisp; the two smallest sizes are drawn on their own grid.
LAYOUTS = {
    16: dict(body=(1, 1, 15, 15, 2), edge=1, pins=None, mark=None, origin=(6.5, 9.5),
             tips=((1.5, 14.5), (6.5, 1.5), (14.5, 9.5)), line=1, head=(3, 5)),
    24: dict(body=(3, 3, 21, 21, 2.5), edge=1, pins=(2.5, 2, 3), mark=None, origin=(10, 14),
             tips=((3.5, 20.5), (10, 3.5), (20.5, 14)), line=2, head=(4, 6)),
}


def scaled_layout(size):
    u = size / 48.0
    return dict(body=(9 * u, 9 * u, 39 * u, 39 * u, 3.5 * u), edge=max(1.0, 1.2 * u), pins=(5 * u, 2.4 * u, 4),
                mark=(13.5 * u, 13.5 * u, 1.7 * u), origin=(20 * u, 28 * u),
                tips=((10 * u, 38 * u), (20 * u, 11 * u), (37 * u, 28 * u)), line=2.6 * u, head=(6.5 * u, 7.5 * u))


class Scene:
    """The icon at one pixel size, in pixel coordinates."""

    def __init__(self, size):
        layout = LAYOUTS.get(size) or scaled_layout(size)
        self.body = layout["body"]
        self.edge = layout["edge"]
        self.mark = layout["mark"]
        self.pins = []
        if layout["pins"]:
            length, width, count = layout["pins"]
            x0, y0, x1, y1, _ = self.body
            for i in range(count):
                c = round(x0 + (x1 - x0) * (i + 1) / (count + 1))
                lo, hi = c - width / 2, c + width / 2
                self.pins += [(x0 - length, lo, x0 + 1, hi), (x1 - 1, lo, x1 + length, hi),
                              (lo, y0 - length, hi, y0 + 1), (lo, y1 - 1, hi, y1 + length)]
        head_length, head_width = layout["head"]
        self.arrows = [Arrow(layout["origin"], tip, colour, layout["line"], head_length, head_width)
                       for tip, colour in zip(layout["tips"], (AXIS_Z, AXIS_Y, AXIS_X))]

    def colour_at(self, x, y):
        """Colour of the topmost shape at (x, y), or None where the icon is transparent."""
        for arrow in reversed(self.arrows):
            if arrow.hit(x, y):
                return arrow.colour
        if self.mark and (x - self.mark[0]) ** 2 + (y - self.mark[1]) ** 2 <= self.mark[2] ** 2:
            return MARK
        x0, y0, x1, y1, radius = self.body
        if in_rounded_rect(x, y, x0, y0, x1, y1, radius):
            e = self.edge
            inner = in_rounded_rect(x, y, x0 + e, y0 + e, x1 - e, y1 - e, max(radius - e, 0.0))
            return BODY if inner else BODY_EDGE
        for (px0, py0, px1, py1) in self.pins:
            if px0 <= x <= px1 and py0 <= y <= py1:
                return PIN
        return None


def render(size):
    """Rows of (r, g, b, a) pixels, anti-aliased by supersampling."""
    scene = Scene(size)
    samples = 3 if size > 64 else 4
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = hits = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = scene.colour_at(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples)
                    if c is not None:
                        r, g, b, hits = r + c[0], g + c[1], b + c[2], hits + 1
            if hits:
                row.append((round(r / hits), round(g / hits), round(b / hits),
                            round(255 * hits / (samples * samples))))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


# ---- Encoders ----------------------------------------------------------------------------


def nearest_index(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((palette[i][k] - colour[k]) ** 2 for k in range(3)))


def and_mask(rows, opaque):
    """1 bpp, bottom-up, 1 = transparent."""
    stride = ((len(rows[0]) + 31) // 32) * 4
    data = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, pixel in enumerate(row):
            if not opaque(pixel):
                line[x // 8] |= 0x80 >> (x % 8)
        data += line
    return bytes(data)


def dib(rows, bits):
    size = len(rows)
    stride = ((size * bits + 31) // 32) * 4
    palette = {4: VGA_PALETTE, 8: colour_cube_palette()}.get(bits, [])
    cache = {}
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, (r, g, b, a) in enumerate(row):
            if bits == 32:
                line[4 * x:4 * x + 4] = bytes((b, g, r, a))
                continue
            index = 0
            if a >= 128:
                if (r, g, b) not in cache:
                    cache[(r, g, b)] = nearest_index(palette, (r, g, b))
                index = cache[(r, g, b)]
            if bits == 8:
                line[x] = index
            else:
                line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        pixels += line
    opaque = (lambda p: p[3] > 0) if bits == 32 else (lambda p: p[3] >= 128)
    mask = and_mask(rows, opaque)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bits, 0, len(pixels) + len(mask), 0, 0,
                         len(palette), 0)
    colours = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    return header + colours + bytes(pixels) + mask


def png(rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    size = len(rows)
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def icon_file(images):
    """images: list of (size, bits, bytes)."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, bits, data in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 16 if bits == 4 else 0, 0, 1, bits,
                                 len(data), offset + len(body))
        body += data
    return directory + body


def main():
    rendered = {}
    images = []
    for size, bits in IMAGE_ORDER:
        if size not in rendered:
            rendered[size] = render(size)
        data = png(rendered[size]) if size == PNG_SIZE else dib(rendered[size], bits)
        images.append((size, bits, data))
    with open(ICON_FILE, "wb") as out:
        out.write(icon_file(images))
    print(f"{ICON_FILE}: {len(images)} images")


if __name__ == "__main__":
    main()
