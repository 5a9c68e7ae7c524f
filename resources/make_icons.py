#!/usr/bin/env python3
"""Draws the main window's pictures into icons/: the program and tray icon, the tool-bar images, the
site icons of the site button and menu, the bullets, the Fill picture and the small button pictures.
Run from this folder; needs only the Python standard library (zlib and struct write the PNG files).

Each picture is a list of shapes painted in order over a transparent ground. A shape is a test
"is this point inside" plus a colour; every pixel is sampled 4 x 4 times so that edges come out
smooth."""

import math
import os
import struct
import zlib

SAMPLES = 4


def png(path, width, height, rgba):
    """Writes 8-bit RGBA rows as a PNG file."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # no filter
        raw.extend(rgba[y * width * 4:(y + 1) * width * 4])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def render(width, height, shapes):
    """Paints the shapes ("over" compositing) and answers the RGBA bytes."""
    out = bytearray(width * height * 4)
    for y in range(height):
        for x in range(width):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = x + (sx + 0.5) / SAMPLES
                    py = y + (sy + 0.5) / SAMPLES
                    cr = cg = cb = ca = 0.0
                    for inside, colour in shapes:
                        if inside(px, py):
                            sr, sg, sb, sa = (c / 255.0 for c in colour)
                            na = sa + ca * (1 - sa)
                            if na > 0:
                                cr = (sr * sa + cr * ca * (1 - sa)) / na
                                cg = (sg * sa + cg * ca * (1 - sa)) / na
                                cb = (sb * sa + cb * ca * (1 - sa)) / na
                            ca = na
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            n = SAMPLES * SAMPLES
            i = (y * width + x) * 4
            if a > 0:
                out[i:i + 4] = bytes((round(255 * r / a), round(255 * g / a), round(255 * b / a), round(255 * a / n)))
    return out


# Shapes -----------------------------------------------------------------------------------------

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def ring(cx, cy, outer, inner):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def line(x0, y0, x1, y1, width):
    """A thick segment with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        qx, qy = x0 + t * dx - x, y0 + t * dy - y
        return qx * qx + qy * qy <= (width / 2) ** 2

    return inside


def polygon(points):
    """Even-odd rule."""
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result

    return inside


def arc(cx, cy, radius, width, start_deg, end_deg):
    """A ring segment from start to end, angles counter-clockwise from the right, y pointing down."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - radius) > width / 2:
            return False
        angle = math.degrees(math.atan2(cy - y, x - cx)) % 360
        return (angle - start_deg) % 360 <= (end_deg - start_deg) % 360

    return inside


# Colours ----------------------------------------------------------------------------------------

GOLD = (230, 170, 40, 255)
GOLD_DARK = (160, 105, 20, 255)
PAPER = (255, 255, 255, 255)
PAPER_EDGE = (90, 110, 140, 255)
TEXT_LINE = (150, 165, 190, 255)
GREEN = (40, 150, 60, 255)
RED = (200, 45, 45, 255)
BLUE = (40, 100, 200, 255)
BLUE_LIGHT = (120, 170, 235, 255)
ORANGE = (240, 130, 30, 255)
GREY = (150, 150, 150, 255)
GREY_DARK = (100, 100, 100, 255)
PENCIL = (250, 200, 60, 255)


# Pictures ---------------------------------------------------------------------------------------

def key_shapes(size):
    """A key lying from the upper left to the lower right: a ring bow, a shaft and two teeth."""
    s = size / 32.0
    return [
        (circle(10 * s, 10 * s, 8.5 * s), GOLD_DARK),
        (circle(10 * s, 10 * s, 7 * s), GOLD),
        (circle(10 * s, 10 * s, 3 * s), (0, 0, 0, 0)),
        (ring(10 * s, 10 * s, 3.2 * s, 2.9 * s), GOLD_DARK),
        (line(15 * s, 15 * s, 28 * s, 28 * s, 4.5 * s), GOLD_DARK),
        (line(15 * s, 15 * s, 28 * s, 28 * s, 2.8 * s), GOLD),
        (line(21 * s, 21 * s, 18 * s, 25 * s, 3.5 * s), GOLD_DARK),
        (line(25 * s, 25 * s, 22 * s, 29 * s, 3.5 * s), GOLD_DARK),
    ]


def clear_hole(shapes, size):
    """The bow's hole stays transparent: no shape paints inside it."""
    s = size / 32.0
    hole = circle(10 * s, 10 * s, 2.9 * s)

    def outside_hole(inside):
        return lambda x, y: inside(x, y) and not hole(x, y)

    return [(outside_hole(inside), colour) for inside, colour in shapes if colour[3] > 0]


