#!/usr/bin/env python3
"""Writes every model of the game to content/models/*.glb and the dogs' shop skins to
content/textures/skins/*.png. Run through scripts/make-assets."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import machines  # noqa: E402
from creatures import quad_body, quad_clips, quad_skeleton  # noqa: E402
from glb import png_bytes  # noqa: E402
from rig import write_model  # noqa: E402
import kinds  # noqa: E402

ROOT = machines.ROOT
MODELS = os.path.join(ROOT, "content", "models")
SKINS = os.path.join(ROOT, "content", "textures", "skins")


def write_quad(b, lengths, events, hostile=False):
    skel = quad_skeleton(b)
    mesh = quad_body(b, skel)
    clips = quad_clips(b, lengths, events, hostile)
    missing = [n for n in lengths if n not in [c[0] for c in clips]]
    if missing:
        raise SystemExit(f"{b['name']}: no clip for {missing}")
    write_model(os.path.join(MODELS, b["name"] + ".glb"), b["name"], mesh, skel, clips)
    return mesh


def main(only=None):
    os.makedirs(MODELS, exist_ok=True)
    os.makedirs(SKINS, exist_ok=True)
    made = []
    for b in kinds.dog_builds():
        if only and b["name"] not in only:
            continue
        lengths, events = machines.dog_table(kid=b["name"] == "dog_kid")
        mesh = write_quad(b, lengths, events)
        _, skins = kinds.DOG_SKINS[b["name"]]
        for skin in skins:
            img = mesh.atlas.image(kinds.coat_set(skin), seed_name=b["name"] + "_" + skin)
            with open(os.path.join(SKINS, f"{b['name']}_{skin}.png"), "wb") as f:
                f.write(png_bytes(img))
        made.append(b["name"])
    for b in kinds.animal_builds():
        if only and b["name"] not in only:
            continue
        hostile = b["name"] in kinds.HOSTILE
        lengths, events = machines.herd_table(hostile)
        write_quad(b, lengths, events, hostile)
        made.append(b["name"])
    import others
    made += others.write_all(MODELS, only)
    print(f"models: {len(made)}")


if __name__ == "__main__":
    main(set(sys.argv[1:]) or None)
