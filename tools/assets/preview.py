#!/usr/bin/env python3
"""Software preview of a generated model: flat-shaded, z-buffered, textured by triangle.

    preview.py out.png model.glb [clip time] [view: front|side|back|three]
"""
import sys
import zlib

import numpy as np

from glb import png_bytes
from gltf_read import posed_mesh, read_glb


def decode_png(data):
    """Enough of a PNG decoder for the generator's own RGB files (filter type 0 rows)."""
    w, h = int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")
    off, idat = 8, b""
    while off < len(data):
        n = int.from_bytes(data[off:off + 4], "big")
        if data[off + 4:off + 8] == b"IDAT":
            idat += data[off + 8:off + 8 + n]
        off += 12 + n
    raw = np.frombuffer(zlib.decompress(idat), np.uint8).reshape(h, w * 3 + 1)
    return raw[:, 1:].reshape(h, w, 3)


def render(path, clip=None, t=0.0, view="three", size=(480, 360)):
    doc, binary = read_glb(path)
    pos, uv, idx, img = posed_mesh(doc, binary, clip, t)
    tex = decode_png(img) if img is not None else None
    W, H = size
    yaw = {"front": np.pi, "side": -np.pi / 2, "back": 0.0, "three": np.pi * 0.78}[view]
    c, s = np.cos(yaw), np.sin(yaw)
    R = np.array([[c, 0, -s], [0, 1, 0], [s, 0, c]])
    tilt = np.radians(15)
    T = np.array([[1, 0, 0], [0, np.cos(tilt), -np.sin(tilt)], [0, np.sin(tilt), np.cos(tilt)]])
    p = pos @ (T @ R).T
    lo, hi = p.min(0), p.max(0)
    scale = 0.85 * min(W / max(hi[0] - lo[0], 1e-6), H / max(hi[1] - lo[1], 1e-6))
    cx, cy = (lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2
    sx = (p[:, 0] - cx) * -scale + W / 2   # screen x grows to the viewer's right
    sy = H / 2 - (p[:, 1] - cy) * scale
    sz = p[:, 2]
    col = np.zeros((H, W, 3))
    col[:] = (0.78, 0.86, 0.93)
    zb = np.full((H, W), np.inf)
    light = np.array([0.4, 0.8, 0.45])
    light /= np.linalg.norm(light)
    for tri in idx:
        a, b, d = tri
        n = np.cross(pos[b] - pos[a], pos[d] - pos[a])
        ln = np.linalg.norm(n)
        if ln < 1e-12:
            continue
        n /= ln
        shade = 0.35 + 0.65 * max(0.0, float(n @ light))
        xs, ys, zs = sx[[a, b, d]], sy[[a, b, d]], sz[[a, b, d]]
        x0, x1 = max(int(xs.min()), 0), min(int(xs.max()) + 1, W)
        y0, y1 = max(int(ys.min()), 0), min(int(ys.max()) + 1, H)
        if x0 >= x1 or y0 >= y1:
            continue
        X, Y = np.meshgrid(np.arange(x0, x1) + 0.5, np.arange(y0, y1) + 0.5)
        den = (ys[1] - ys[2]) * (xs[0] - xs[2]) + (xs[2] - xs[1]) * (ys[0] - ys[2])
        if abs(den) < 1e-12:
            continue
        l0 = ((ys[1] - ys[2]) * (X - xs[2]) + (xs[2] - xs[1]) * (Y - ys[2])) / den
        l1 = ((ys[2] - ys[0]) * (X - xs[2]) + (xs[0] - xs[2]) * (Y - ys[2])) / den
        l2 = 1 - l0 - l1
        inside = (l0 >= 0) & (l1 >= 0) & (l2 >= 0)
        z = l0 * zs[0] + l1 * zs[1] + l2 * zs[2]
        sub = zb[y0:y1, x0:x1]
        draw = inside & (z < sub)
        sub[draw] = z[draw]
        if tex is not None:
            tu = l0 * uv[a, 0] + l1 * uv[b, 0] + l2 * uv[d, 0]
            tv = l0 * uv[a, 1] + l1 * uv[b, 1] + l2 * uv[d, 1]
            ty = np.clip((tv * tex.shape[0]).astype(int), 0, tex.shape[0] - 1)
            tx = np.clip((tu * tex.shape[1]).astype(int), 0, tex.shape[1] - 1)
            rgb = tex[ty, tx] / 255.0
            col[y0:y1, x0:x1][draw] = rgb[draw] * shade
        else:
            col[y0:y1, x0:x1][draw] = 0.8 * shade
    return (np.clip(col, 0, 1) * 255).astype(np.uint8)


def sheet(path, shots, out):
    """Several views side by side: shots = [(clip, time, view), ...]."""
    imgs = [render(path, c, t, v, (360, 300)) for c, t, v in shots]
    with open(out, "wb") as f:
        f.write(png_bytes(np.concatenate(imgs, axis=1)))


if __name__ == "__main__":
    out, model = sys.argv[1], sys.argv[2]
    clip = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] != "-" else None
    t = float(sys.argv[4]) if len(sys.argv) > 4 else 0.0
    view = sys.argv[5] if len(sys.argv) > 5 else "three"
    with open(out, "wb") as f:
        f.write(png_bytes(render(model, clip, t, view)))
