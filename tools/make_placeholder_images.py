#!/usr/bin/env python3
"""Draws the placeholder theme images in resources/ (8-bit RGBA PNG).

The output is deterministic: running it twice gives identical files. Uses only
the Python standard library. Run from the repository root:

    python3 tools/make_placeholder_images.py
"""

import os
import struct
import zlib

IMAGES = [
    # name, width, height, ink (RGB), accent (RGB)
    ("tessorix_logo_light.png", 1202, 424, (40, 44, 52), (0, 150, 200)),
    ("tessorix_logo_dark.png", 1202, 424, (225, 228, 232), (0, 190, 240)),
    ("tessorix_logo_neutral.png", 1202, 424, (70, 74, 82), (120, 124, 132)),
    ("tessorix_logo_neutral_dark.png", 1202, 424, (200, 204, 210), (150, 154, 160)),
    ("tessorix_advanced_light.png", 1202, 269, (40, 44, 52), (0, 150, 200)),
    ("tessorix_advanced_dark.png", 1202, 269, (225, 228, 232), (0, 190, 240)),
]


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def draw(width, height, ink, accent):
    """A transparent canvas with a frame, a sine-like wave and a bar: enough to see placement."""
    rows = []
    border = 6
    for y in range(height):
        row = bytearray([0])  # filter type: none
        for x in range(width):
            pixel = (0, 0, 0, 0)
            if x < border or y < border or x >= width - border or y >= height - border:
                pixel = ink + (255,)
            else:
                # Triangle wave across the width, drawn as a 5-pixel band.
                period = 200
                phase = (x % period) / period
                tri = 4 * phase - 1 if phase < 0.5 else 3 - 4 * phase
                centre = height // 2 + int(tri * (height // 4))
                if abs(y - centre) <= 2:
                    pixel = accent + (255,)
                elif height - 40 <= y < height - 28 and width // 4 <= x < 3 * width // 4:
                    pixel = ink + (160,)
            row.extend(pixel)
        rows.append(bytes(row))
    raw = b"".join(rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(raw, 9))
            + png_chunk(b"IEND", b""))


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    os.makedirs(root, exist_ok=True)
    for name, width, height, ink, accent in IMAGES:
        with open(os.path.join(root, name), "wb") as f:
            f.write(draw(width, height, ink, accent))


if __name__ == "__main__":
    main()