def document():
    """A sheet with text lines, on the left of a 31 x 31 picture."""
    return [
        (rect(4, 3, 23, 28), PAPER_EDGE),
        (rect(5, 4, 22, 27), PAPER),
        (rect(8, 8, 19, 9.5), TEXT_LINE),
        (rect(8, 12, 19, 13.5), TEXT_LINE),
        (rect(8, 16, 19, 17.5), TEXT_LINE),
        (rect(8, 20, 15, 21.5), TEXT_LINE),
    ]


def tool_list():
    return [
        (rect(3, 4, 28, 28), PAPER_EDGE),
        (rect(4, 5, 27, 27), PAPER),
        (circle(8, 10, 1.6), BLUE),
        (rect(11, 9, 24, 11), TEXT_LINE),
        (circle(8, 16, 1.6), BLUE),
        (rect(11, 15, 24, 17), TEXT_LINE),
        (circle(8, 22, 1.6), BLUE),
        (rect(11, 21, 24, 23), TEXT_LINE),
    ]


def tool_add():
    return document() + [
        (circle(23, 22, 7), GREEN),
        (rect(19, 21, 27, 23), PAPER),
        (rect(22, 18, 24, 26), PAPER),
    ]


def tool_modify():
    return document() + [
        (line(27, 9, 15, 23, 5), GREY_DARK),
        (line(27, 9, 15, 23, 3.4), PENCIL),
        (polygon([(12.5, 26.5), (14, 21.5), (17.5, 24.5)]), GREY_DARK),
    ]


def tool_delete():
    return document() + [
        (circle(23, 22, 7), RED),
        (line(20, 19, 26, 25, 2.2), PAPER),
        (line(26, 19, 20, 25, 2.2), PAPER),
    ]


def site(colour):
    """A small globe: a disc with a meridian and the equator."""
    return [
        (circle(8, 8, 7), colour),
        (ring(8, 8, 7, 6.2), GREY_DARK),
        (rect(1.5, 7.5, 14.5, 8.5), (255, 255, 255, 200)),
        (lambda x, y: abs(((x - 8) / 3.2) ** 2 + ((y - 8) / 7) ** 2 - 1) < 0.18, (255, 255, 255, 200)),
    ]


def site_none():
    return [
        (circle(8, 8, 7), (220, 220, 220, 255)),
        (ring(8, 8, 7, 6.2), GREY),
        (line(4, 12, 12, 4, 1.6), GREY),
    ]


def bullet():
    return [(polygon([(4.5, 5.5), (8, 9), (4.5, 12.5), (1, 9)]), BLUE)]


def fill():
    """A key pointing down into an open form field."""
    return [
        (rect(1, 13, 19, 19), PAPER_EDGE),
        (rect(2, 14, 18, 18), PAPER),
        (rect(4, 15, 5, 17), (0, 0, 0, 255)),
        (polygon([(10, 12), (5.5, 7), (8, 7), (8, 1), (12, 1), (12, 7), (14.5, 7)]), GREEN),
    ]


def go():
    return [(polygon([(2, 6), (9, 6), (9, 2.5), (14.5, 8), (9, 13.5), (9, 10), (2, 10)]), GREEN)]


def reload():
    return [
        (arc(8, 8, 5, 2.2, 100, 20), BLUE),
        (polygon([(9.5, 0.8), (14.5, 4.5), (9.5, 7.0)]), BLUE),
    ]


PICTURES = [
    ("vorkey.png", 32, 32, lambda: clear_hole(key_shapes(32), 32)),
    ("vorkey-64.png", 64, 64, lambda: clear_hole(key_shapes(64), 64)),
    ("tb_list.png", 31, 31, tool_list),
    ("tb_add.png", 31, 31, tool_add),
    ("tb_modify.png", 31, 31, tool_modify),
    ("tb_delete.png", 31, 31, tool_delete),
    ("site.png", 16, 16, lambda: site(BLUE_LIGHT)),
    ("site_hot.png", 16, 16, lambda: site(ORANGE)),
    ("site_none.png", 16, 16, site_none),
    ("bullet.png", 9, 17, bullet),
    ("fill.png", 20, 20, fill),
    ("go.png", 16, 16, go),
    ("reload.png", 16, 16, reload),
]


# The program's icon for the desktop's menu, in the sizes of the hicolor icon theme
# (hicolor/NxN/apps/vorkey.png; hicolor/scalable/apps/vorkey.svg draws the same key by hand).
HICOLOR_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(here, "icons")
    os.makedirs(folder, exist_ok=True)
    for name, width, height, shapes in PICTURES:
        png(os.path.join(folder, name), width, height, render(width, height, shapes()))
    for size in HICOLOR_SIZES:
        apps = os.path.join(here, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(apps, exist_ok=True)
        png(os.path.join(apps, "vorkey.png"), size, size, render(size, size, clear_hole(key_shapes(size), size)))


if __name__ == "__main__":
    main()
