"""Mesh building for the asset generator: parametric primitives, skin weights and a paint atlas.

Every model is one mesh with one material: parts are painted by name, and each paint owns a
cell of the model's texture atlas, so a model draws in a single call. Vertex data is rounded
to fixed steps before it is stored, so the files do not depend on the last bit of libm.
"""
import zlib

import numpy as np

ATLAS = 256          # texture size in pixels
CELLS = 4            # cells per side
CELL = ATLAS // CELLS
MARGIN = 3.0 / CELL  # keep samples off the cell borders


def rng_for(name):
    return np.random.default_rng(zlib.crc32(name.encode()))


# -- transforms -------------------------------------------------------------------------------
def frame(z_dir, y_hint=(0.0, 1.0, 0.0)):
    """Rotation whose local +Z is z_dir and local +Y is as close to y_hint as possible."""
    z = np.asarray(z_dir, float)
    z = z / np.linalg.norm(z)
    y = np.asarray(y_hint, float)
    if abs(np.dot(y, z)) > 0.98:
        y = np.array([0.0, 0.0, 1.0]) if abs(z[2]) < 0.9 else np.array([1.0, 0.0, 0.0])
    x = np.cross(y, z)
    x /= np.linalg.norm(x)
    y = np.cross(z, x)
    return np.stack([x, y, z], axis=1)


def xf(center=(0, 0, 0), z_dir=(0, 0, 1), scale=(1, 1, 1), y_hint=(0, 1, 0)):
    return frame(z_dir, y_hint) @ np.diag(np.asarray(scale, float)), np.asarray(center, float)


def rot_y(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def rot_x(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])


