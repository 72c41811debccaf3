#!/usr/bin/env python3
"""The checker must catch broken files: each case corrupts a generated dog in one way and
expects the fault it names (or a read error)."""
import json
import os
import struct
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from check_glb import expectations, check_model  # noqa: E402
from gltf_read import GlbError, read_glb  # noqa: E402
from machines import ROOT  # noqa: E402

DOG = os.path.join(ROOT, "content", "models", "dog.glb")


def pack(doc, binary):
    js = json.dumps(doc).encode()
    js += b" " * (-len(js) % 4)
    total = 28 + len(js) + len(binary)
    return (struct.pack("<4sII", b"glTF", 2, total) + struct.pack("<I4s", len(js), b"JSON") + js
            + struct.pack("<I4s", len(binary), b"BIN\x00") + binary)


def attr(doc, name):
    mesh = next(n for n in doc["nodes"] if "mesh" in n)["mesh"]
    return doc["meshes"][mesh]["primitives"][0]["attributes"][name]


def rename_joint(doc, b):
    next(n for n in doc["nodes"] if n["name"] == "EarL")["name"] = "EarLeft"


def stretch_clip(doc, b):
    anim = next(a for a in doc["animations"] if a["name"] == "walk")
    acc = doc["accessors"][anim["samplers"][0]["input"]]
    view = doc["bufferViews"][acc["bufferView"]]
    off = view.get("byteOffset", 0)
    times = np.frombuffer(b, np.float32, acc["count"], off) * 1.5
    b[off:off + 4 * acc["count"]] = times.astype(np.float32).tobytes()
    acc["max"] = [float(times[-1])]


def drop_clip(doc, b):
    doc["animations"] = [a for a in doc["animations"] if a["name"] != "sit"]


def change_event(doc, b):
    next(a for a in doc["animations"] if a["name"] == "sit")["extras"]["events"][0]["time"] = 0.2


def break_weights(doc, b):
    acc = doc["accessors"][attr(doc, "WEIGHTS_0")]
    off = doc["bufferViews"][acc["bufferView"]].get("byteOffset", 0)
    b[off:off + 16] = np.array([0.5, 0.2, 0, 0], np.float32).tobytes()


def index_past_end(doc, b):
    mesh = next(n for n in doc["nodes"] if "mesh" in n)["mesh"]
    acc = doc["accessors"][doc["meshes"][mesh]["primitives"][0]["indices"]]
    off = doc["bufferViews"][acc["bufferView"]].get("byteOffset", 0)
    b[off:off + 2] = struct.pack("<H", 65000)
    idx = np.frombuffer(bytes(b[off:off + 2 * acc["count"]]), np.uint16)
    acc["min"], acc["max"] = [int(idx.min())], [int(idx.max())]  # only the vertex count can catch it


def accessor_past_data(doc, b):
    doc["accessors"][attr(doc, "POSITION")]["count"] += 100000


def flip_winding(doc, b):
    mesh = next(n for n in doc["nodes"] if "mesh" in n)["mesh"]
    acc = doc["accessors"][doc["meshes"][mesh]["primitives"][0]["indices"]]
    off = doc["bufferViews"][acc["bufferView"]].get("byteOffset", 0)
    idx = np.frombuffer(bytes(b[off:off + 2 * acc["count"]]), np.uint16).reshape(-1, 3)[:, [0, 2, 1]]
    b[off:off + 2 * acc["count"]] = idx.astype(np.uint16).tobytes()


class CheckerCatchesFaults(unittest.TestCase):
    def setUp(self):
        self.joints, self.clips = expectations()["dog"]
        self.doc, binary = read_glb(DOG)
        self.bin = bytearray(binary)

    def faults_after(self, corrupt):
        corrupt(self.doc, self.bin)
        with tempfile.NamedTemporaryFile(suffix=".glb", delete=False) as f:
            f.write(pack(self.doc, bytes(self.bin)))
        try:
            return check_model(f.name, self.joints, self.clips)[0]
        finally:
            os.unlink(f.name)

    def test_generated_dog_passes(self):
        self.assertEqual(self.faults_after(lambda d, b: None), [])

    def test_each_fault_is_named(self):
        cases = [(rename_joint, "differ from the contract"), (stretch_clip, "clip walk: lasts"),
                 (drop_clip, "missing clips ['sit']"), (change_event, "clip sit: events"),
                 (break_weights, "weights do not sum to 1"), (index_past_end, "index past the vertex count"),
                 (accessor_past_data, "runs past its data"), (flip_winding, "wind the way")]
        for corrupt, text in cases:
            with self.subTest(corrupt.__name__):
                self.setUp()
                faults = self.faults_after(corrupt)
                self.assertTrue(any(text in f for f in faults), faults)

    def test_unreadable_files(self):
        with open(DOG, "rb") as f:
            data = f.read()
        for name, blob in (("truncated", data[: len(data) // 2]), ("not glTF", b"PNG!" + data[4:]),
                           ("empty", b"")):
            with self.subTest(name), tempfile.NamedTemporaryFile(suffix=".glb", delete=False) as f:
                f.write(blob)
                f.close()
                with self.assertRaises(GlbError):
                    read_glb(f.name)
                os.unlink(f.name)


if __name__ == "__main__":
    unittest.main()
