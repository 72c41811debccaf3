"""Skeletons, poses and clip sampling, and the writer for skinned and static models."""
import numpy as np

from glb import GltfBuilder, png_bytes

FPS = 30


def quat(axis, angle):
    axis = np.asarray(axis, float)
    s = np.sin(angle / 2)
    return np.array([axis[0] * s, axis[1] * s, axis[2] * s, np.cos(angle / 2)])


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return np.array([aw * bx + ax * bw + ay * bz - az * by,
                     aw * by - ax * bz + ay * bw + az * bx,
                     aw * bz + ax * by - ay * bx + az * bw,
                     aw * bw - ax * bx - ay * by - az * bz])


IDENTITY = np.array([0.0, 0.0, 0.0, 1.0])


class Pose:
    """Local joint rotations (relative to the rest pose) and translation offsets."""

    def __init__(self):
        self.rot = {}
        self.off = {}

    def _r(self, joint, q):
        self.rot[joint] = qmul(self.rot.get(joint, IDENTITY), q)
        return self

    # Pitch: positive tips the joint's forward (+Z) side down. Yaw: positive turns toward +X
    # (the animal's left). Roll: positive lowers the left (+X) side.
    def pitch(self, joint, a):
        return self._r(joint, quat((1, 0, 0), a)) if a else self

    def yaw(self, joint, a):
        return self._r(joint, quat((0, 1, 0), a)) if a else self

    def roll(self, joint, a):
        return self._r(joint, quat((0, 0, 1), -a)) if a else self

    def move(self, joint, d):
        self.off[joint] = self.off.get(joint, np.zeros(3)) + np.asarray(d, float)
        return self


class Skeleton:
    def __init__(self, joints):
        """joints: list of (name, parent name or None, rest position in model space)."""
        self.names = [j[0] for j in joints]
        self.parent = {j[0]: j[1] for j in joints}
        self.rest = {j[0]: np.asarray(j[2], float) for j in joints}
        self.index = {n: i for i, n in enumerate(self.names)}

    def local(self, name):
        p = self.parent[name]
        return self.rest[name] - (self.rest[p] if p else 0)

    def for_mesh(self):
        return {n: (self.index[n], self.rest[n]) for n in self.names}


def ease(x):
    x = np.clip(x, 0, 1)
    return x * x * (3 - 2 * x)


def window(t, a, b, c, d):
    """0 before a, rising to 1 by b, held to c, falling to 0 by d."""
    if t <= a or t >= d:
        return 0.0
    if t < b:
        return float(ease((t - a) / (b - a)))
    if t <= c:
        return 1.0
    return float(ease((d - t) / (d - c)))


def sample_clip(skel, length, fn, full=True):
    """Evaluate fn(t) -> Pose at FPS and return glTF channels (node index per joint name).
    A full clip keys every joint (the root and hips also by position), so that a blend toward
    it settles every joint; a layer clip keys only the joints it moves."""
    frames = max(2, int(round(length * FPS)) + 1)
    times = np.round(np.linspace(0.0, length, frames), 6)
    poses = [fn(float(t)) for t in times]
    rot_joints = {j for p in poses for j in p.rot}
    off_joints = {j for p in poses for j in p.off}
    if full:
        rot_joints |= set(skel.names)
        off_joints |= set(skel.names[:2])
    rot_joints = sorted(rot_joints, key=skel.index.get)
    off_joints = sorted(off_joints, key=skel.index.get)
    channels = []
    for j in rot_joints:
        q = np.array([p.rot.get(j, IDENTITY) for p in poses])
        q /= np.linalg.norm(q, axis=1, keepdims=True)
        for k in range(1, len(q)):  # keep neighbouring keys on the same hemisphere
            if np.dot(q[k], q[k - 1]) < 0:
                q[k] = -q[k]
        channels.append((j, "rotation", times, q))
    for j in off_joints:
        v = np.array([skel.local(j) + p.off.get(j, np.zeros(3)) for p in poses])
        channels.append((j, "translation", times, v))
    out = []
    for j, path, tm, vals in channels:
        vals = np.round(vals, 6)
        if np.allclose(vals, vals[0], atol=1e-6):
            tm, vals = tm[[0, -1]], vals[[0, -1]]
        out.append((j, path, tm, vals))
    return out


def write_model(path, name, mesh, skeleton=None, clips=(), layer_clips=()):
    """clips: list of (name, length, fn, events or None); layer_clips names the clips that
    key only the joints they move."""
    data = mesh.arrays()
    g = GltfBuilder()
    tex = g.texture(png_bytes(mesh.atlas.image()))
    mat = g.material(name, tex)
    mi = g.mesh(name, data["pos"], data["nrm"], data["uv"], data["idx"], mat,
                data.get("joints"), data.get("weights"))
    if skeleton is None:
        g.node(name, mesh=mi, top=True)
    else:
        # Joint nodes first, in skeleton order, so node index == joint index.
        for n in skeleton.names:
            g.node(n, translation=skeleton.local(n))
        for n in skeleton.names:
            kids = [skeleton.index[c] for c in skeleton.names if skeleton.parent[c] == n]
            if kids:
                g.doc["nodes"][skeleton.index[n]]["children"] = kids
        root = skeleton.index[skeleton.names[0]]
        g.doc["scenes"][0]["nodes"].append(root)
        ibm = []
        for n in skeleton.names:
            m = np.eye(4)
            m[:3, 3] = -skeleton.rest[n]
            ibm.append(np.round(m, 6))
        skin = g.skin(name, list(range(len(skeleton.names))), ibm, root)
        g.node(name, mesh=mi, skin=skin, top=True)
        for cname, length, fn, events in clips:
            ch = sample_clip(skeleton, length, fn, cname not in layer_clips)
            g.animation(cname, [(skeleton.index[j], p, t, v) for j, p, t, v in ch], events)
    blob = g.glb()
    with open(path, "wb") as f:
        f.write(blob)
    return data
