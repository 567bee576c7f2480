#!/usr/bin/env python3
"""Draws the built-in promotion pictures assets/<variant>/image_promo.png.

Plain shapes only (a tinted background, a plate and a percent badge), written as PNG with the
standard library so that nothing has to be installed or downloaded.
Usage: make_promo_images.py [assets_dir]
"""
import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 640, 400

# Background top, background bottom, plate, badge, badge mark per variant.
VARIANTS = {
    "basic": ((0xFF, 0xF1, 0xDC), (0xFE, 0xC0, 0x01), (0xFF, 0xFF, 0xFF), (0xFF, 0x1E, 0x1E), (0xFF, 0xFF, 0xFF)),
    "classic": ((0x30, 0x30, 0x30), (0x08, 0x08, 0x08), (0x62, 0x52, 0x25), (0xD1, 0xB1, 0x55), (0x08, 0x08, 0x08)),
    "modern": ((0xFF, 0xEE, 0xB1), (0xFF, 0x60, 0x60), (0xF0, 0xF0, 0xF0), (0x20, 0x20, 0x20), (0xFF, 0xDC, 0x60)),
}


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def coverage(distance):
    """Anti-aliased edge: 1 inside, 0 outside, linear over one pixel."""
    return max(0.0, min(1.0, 0.5 - distance))


def draw(colors):
    top, bottom, plate, badge, mark = colors
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        base = mix(top, bottom, y / (HEIGHT - 1))
        for x in range(WIDTH):
            pixel = base
            # A plate: a ring and its inner disc.
            d = math.hypot(x - 250, y - 215)
            pixel = mix(pixel, mix(plate, (0, 0, 0), 0.08), coverage(d - 150))
            pixel = mix(pixel, plate, coverage(d - 118))
            # A round badge with a percent sign.
            d = math.hypot(x - 495, y - 120)
            pixel = mix(pixel, badge, coverage(d - 78))
            dx, dy = x - 495, y - 120
            if abs(dx) < 60 and abs(dy) < 60:
                slash = abs(dx + dy) / math.sqrt(2) - 6
                if abs(dx - dy) < 80:
                    pixel = mix(pixel, mark, coverage(slash))
                for cx, cy in ((-24, -24), (24, 24)):
                    ring = abs(math.hypot(dx - cx, dy - cy) - 12) - 5
                    pixel = mix(pixel, mark, coverage(ring))
            row += bytes(pixel)
        rows.append(b"\x00" + bytes(row))
    return b"".join(rows)


def png(raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "..", "assets")
    for variant, colors in VARIANTS.items():
        folder = os.path.join(assets, variant)
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "image_promo.png")
        with open(path, "wb") as out:
            out.write(png(draw(colors)))
        print(path)


if __name__ == "__main__":
    main()
