"""Draws the menu's small icons (the sound on / sound off toggle) into content/textures/.

Deterministic and dependency-free: plain geometry on a transparent 64x64 RGBA canvas.
Usage: python3 tools/assets/make_ui_icons.py [--out content/textures]
"""
import argparse
import math
import os
import struct
import zlib

SIZE = 64
WHITE = (255, 255, 255, 255)
RED = (230, 60, 50, 255)


def png_bytes(rows):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def speaker(x, y):
    if 10 <= x < 22 and 24 <= y < 40:
        return True
    # The cone widens from the box to the right.
    return 22 <= x < 36 and abs(y - 32) <= 8 + (x - 22) / 14.0 * 12


def waves(x, y):
    r = math.hypot(x - 30, y - 32)
    return x > 40 and abs(y - 32) < (x - 30) * 1.1 and any(abs(r - radius) < 2.2 for radius in (16, 25))


def cross(x, y):
    cx, cy = x - 50, y - 32
    return 40 < x < 60 and 22 < y < 42 and (abs(cx - cy) < 2.6 or abs(cx + cy) < 2.6)


def draw(muted):
    rows = []
    for j in range(SIZE):
        row = []
        for i in range(SIZE):
            x, y = i + 0.5, j + 0.5
            if speaker(x, y) or (not muted and waves(x, y)):
                row.append(WHITE)
            elif muted and cross(x, y):
                row.append(RED)
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "content", "textures"))
    out = ap.parse_args().out
    for name, muted in (("sound_on", False), ("sound_off", True)):
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(png_bytes(draw(muted)))


if __name__ == "__main__":
    main()
