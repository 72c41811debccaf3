"""Reads the .glb files the generator writes (for the checker and the preview renderer)."""
import json
import struct

import numpy as np

COMP = {5120: np.int8, 5121: np.uint8, 5122: np.int16, 5123: np.uint16, 5125: np.uint32, 5126: np.float32}
NCOMP = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT2": 4, "MAT3": 9, "MAT4": 16}


class GlbError(Exception):
    pass


def read_glb(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 20:
        raise GlbError("truncated header")
    magic, version, length = struct.unpack_from("<4sII", data, 0)
    if magic != b"glTF" or version != 2:
        raise GlbError("not a glTF 2.0 binary")
    if length != len(data):
        raise GlbError(f"header length {length} != file size {len(data)}")
    off, chunks = 12, []
    while off < len(data):
        if off + 8 > len(data):
            raise GlbError("truncated chunk header")
        clen, ctype = struct.unpack_from("<I4s", data, off)
        if clen % 4 or off + 8 + clen > len(data):
            raise GlbError("bad chunk length")
        chunks.append((ctype, data[off + 8:off + 8 + clen]))
        off += 8 + clen
    if not chunks or chunks[0][0] != b"JSON":
        raise GlbError("first chunk is not JSON")
    doc = json.loads(chunks[0][1].decode("utf-8"))
    binary = chunks[1][1] if len(chunks) > 1 and chunks[1][0] == b"BIN\x00" else b""
    return doc, binary


def accessor(doc, binary, i):
    acc = doc["accessors"][i]
    view = doc["bufferViews"][acc["bufferView"]]
    dt = np.dtype(COMP[acc["componentType"]])
    n = NCOMP[acc["type"]]
    start = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
    size = acc["count"] * n * dt.itemsize
    if "byteStride" in view and view["byteStride"] != n * dt.itemsize:
        raise GlbError("strided views are not written by the generator")
    if start + size > view.get("byteOffset", 0) + view["byteLength"] or start + size > len(binary):
        raise GlbError(f"accessor {i} runs past its data")
    arr = np.frombuffer(binary, dt, acc["count"] * n, start)
    return arr.reshape(acc["count"], n) if n > 1 else arr


def quat_to_mat(q):
    x, y, z, w = q
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                     [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                     [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])


def sample(times, values, t, path):
    if t <= times[0]:
        return values[0]
    if t >= times[-1]:
        return values[-1]
    k = int(np.searchsorted(times, t) - 1)
    s = (t - times[k]) / (times[k + 1] - times[k])
    v = values[k] * (1 - s) + values[k + 1] * s
    return v / np.linalg.norm(v) if path == "rotation" else v


def node_globals(doc, binary, clip=None, t=0.0):
    """Global 4x4 transforms of every node, with the named animation applied at time t."""
    nodes = doc["nodes"]
    local_t = [np.array(n.get("translation", [0, 0, 0]), float) for n in nodes]
    local_r = [np.array(n.get("rotation", [0, 0, 0, 1]), float) for n in nodes]
    if clip is not None:
        anim = next(a for a in doc["animations"] if a["name"] == clip)
        for ch in anim["channels"]:
            s = anim["samplers"][ch["sampler"]]
            times = accessor(doc, binary, s["input"])
            vals = accessor(doc, binary, s["output"]).astype(float)
            v = sample(times, vals, t, ch["target"]["path"])
            if ch["target"]["path"] == "rotation":
                local_r[ch["target"]["node"]] = v
            else:
                local_t[ch["target"]["node"]] = v
    parent = {}
    for i, n in enumerate(nodes):
        for c in n.get("children", []):
            parent[c] = i
    out = [None] * len(nodes)

    def glob(i):
        if out[i] is None:
            m = np.eye(4)
            m[:3, :3] = quat_to_mat(local_r[i])
            m[:3, 3] = local_t[i]
            out[i] = glob(parent[i]) @ m if i in parent else m
        return out[i]
    for i in range(len(nodes)):
        glob(i)
    return out


def posed_mesh(doc, binary, clip=None, t=0.0):
    """Positions (skinned if the model has a skin), uv, triangles and the texture image bytes."""
    mesh_node = next(n for n in doc["nodes"] if "mesh" in n)
    prim = doc["meshes"][mesh_node["mesh"]]["primitives"][0]
    a = prim["attributes"]
    pos = accessor(doc, binary, a["POSITION"]).astype(float)
    uv = accessor(doc, binary, a["TEXCOORD_0"]).astype(float)
    idx = accessor(doc, binary, prim["indices"]).astype(np.int64).reshape(-1, 3)
    if "skin" in mesh_node:
        skin = doc["skins"][mesh_node["skin"]]
        g = node_globals(doc, binary, clip, t)
        ibm = accessor(doc, binary, skin["inverseBindMatrices"]).reshape(-1, 4, 4).transpose(0, 2, 1)
        mats = np.array([g[j] @ ibm[k] for k, j in enumerate(skin["joints"])])
        J = accessor(doc, binary, a["JOINTS_0"]).astype(np.int64)
        W = accessor(doc, binary, a["WEIGHTS_0"]).astype(float)
        ph = np.concatenate([pos, np.ones((len(pos), 1))], 1)
        out = np.zeros_like(ph)
        for k in range(4):
            out += W[:, k:k + 1] * np.einsum("nij,nj->ni", mats[J[:, k]], ph)
        pos = out[:, :3]
    img = None
    mat = doc.get("materials", [{}])[prim.get("material", 0)] if "materials" in doc else {}
    tex = mat.get("pbrMetallicRoughness", {}).get("baseColorTexture")
    if tex is not None:
        image = doc["images"][doc["textures"][tex["index"]]["source"]]
        v = doc["bufferViews"][image["bufferView"]]
        img = binary[v.get("byteOffset", 0):v.get("byteOffset", 0) + v["byteLength"]]
    return pos, uv, idx, img