def rot_z(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


# -- primitives (local space; each returns positions, normals, uv in 0..1, triangles) -------
def _grid_tris(rows, cols, skip_first=False, skip_last=False):
    tris = []
    w = cols + 1
    for r in range(rows):
        for c in range(cols):
            a, b, d, e = r * w + c, r * w + c + 1, (r + 1) * w + c, (r + 1) * w + c + 1
            if not (skip_first and r == 0):
                tris.append((a, d, b))
            if not (skip_last and r == rows - 1):
                tris.append((b, d, e))
    return np.array(tris, np.int64)


def ellipsoid(radii, nu=10, nv=7):
    """Poles on local Z. Rows run from +Z to -Z."""
    rx, ry, rz = radii
    th = np.linspace(0, np.pi, nv + 1)
    ph = np.linspace(0, 2 * np.pi, nu + 1)
    T, P = np.meshgrid(th, ph, indexing="ij")
    unit = np.stack([np.sin(T) * np.cos(P), np.sin(T) * np.sin(P), np.cos(T)], -1).reshape(-1, 3)
    pos = unit * [rx, ry, rz]
    nrm = unit / [rx, ry, rz]
    uv = np.stack([(P / (2 * np.pi)).ravel(), (T / np.pi).ravel()], -1)
    return pos, nrm, uv, _grid_tris(nv, nu, True, True)


def lathe(profile, nu=10):
    """Surface of revolution about local Z. profile: [(z, r), ...] from bottom to top; repeat a
    point to make a crease there; r == 0 closes the end."""
    prof = np.asarray(profile, float)
    n = len(prof)
    ring_n = []
    for i in range(n):
        acc = np.zeros(2)
        for j in (i - 1, i + 1):
            if 0 <= j < n:
                d = prof[max(i, j)] - prof[min(i, j)]
                ln = np.hypot(*d)
                if ln > 1e-9:  # a repeated point has no length on that side: a crease
                    acc += np.array([-d[1], d[0]]) / ln  # (axial, radial) outward normal
        if np.hypot(*acc) < 1e-9:
            acc = np.array([1.0 if i == n - 1 else -1.0, 0.0])
        ring_n.append(acc / np.hypot(*acc))
    ph = np.linspace(0, 2 * np.pi, nu + 1)
    pos, nrm, uv = [], [], []
    length = np.concatenate([[0], np.cumsum(np.hypot(*np.diff(prof, axis=0).T))])
    length = length / max(length[-1], 1e-9)
    for i, (z, r) in enumerate(prof):
        na, nr = ring_n[i]
        for p in ph:
            pos.append((r * np.cos(p), r * np.sin(p), z))
            nrm.append((nr * np.cos(p), nr * np.sin(p), na))
            uv.append((p / (2 * np.pi), 1.0 - length[i]))
    tris = _grid_tris(n - 1, nu)
    # Reverse so that the faces look outward (rows go up the axis).
    tris = tris[:, [0, 2, 1]]
    pos = np.array(pos)
    # Drop faces that collapsed at closed ends or repeated points.
    a, b, c = pos[tris[:, 0]], pos[tris[:, 1]], pos[tris[:, 2]]
    keep = np.linalg.norm(np.cross(b - a, c - a), axis=1) > 1e-12
    return pos, np.array(nrm), np.array(uv), tris[keep]


def box(size, subdiv=1):
    """Axis-aligned box centred on the origin, each face split subdiv x subdiv."""
    sx, sy, sz = np.asarray(size, float) / 2
    pos, nrm, uv, tris = [], [], [], []
    faces = [((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
             ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
             ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0))]
    half = np.array([sx, sy, sz])
    for n, u, v in faces:
        n, u, v = np.array(n, float), np.array(u, float), np.array(v, float)
        base = len(pos)
        for j in range(subdiv + 1):
            for i in range(subdiv + 1):
                a, b = i / subdiv * 2 - 1, j / subdiv * 2 - 1
                pos.append((n + a * u + b * v) * half)
                nrm.append(n)
                uv.append((i / subdiv, 1 - j / subdiv))
        w = subdiv + 1
        for j in range(subdiv):
            for i in range(subdiv):
                p0 = base + j * w + i
                tris += [(p0, p0 + 1, p0 + w + 1), (p0, p0 + w + 1, p0 + w)]
    return np.array(pos), np.array(nrm), np.array(uv), np.array(tris)


def prism(poly, depth):
    """A convex polygon in local XY (counter-clockwise) extruded from z=-depth/2 to +depth/2."""
    poly = np.asarray(poly, float)
    n = len(poly)
    h = depth / 2
    pos, nrm, uv, tris = [], [], [], []
    lo, hi = poly.min(0), poly.max(0)
    span = np.maximum(hi - lo, 1e-9)
    for z, s in ((h, 1), (-h, -1)):
        base = len(pos)
        for p in poly:
            pos.append((p[0], p[1], z))
            nrm.append((0, 0, s))
            uv.append(tuple((p - lo) / span))
        for i in range(1, n - 1):
            tris.append((base, base + i, base + i + 1) if s > 0 else (base, base + i + 1, base + i))
    for i in range(n):
        p, q = poly[i], poly[(i + 1) % n]
        e = q - p
        out = np.array([e[1], -e[0], 0.0])
        out /= np.linalg.norm(out)
        base = len(pos)
        for pt, z in ((p, -h), (q, -h), (q, h), (p, h)):
            pos.append((pt[0], pt[1], z))
            nrm.append(out)
        uv += [(0, 1), (1, 1), (1, 0), (0, 0)]
        tris += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
    return np.array(pos), np.array(nrm), np.array(uv), np.array(tris)


def torus(R, r, nu=16, nv=8):
    """Ring about local Z."""
    a = np.linspace(0, 2 * np.pi, nu + 1)
    b = np.linspace(0, 2 * np.pi, nv + 1)
    A, B = np.meshgrid(a, b, indexing="ij")
    ca, sa, cb, sb = np.cos(A), np.sin(A), np.cos(B), np.sin(B)
    pos = np.stack([(R + r * cb) * ca, (R + r * cb) * sa, r * sb], -1).reshape(-1, 3)
    nrm = np.stack([cb * ca, cb * sa, sb], -1).reshape(-1, 3)
    uv = np.stack([(A / (2 * np.pi)).ravel(), (B / (2 * np.pi)).ravel()], -1)
    return pos, nrm, uv, _grid_tris(nu, nv)


# -- painting ---------------------------------------------------------------------------------
def _blobs(rng, size, count, rmin, rmax):
    yy, xx = np.mgrid[0:size, 0:size]
    mask = np.zeros((size, size))
    for _ in range(count):
        cx, cy = rng.uniform(0, size, 2)
        r = rng.uniform(rmin, rmax)
        # Wrap horizontally, since u runs around the parts.
        dx = np.minimum(abs(xx - cx), size - abs(xx - cx))
        d = np.hypot(dx, (yy - cy) * rng.uniform(0.7, 1.3)) / r
        mask = np.maximum(mask, np.clip(1.5 - d * 1.5, 0, 1) * 2)
    return np.clip(mask, 0, 1)


def paint_cell(paint, rng, size=CELL):
    """paint: dict with 'top' colour, optional 'under' colour (rows run top to bottom of a part),
    'pattern' and its 'ink' colour, and 'noise' amplitude."""
    top = np.array(paint["top"], float)
    under = np.array(paint.get("under", paint["top"]), float)
    v = (np.arange(size) + 0.5) / size
    # Colour change sits around the middle of the part's height.
    split = paint.get("split", 0.55)
    t = np.clip((v - split + 0.12) / 0.24, 0, 1)[:, None]
    img = np.repeat((top * (1 - t) + under * t)[:, None, :], size, axis=1)
    pat = paint.get("pattern")
    ink = np.array(paint.get("ink", (0.1, 0.1, 0.1)), float)
    if pat == "spots":
        k = paint.get("scale", 1.0)
        m = _blobs(rng, size, paint.get("count", 7), size * 0.07 * k, size * 0.15 * k)
        img = img * (1 - m[..., None]) + ink * m[..., None]
    elif pat == "patches":
        m = _blobs(rng, size, paint.get("count", 4), size * 0.15, size * 0.3)
        img = img * (1 - m[..., None]) + ink * m[..., None]
    elif pat == "rosettes":
        yy, xx = np.mgrid[0:size, 0:size]
        m = np.zeros((size, size))
        for _ in range(paint.get("count", 14)):
            cx, cy = rng.uniform(0, size, 2)
            r = rng.uniform(size * 0.05, size * 0.08)
            dx = np.minimum(abs(xx - cx), size - abs(xx - cx))
            d = np.hypot(dx, yy - cy) / r
            m = np.maximum(m, np.clip(1 - abs(d - 1) * 3, 0, 1))
        img = img * (1 - m[..., None]) + ink * m[..., None]
    elif pat == "saddle":
        # A dark back that fades into the main colour down the sides.
        s = np.clip((0.42 - v) / 0.12, 0, 1)[:, None, None]
        img = img * (1 - s) + ink * s
    elif pat == "stripes":
        x = np.arange(size)
        s = (np.sin(x / size * 2 * np.pi * paint.get("count", 6)) > 0.3).astype(float)[None, :, None]
        img = img * (1 - s) + ink * s
    elif pat == "planks":
        y = np.arange(size)
        s = ((y % (size // paint.get("count", 4))) < 2).astype(float)[:, None, None]
        img = img * (1 - s) + ink * s
    elif pat == "bricks":
        yy, xx = np.mgrid[0:size, 0:size]
        row = yy // 8
        s = ((yy % 8) < 1) | (((xx + (row % 2) * 8) % 16) < 1)
        img = img * (1 - s[..., None]) + ink * s[..., None]
    elif pat == "windows":
        yy, xx = np.mgrid[0:size, 0:size]
        n = paint.get("count", 4)
        cw = size / n
        s = ((xx % cw) > cw * 0.2) & ((xx % cw) < cw * 0.8) & (yy > size * 0.2) & (yy < size * 0.75)
        img = img * (1 - s[..., None]) + ink * s[..., None]
    amp = paint.get("noise", 0.04)
    if amp:
        img = img * (1 + rng.normal(0, amp, (size, size, 1)))
    return np.clip(img * 255 + 0.5, 0, 255).astype(np.uint8)


class Atlas:
    def __init__(self, paints, name):
        self.paints = paints
        self.order = []
        self.name = name

    def cell(self, paint):
        if paint not in self.paints:
            raise KeyError(f"{self.name}: no paint {paint!r}")
        if paint not in self.order:
            if len(self.order) >= CELLS * CELLS:
                raise ValueError(f"{self.name}: more than {CELLS * CELLS} paints")
            self.order.append(paint)
        i = self.order.index(paint)
        return i % CELLS, i // CELLS

    def image(self, paints=None, seed_name=None):
        """The atlas painted with `paints` (a skin replaces some of the model's own)."""
        paints = dict(self.paints, **(paints or {}))
        rng = rng_for(seed_name or self.name)
        img = np.zeros((ATLAS, ATLAS, 3), np.uint8)
        img[:] = 128
        for i, p in enumerate(self.order):
            cx, cy = i % CELLS, i // CELLS
            img[cy * CELL:(cy + 1) * CELL, cx * CELL:(cx + 1) * CELL] = paint_cell(paints[p], rng)
        return img


# -- the mesh ---------------------------------------------------------------------------------
def smoothstep(x):
    x = np.clip(x, 0, 1)
    return x * x * (3 - 2 * x)


class Mesh:
    def __init__(self, name, paints, joints=None):
        self.name = name
        self.atlas = Atlas(paints, name)
        self.joints = joints  # name -> (index, rest position) or None for a static model
        self.P, self.N, self.UV, self.T, self.J, self.W = [], [], [], [], [], []
        self.count = 0

    def add(self, prim, paint, bind=None, at=None, uvmode="updown"):
        pos, nrm, uvp, tris = prim
        if at is not None:
            m, t = at
            pos = pos @ m.T + t
            nrm = nrm @ np.linalg.inv(m)
        nrm = nrm / np.maximum(np.linalg.norm(nrm, axis=1, keepdims=True), 1e-12)
        if uvmode == "updown":
            # Along the part, and from its top (0) to its underside (1): coats darken on the
            # back and pale on the belly, and patterns spread along the body.
            uvp = np.stack([uvp[:, 1], 0.5 - 0.5 * nrm[:, 1]], -1)
        cx, cy = self.atlas.cell(paint)
        inner = 1 - 2 * MARGIN
        uv = np.stack([(cx + MARGIN + np.clip(uvp[:, 0], 0, 1) * inner) / CELLS,
                       (cy + MARGIN + np.clip(uvp[:, 1], 0, 1) * inner) / CELLS], -1)
        if self.joints is not None:
            j, w = self._weights(pos, bind)
            self.J.append(j)
            self.W.append(w)
        self.P.append(pos)
        self.N.append(nrm)
        self.UV.append(uv)
        self.T.append(tris + self.count)
        self.count += len(pos)

    def _weights(self, pos, bind):
        n = len(pos)
        j = np.zeros((n, 4), np.int64)
        w = np.zeros((n, 4))
        if isinstance(bind, str):
            j[:, 0] = self.joints[bind][0]
            w[:, 0] = 1
            return j, w
        # A chain of (joint, anchor point): each vertex blends the two nearest anchors along it.
        chain = [(self.joints[b][0], np.asarray(p, float)) for b, p in bind]
        best = np.full(n, np.inf)
        for k in range(len(chain) - 1):
            (ja, pa), (jb, pb) = chain[k], chain[k + 1]
            d = pb - pa
            t = np.clip(((pos - pa) @ d) / max(d @ d, 1e-12), 0, 1)
            dist = np.linalg.norm(pos - (pa + t[:, None] * d), axis=1)
            s = smoothstep((t - 0.25) / 0.5)
            take = dist < best - 1e-9
            best = np.where(take, dist, best)
            j[take, 0], j[take, 1] = ja, jb
            w[take, 0], w[take, 1] = 1 - s[take], s[take]
        return j, w

    def triangles(self):
        return sum(len(t) for t in self.T)

    def arrays(self):
        P = np.round(np.concatenate(self.P), 5)
        N = np.concatenate(self.N)
        N = np.round(N / np.linalg.norm(N, axis=1, keepdims=True), 4)
        UV = np.round(np.concatenate(self.UV), 5)
        T = np.concatenate(self.T)
        out = {"pos": P, "nrm": N, "uv": UV, "idx": T}
        if self.joints is not None:
            J = np.concatenate(self.J)
            W = np.concatenate(self.W)
            # Merge repeated joints, drop zero weights, and quantise so each row sums to 1.
            Jm = np.zeros_like(J)
            Wm = np.zeros_like(W)
            for r in range(len(J)):
                acc = {}
                for k in range(4):
                    if W[r, k] > 1e-4:
                        acc[int(J[r, k])] = acc.get(int(J[r, k]), 0.0) + W[r, k]
                items = sorted(acc.items(), key=lambda kv: (-kv[1], kv[0]))[:4]
                total = sum(v for _, v in items)
                for k, (jj, vv) in enumerate(items):
                    Jm[r, k] = jj
                    Wm[r, k] = round(vv / total, 4)
                Wm[r, 0] += 1.0 - Wm[r].sum()
            out["joints"] = Jm.astype(np.uint8)
            out["weights"] = Wm.astype(np.float32)
        return out


def loft(sections, nu=14):
    """A closed tube through elliptical sections [(z, cy, rx, ry), ...] ordered along +Z; the
    first and last sections should have zero radii to close the ends."""
    sec = np.asarray(sections, float)
    ph = np.linspace(0, 2 * np.pi, nu + 1)
    rows = len(sec)
    P = np.zeros((rows, nu + 1, 3))
    for i, (z, cy, rx, ry) in enumerate(sec):
        P[i, :, 0] = rx * np.cos(ph)
        P[i, :, 1] = cy + ry * np.sin(ph)
        P[i, :, 2] = z
    # Normals from the surface's tangents (u wraps around; rows are clamped at the ends).
    du = np.roll(P[:, :-1], -1, axis=1) - np.roll(P[:, :-1], 1, axis=1)
    du = np.concatenate([du, du[:, :1]], axis=1)
    dv = np.zeros_like(P)
    dv[1:-1] = P[2:] - P[:-2]
    dv[0], dv[-1] = P[1] - P[0], P[-1] - P[-2]
    N = np.cross(du, dv)
    N[0] = (0, 0, -1)
    N[-1] = (0, 0, 1)
    uv = np.stack(np.meshgrid(ph / (2 * np.pi), np.linspace(1, 0, rows)), -1)
    tris = _grid_tris(rows - 1, nu, True, True)[:, [0, 2, 1]]
    pos, nrm = P.reshape(-1, 3), N.reshape(-1, 3)
    a, b, c = pos[tris[:, 0]], pos[tris[:, 1]], pos[tris[:, 2]]
    keep = np.linalg.norm(np.cross(b - a, c - a), axis=1) > 1e-12
    return pos, nrm, uv.reshape(-1, 2), tris[keep]
