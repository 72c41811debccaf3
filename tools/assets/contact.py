#!/usr/bin/env python3
"""Contact sheets of generated models for a look: contact.py out.png name[:clip:time:view] ..."""
import os
import sys

import numpy as np

from glb import png_bytes
from preview import render

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

if __name__ == "__main__":
    out, shots = sys.argv[1], sys.argv[2:]
    imgs = []
    for s in shots:
        parts = (s.split(":") + ["", "0", "three"])[:4]
        name, clip, t, view = parts[0], parts[1] or None, float(parts[2] or 0), parts[3] or "three"
        imgs.append(render(os.path.join(ROOT, "content", "models", name + ".glb"), clip, t, view, (300, 260)))
    cols = 4
    while len(imgs) % cols:
        imgs.append(np.full_like(imgs[0], 255))
    rows = [np.concatenate(imgs[i:i + cols], axis=1) for i in range(0, len(imgs), cols)]
    with open(out, "wb") as f:
        f.write(png_bytes(np.concatenate(rows, axis=0)))
