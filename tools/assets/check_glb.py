#!/usr/bin/env python3
"""Checks every generated model and skin against the asset contract:
glTF 2.0 binary structure, accessor and buffer bounds, skins and joint names, clip names,
durations and events (from content/animation/*.json), triangle counts, skin weights, normals,
and the dogs' skin textures. Exits non-zero and lists every fault it finds."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from gltf_read import COMP, NCOMP, GlbError, accessor, read_glb  # noqa: E402
from machines import ROOT, states  # noqa: E402

QUAD = ["Root", "Hips", "Spine", "Chest", "Neck", "Head", "Jaw", "EarL", "EarR", "Tail1", "Tail2",
        "LegFL1", "LegFL2", "LegFL3", "LegFR1", "LegFR2", "LegFR3",
        "LegHL1", "LegHL2", "LegHL3", "LegHR1", "LegHR2", "LegHR3"]
BIRD = ["Root", "Body", "Neck", "Head", "WingL", "WingR", "Tail", "LegL", "LegR"]
SNAKE = ["Root"] + ["Seg%d" % i for i in range(1, 9)] + ["Head"]
DOGS = ["dog", "dog_hound", "dog_terrier"]
HERD = ["sheep", "goat", "cow", "deer", "rabbit"]
HOSTILE = ["boar", "wolf", "bigcat", "jaguar", "cougar", "leopard"]
BIRDS = ["chicken", "bird"]
PROPS = ["fence", "pen", "tree", "tree_pine", "bush", "rock", "house", "barn", "city_block", "bench", "car",
         "lamp_post", "food", "bone", "toy", "bowl", "well", "flag", "hat", "glasses", "collar"]
CROWD = ["crowd_idle", "crowd_walk", "crowd_run", "crowd_eat"]


def merged(*machine_names):
    out = {}
    for m in machine_names:
        for n, v in states(m).items():
            out.setdefault(n, v)
    return out


def expectations():
    """model -> (joint names or None, {clip: (length or None, events or None)})."""
    exp = {}
    crowd = merged(*CROWD)
    dog = merged("dog", *CROWD)
    for n in DOGS:
        clips = dict(dog)
        for extra in ("trot", "gallop", "lie", "bite", "hit", "fall"):
            clips.setdefault(extra, (None, None))
        exp[n] = (QUAD, clips)
    exp["dog_kid"] = (QUAD, merged("dog", "care_kid", *CROWD))
    herd = merged("herd_animal", *CROWD)
    for n in HERD + HOSTILE:
        clips = dict(herd)
        for extra in ("idle", "walk", "run", "eat", "death", "hurt") + (("bite", "hit") if n in HOSTILE else ()):
            clips.setdefault(extra, (None, None))
        exp[n] = (QUAD, clips)
    for n in BIRDS:
        clips = dict(crowd)
        for extra in ("idle", "fly", "walk", "eat", "death"):
            clips.setdefault(extra, (None, None))
        exp[n] = (BIRD, clips)
    exp["snake"] = (SNAKE, merged("snake"))
    for n in PROPS:
        exp[n] = (None, {})
    return exp


def check_model(path, joints_expected, clips_expected):
    faults = []
    doc, binary = read_glb(path)
    if doc.get("asset", {}).get("version") != "2.0":
        faults.append("asset.version is not 2.0")
    buffers = doc.get("buffers", [])
    if len(buffers) != 1 or buffers[0].get("byteLength", -1) > len(binary):
        faults.append("buffer length does not match the BIN chunk")
    for i, v in enumerate(doc.get("bufferViews", [])):
        if v.get("byteOffset", 0) + v["byteLength"] > len(binary):
            faults.append(f"bufferView {i} runs past the buffer")
    for i, a in enumerate(doc.get("accessors", [])):
        if a["componentType"] not in COMP or a["type"] not in NCOMP:
            faults.append(f"accessor {i}: bad component type or type")
            continue
        try:
            arr = accessor(doc, binary, i)
        except GlbError as e:
            faults.append(str(e))
            continue
        if "min" in a and not np.allclose(np.atleast_2d(arr.reshape(a["count"], -1)).min(0), a["min"], atol=1e-6):
            faults.append(f"accessor {i}: min does not match the data")
        if "max" in a and not np.allclose(np.atleast_2d(arr.reshape(a["count"], -1)).max(0), a["max"], atol=1e-6):
            faults.append(f"accessor {i}: max does not match the data")
        if arr.dtype == np.float32 and not np.all(np.isfinite(arr)):
            faults.append(f"accessor {i}: non-finite values")
    if faults:  # the rest reads the accessors
        return faults, 0
    nodes = doc.get("nodes", [])
    names = [n.get("name") for n in nodes]
    mesh_nodes = [n for n in nodes if "mesh" in n]
    if len(mesh_nodes) != 1:
        return faults + [f"{len(mesh_nodes)} mesh nodes, expected 1"], 0
    mn = mesh_nodes[0]
    prims = doc["meshes"][mn["mesh"]]["primitives"]
    tri_total = 0
    for prim in prims:
        at = prim["attributes"]
        pos = accessor(doc, binary, at["POSITION"])
        if "min" not in doc["accessors"][at["POSITION"]]:
            faults.append("POSITION without min/max")
        nv = len(pos)
        for key in at:
            if doc["accessors"][at[key]]["count"] != nv:
                faults.append(f"{key} count differs from POSITION")
        idx = accessor(doc, binary, prim["indices"]).astype(np.int64)
        if prim.get("mode", 4) != 4 or len(idx) % 3:
            faults.append("primitive is not a triangle list")
            continue
        if idx.max() >= nv:
            faults.append("index past the vertex count")
            continue
        tri = idx.reshape(-1, 3)
        tri_total += len(tri)
        nrm = accessor(doc, binary, at["NORMAL"]).astype(float)
        if not np.allclose(np.linalg.norm(nrm, axis=1), 1, atol=2e-3):
            faults.append("normals are not unit length")
        p = pos.astype(float)
        fn = np.cross(p[tri[:, 1]] - p[tri[:, 0]], p[tri[:, 2]] - p[tri[:, 0]])
        agree = ((fn * nrm[tri].mean(1)).sum(1) > 0).mean()
        if agree < 0.97:
            faults.append(f"only {agree:.0%} of faces wind the way their normals point")
        uv = accessor(doc, binary, at["TEXCOORD_0"])
        if uv.min() < 0 or uv.max() > 1:
            faults.append("texture coordinates outside 0..1")
        mat = doc["materials"][prim["material"]]
        tex = mat["pbrMetallicRoughness"].get("baseColorTexture")
        if tex is not None:
            img = doc["images"][doc["textures"][tex["index"]]["source"]]
            v = doc["bufferViews"][img["bufferView"]]
            head = binary[v.get("byteOffset", 0):v.get("byteOffset", 0) + 8]
            if img.get("mimeType") != "image/png" or head != b"\x89PNG\r\n\x1a\n":
                faults.append("embedded texture is not a PNG")
        if joints_expected is not None:
            if "JOINTS_0" not in at or "WEIGHTS_0" not in at:
                faults.append("skinned model without JOINTS_0/WEIGHTS_0")
                continue
            J = accessor(doc, binary, at["JOINTS_0"])
            W = accessor(doc, binary, at["WEIGHTS_0"]).astype(float)
            if not np.allclose(W.sum(1), 1, atol=1e-3) or W.min() < 0:
                faults.append("weights do not sum to 1")
            skin = doc["skins"][mn["skin"]]
            if J.max() >= len(skin["joints"]):
                faults.append("joint index past the skin's joints")
        elif "JOINTS_0" in at:
            faults.append("prop carries skin weights")
    if not 300 <= tri_total <= 5000:
        faults.append(f"{tri_total} triangles, outside 300..5000")
    pos_acc = doc["accessors"][prims[0]["attributes"]["POSITION"]]
    lo, hi = pos_acc["min"], pos_acc["max"]
    if joints_expected is not None and lo[1] < -0.05:
        faults.append(f"rest pose reaches {lo[1]:.2f} m below the ground")
    if joints_expected is None:
        if "skin" in mn or doc.get("animations"):
            faults.append("prop has a skin or animations")
        return faults, tri_total
    if "skin" not in mn:
        return faults + ["no skin"], tri_total
    skin = doc["skins"][mn["skin"]]
    jn = [names[j] for j in skin["joints"]]
    if sorted(jn) != sorted(joints_expected):
        faults.append(f"joints {sorted(set(jn) ^ set(joints_expected))} differ from the contract")
    ibm = accessor(doc, binary, skin["inverseBindMatrices"])
    if len(ibm) != len(skin["joints"]):
        faults.append("inverse bind matrix count differs from the joints")
    anims = {a["name"]: a for a in doc.get("animations", [])}
    missing = sorted(set(clips_expected) - set(anims))
    if missing:
        faults.append(f"missing clips {missing}")
    joint_nodes = set(skin["joints"])
    for name, anim in anims.items():
        if name not in clips_expected:
            faults.append(f"clip {name!r} is named by no machine or contract list")
            continue
        length, events = clips_expected[name]
        end = 0.0
        for ch in anim["channels"]:
            if ch["target"]["node"] not in joint_nodes:
                faults.append(f"clip {name}: channel on a node outside the skeleton")
            s = anim["samplers"][ch["sampler"]]
            times = accessor(doc, binary, s["input"])
            if np.any(np.diff(times) <= 0):
                faults.append(f"clip {name}: key times do not increase")
            out = accessor(doc, binary, s["output"])
            if len(out) != len(times):
                faults.append(f"clip {name}: output count differs from its times")
            if ch["target"]["path"] == "rotation" and not np.allclose(np.linalg.norm(out, axis=1), 1, atol=1e-4):
                faults.append(f"clip {name}: rotations are not unit quaternions")
            end = max(end, float(times[-1]))
        if length is not None and abs(end - length) > 1e-4:
            faults.append(f"clip {name}: lasts {end:.4f} s, its state {length}")
        got = anim.get("extras", {}).get("events")
        if got != events:
            faults.append(f"clip {name}: events {got} differ from the machine's {events}")
    return faults, tri_total


def check_skins(models_dir, skins_dir):
    faults = []
    for dog in DOGS + ["dog_kid"]:
        files = sorted(f for f in os.listdir(skins_dir) if f.startswith(dog + "_") and f.endswith(".png")
                       and f[len(dog) + 1:-4].isalpha())
        if dog in DOGS and len(files) < 3:
            faults.append(f"{dog}: {len(files)} skins, at least 3 wanted")
        doc, binary = read_glb(os.path.join(models_dir, dog + ".glb"))
        v = doc["bufferViews"][doc["images"][0]["bufferView"]]
        own = binary[v.get("byteOffset", 0) + 16:v.get("byteOffset", 0) + 24]
        for f in files:
            with open(os.path.join(skins_dir, f), "rb") as fh:
                data = fh.read()
            if data[:8] != b"\x89PNG\r\n\x1a\n":
                faults.append(f"{f}: not a PNG")
            elif data[16:24] != own:
                faults.append(f"{f}: size differs from the model's own texture")
    return faults


def main():
    models = os.path.join(ROOT, "content", "models")
    skins = os.path.join(ROOT, "content", "textures", "skins")
    bad = 0
    exp = expectations()
    for name, (joints, clips) in exp.items():
        path = os.path.join(models, name + ".glb")
        if not os.path.exists(path):
            print(f"{name}: missing")
            bad += 1
            continue
        try:
            faults, tris = check_model(path, joints, clips)
        except (GlbError, KeyError, IndexError, ValueError) as e:
            faults, tris = [f"unreadable: {e}"], 0
        status = "ok" if not faults else "FAULT"
        print(f"{name:12s} {tris:5d} tris {status}")
        for f in faults:
            print("    " + f)
        bad += bool(faults)
    extra = sorted(set(f[:-4] for f in os.listdir(models) if f.endswith(".glb")) - set(exp))
    for e in extra:
        print(f"{e}: not a model of the contract")
        bad += 1
    for f in check_skins(models, skins):
        print(f)
        bad += 1
    print("all models pass" if not bad else f"{bad} faults")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
