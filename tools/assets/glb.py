"""Minimal, deterministic writers for PNG images and binary glTF 2.0 (.glb) files.

Only what the asset generator needs: one buffer, float/uint accessors, one mesh per file,
an optional skin, animations with linear samplers, and embedded PNG textures. The output
depends only on the input arrays (no timestamps, no dictionary order from hashing).
"""
import json
import struct
import zlib

import numpy as np

FLOAT, UBYTE, USHORT, UINT = 5126, 5121, 5123, 5125
ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER = 34962, 34963


def png_bytes(rgb):
    """Encode an (h, w, 3) or (h, w, 4) uint8 array as PNG."""
    img = np.ascontiguousarray(rgb, dtype=np.uint8)
    h, w, c = img.shape
    colour_type = {3: 2, 4: 6}[c]
    raw = b"".join(b"\x00" + img[y].tobytes() for y in range(h))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def _num(x):
    """A JSON number for a float32 value: exact, and the same text on every run."""
    f = float(np.float32(x))
    return int(f) if f.is_integer() else f


class GltfBuilder:
    def __init__(self, generator="pawprint tools/assets"):
        self.bin = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": generator}, "scene": 0,
                    "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "accessors": [],
                    "bufferViews": [], "buffers": []}

    # -- raw data -------------------------------------------------------------------------
    def _view(self, data, target=None):
        while len(self.bin) % 4:
            self.bin.append(0)
        view = {"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data)}
        if target is not None:
            view["target"] = target
        self.bin += data
        self.doc["bufferViews"].append(view)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, array, kind, target=None, minmax=False):
        """Store `array` (rows are elements) and return its accessor index."""
        arr = np.asarray(array)
        types = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}
        n = types[kind]
        if arr.dtype == np.uint8:
            comp = UBYTE
        elif arr.dtype == np.uint16:
            comp = USHORT
        elif arr.dtype == np.uint32:
            comp = UINT
        else:
            arr = arr.astype(np.float32)
            comp = FLOAT
        arr = np.ascontiguousarray(arr.reshape(-1, n))
        acc = {"bufferView": self._view(arr.tobytes(), target), "componentType": comp,
               "count": int(arr.shape[0]), "type": kind}
        if minmax:
            acc["min"] = [_num(v) if comp == FLOAT else int(v) for v in arr.min(axis=0)]
            acc["max"] = [_num(v) if comp == FLOAT else int(v) for v in arr.max(axis=0)]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    # -- scene parts ----------------------------------------------------------------------
    def node(self, name, translation=None, children=None, top=False, **extra):
        node = {"name": name}
        if translation is not None and any(abs(float(t)) > 0 for t in translation):
            node["translation"] = [_num(t) for t in translation]
        if children:
            node["children"] = list(children)
        node.update(extra)
        self.doc["nodes"].append(node)
        index = len(self.doc["nodes"]) - 1
        if top:
            self.doc["scenes"][0]["nodes"].append(index)
        return index

    def texture(self, png):
        d = self.doc
        d.setdefault("images", []).append({"bufferView": self._view(png), "mimeType": "image/png"})
        d.setdefault("samplers", [{"magFilter": 9729, "minFilter": 9987, "wrapS": 33071, "wrapT": 33071}])
        d.setdefault("textures", []).append({"sampler": 0, "source": len(d["images"]) - 1})
        return len(d["textures"]) - 1

    def material(self, name, texture=None, colour=(1, 1, 1, 1), roughness=0.85, metallic=0.0):
        pbr = {"baseColorFactor": [_num(c) for c in colour], "metallicFactor": _num(metallic),
               "roughnessFactor": _num(roughness)}
        if texture is not None:
            pbr["baseColorTexture"] = {"index": texture}
        self.doc.setdefault("materials", []).append({"name": name, "pbrMetallicRoughness": pbr})
        return len(self.doc["materials"]) - 1

    def mesh(self, name, pos, nrm, uv, idx, material, joints=None, weights=None):
        attrs = {"POSITION": self.accessor(pos, "VEC3", ARRAY_BUFFER, minmax=True),
                 "NORMAL": self.accessor(nrm, "VEC3", ARRAY_BUFFER),
                 "TEXCOORD_0": self.accessor(uv, "VEC2", ARRAY_BUFFER)}
        if joints is not None:
            attrs["JOINTS_0"] = self.accessor(np.asarray(joints, np.uint8), "VEC4", ARRAY_BUFFER)
            attrs["WEIGHTS_0"] = self.accessor(weights, "VEC4", ARRAY_BUFFER)
        index_type = np.uint16 if len(pos) < 65536 else np.uint32
        prim = {"attributes": attrs,
                "indices": self.accessor(np.asarray(idx, index_type).reshape(-1), "SCALAR",
                                         ELEMENT_ARRAY_BUFFER, minmax=True),
                "material": material, "mode": 4}
        self.doc["meshes"].append({"name": name, "primitives": [prim]})
        return len(self.doc["meshes"]) - 1

    def skin(self, name, joints, inverse_binds, skeleton):
        ibm = np.asarray(inverse_binds, np.float32)
        # glTF matrices are column-major.
        acc = self.accessor(np.transpose(ibm, (0, 2, 1)).reshape(-1, 16), "MAT4")
        self.doc.setdefault("skins", []).append(
            {"name": name, "inverseBindMatrices": acc, "joints": list(joints), "skeleton": skeleton})
        return len(self.doc["skins"]) - 1

    def animation(self, name, channels, events=None):
        """channels: list of (node, path, times, values). Times shared by identical arrays."""
        samplers, chans, time_cache = [], [], {}
        for node, path, times, values in channels:
            key = np.asarray(times, np.float32).tobytes()
            if key not in time_cache:
                time_cache[key] = self.accessor(np.asarray(times, np.float32), "SCALAR", minmax=True)
            kind = "VEC4" if path == "rotation" else "VEC3"
            out = self.accessor(values, kind)
            samplers.append({"input": time_cache[key], "interpolation": "LINEAR", "output": out})
            chans.append({"sampler": len(samplers) - 1, "target": {"node": node, "path": path}})
        anim = {"name": name, "channels": chans, "samplers": samplers}
        if events is not None:
            anim["extras"] = {"events": events}
        self.doc.setdefault("animations", []).append(anim)

    # -- output ---------------------------------------------------------------------------
    def glb(self):
        while len(self.bin) % 4:
            self.bin.append(0)
        self.doc["buffers"] = [{"byteLength": len(self.bin)}]
        js = json.dumps(self.doc, separators=(",", ":"), ensure_ascii=True).encode("ascii")
        js += b" " * (-len(js) % 4)
        total = 12 + 8 + len(js) + 8 + len(self.bin)
        return (struct.pack("<4sII", b"glTF", 2, total) + struct.pack("<I4s", len(js), b"JSON") + js
                + struct.pack("<I4s", len(self.bin), b"BIN\x00") + bytes(self.bin))
