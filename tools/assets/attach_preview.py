#!/usr/bin/env python3
"""Preview of a dog wearing the attachments at its Head and Neck joints in a clip pose:
    attach_preview.py out.png dog clip time view"""
import os
import sys

import numpy as np

import preview
from glb import png_bytes
from gltf_read import node_globals, posed_mesh, read_glb

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def combined(dog, clip, t):
    doc, binary = read_glb(os.path.join(ROOT, "content", "models", dog + ".glb"))
    pos, uv, idx, img = posed_mesh(doc, binary, clip, t)
    g = node_globals(doc, binary, clip, t)
    names = [n.get("name") for n in doc["nodes"]]
    parts = [(pos, idx)]
    for item, joint in (("hat", "Head"), ("glasses", "Head"), ("collar", "Neck")):
        d2, b2 = read_glb(os.path.join(ROOT, "content", "models", item + ".glb"))
        p2, _, i2, _ = posed_mesh(d2, b2)
        m = g[names.index(joint)]
        parts.append((p2 @ m[:3, :3].T + m[:3, 3], i2))
    return parts


if __name__ == "__main__":
    out, dog, clip, t, view = sys.argv[1:6]
    parts = combined(dog, clip if clip != "-" else None, float(t))
    # Draw through the preview renderer by writing the merged mesh as a static model.
    from geom import Mesh
    from rig import write_model
    m = Mesh("preview", {"dog": {"top": (0.6, 0.45, 0.3)}, "item": {"top": (0.2, 0.3, 0.8)}})
    for k, (p, i) in enumerate(parts):
        nrm = np.tile([0.0, 1.0, 0.0], (len(p), 1))
        m.add((p, nrm, np.zeros((len(p), 2)), i), "dog" if k == 0 else "item", uvmode="param")
    tmp = out + ".tmp.glb"
    write_model(tmp, "preview", m)
    img = preview.render(tmp, None, 0, view, (600, 500))
    os.unlink(tmp)
    with open(out, "wb") as f:
        f.write(png_bytes(img))
