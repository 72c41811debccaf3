"""The static props: no skin, one mesh, one textured material each. Origin on the ground at
the centre; hats, glasses and collars are modelled around the default dog's Head (Neck for the
collar) joint, so they sit right when attached to that joint with no offset."""
import os

import numpy as np

from creatures import V, blob, seg
from geom import Mesh, box, ellipsoid, lathe, prism, rng_for, torus, xf
from rig import write_model
from kinds import DARK, SHINE, c


def P(top, under=None, **kw):
    d = {"top": c(top), "noise": kw.pop("noise", 0.04)}
    if under:
        d["under"] = c(under)
    d.update({k: (c(v) if k == "ink" else v) for k, v in kw.items()})
    return d


PAINTS = {
    "wood": P("#9a6a3a", pattern="planks", ink="#6a4424", count=4, noise=0.06),
    "darkwood": P("#5a3a22", noise=0.06), "bark": P("#5a4030", pattern="stripes", ink="#3e2c20", count=9, noise=0.1),
    "leaves": P("#4a8a34", "#2e6024", pattern="spots", ink="#5aa040", count=12, noise=0.1),
    "pine": P("#2e5a30", "#1e4020", noise=0.1), "stone": P("#8a8680", "#6e6a64", pattern="patches", ink="#9a968e",
                                                        count=5, noise=0.12),
    "wall": P("#e8dcc0", noise=0.03), "roof": P("#a83a2a", pattern="planks", ink="#7a2a1e", count=8),
    "barnred": P("#9a2a22", pattern="stripes", ink="#7a1e18", count=10), "white": P("#f0eee8", noise=0.02),
    "glass": P("#8ab0c8", "#5a7a90", noise=0.02), "door": P("#6a4024", pattern="planks", ink="#4a2c18", count=3),
    "concrete": P("#b0aca4", pattern="windows", ink="#4a6a88", count=4, noise=0.03),
    "metal": P("#4a4e54", noise=0.02), "carpaint": P("#2a5aa8", "#1e4480", noise=0.02), "tyre": P("#1e1e20", noise=0.02),
    "light": P("#fff2c0", noise=0), "meat": P("#b83a34", "#8a2a26", pattern="spots", ink="#e8d0c0", count=4),
    "boneiv": P("#eee6d2", noise=0.03), "toy": P("#e23a2a", pattern="stripes", ink="#f4d030", count=3, noise=0.0),
    "bowl": P("#3a6ac8", noise=0.02), "water": P("#4a90d0", noise=0.02), "cloth": P("#e84a2a", pattern="stripes",
                                                                                   ink="#f4f0e8", count=4, noise=0.0),
    "hat": P("#3a2a6a", noise=0.02), "band": P("#d8b040", noise=0.0), "lens": P("#1a1e24", noise=0.0),
    "leather": P("#a02a2a", noise=0.03), "gold": P("#e0b840", noise=0.0), "dark": DARK, "shine": SHINE,
    "grass": P("#5a8a3a", noise=0.08), "road": P("#3a3a3c", noise=0.04),
}


def cyl(r, h, nu=12, r_top=None):
    rt = r if r_top is None else r_top
    return lathe([(0, 0), (0, r), (0, r), (h, rt), (h, rt), (h, 0)], nu)


def up(at):
    return xf(at, (0, 1, 0), y_hint=(0, 0, 1))


def fence_panel(m, x0, z0, x1, z1, posts=True):
    a, b = V(x0, 0, z0), V(x1, 0, z1)
    d = b - a
    ln = np.linalg.norm(d)
    ang = np.arctan2(d[0], d[2])
    mid = (a + b) / 2
    for h in (0.35, 0.75):
        m.add(box((0.04, 0.1, ln + 0.06), 2), "wood", at=(np.array([[np.cos(ang), 0, np.sin(ang)], [0, 1, 0],
                                                                     [-np.sin(ang), 0, np.cos(ang)]]), mid + V(0, h, 0)),
              uvmode="param")
    if posts:
        for p in (a, b):
            m.add(box((0.1, 1.0, 0.1), 2), "darkwood", at=(np.eye(3), p + V(0, 0.5, 0)), uvmode="param")


def make(name, build):
    m = Mesh(name, PAINTS)
    build(m)
    return m


def fence(m):
    fence_panel(m, 0, -1.0, 0, 1.0)
    m.add(box((0.1, 1.0, 0.1), 2), "darkwood", at=(np.eye(3), V(0, 0.5, 0)), uvmode="param")
    for z in (-1.0, 0.0, 1.0):  # rounded post caps
        blob(m, V(0, 1.0, z), (0.06, 0.04, 0.06), "darkwood", None, z_dir=(0, 1, 0), nu=8, nv=5)


def pen(m):
    h = 4.0
    corners = [(-h, -h), (h, -h), (h, h), (-h, h)]
    for i in range(4):
        x0, z0 = corners[i]
        x1, z1 = corners[(i + 1) % 4]
        n = 4
        for k in range(n):
            if i == 2 and k == 1:  # the gate gap on the +Z side
                continue
            fence_panel(m, x0 + (x1 - x0) * k / n, z0 + (z1 - z0) * k / n,
                        x0 + (x1 - x0) * (k + 1) / n, z0 + (z1 - z0) * (k + 1) / n)


def tree(m):
    m.add(cyl(0.18, 2.2, 10, 0.12), "bark", uvmode="param", at=up(V(0, 0, 0)))
    rng = rng_for("tree")
    for k in range(7):
        off = V(*rng.uniform([-0.8, 2.2, -0.8], [0.8, 3.4, 0.8]))
        r = rng.uniform(0.7, 1.1)
        blob(m, off, (r, r * 0.85, r), "leaves", None, nu=12, nv=8)
    blob(m, V(0, 3.2, 0), (1.2, 1.0, 1.2), "leaves", None, nu=14, nv=9)


def tree_pine(m):
    m.add(cyl(0.14, 1.2, 10, 0.1), "bark", uvmode="param", at=up(V(0, 0, 0)))
    for k, (y, r, h) in enumerate(((0.8, 1.4, 1.6), (1.7, 1.1, 1.5), (2.6, 0.8, 1.3), (3.4, 0.5, 1.1))):
        m.add(lathe([(0, 0), (0, r), (h * 0.15, r * 0.95), (h * 0.5, r * 0.5), (h, 0)], 16), "pine", at=up(V(0, y, 0)))


def bush(m):
    rng = rng_for("bush")
    for k in range(6):
        off = V(*rng.uniform([-0.5, 0.3, -0.5], [0.5, 0.6, 0.5]))
        r = rng.uniform(0.35, 0.55)
        blob(m, off, (r, r * 0.8, r), "leaves", None, nu=10, nv=7)


def rock(m):
    pos, nrm, uv, tris = ellipsoid((0.7, 0.45, 0.6), 18, 12)
    rng = rng_for("rock")
    bump = 1 + 0.18 * np.sin(pos[:, 0] * 7 + 1) * np.cos(pos[:, 2] * 6) + 0.08 * np.sin(pos[:, 1] * 13)
    pos = pos * bump[:, None]
    pos[:, 1] = np.maximum(pos[:, 1], -0.15)
    m.add((pos + V(0, 0.15, 0), nrm, uv, tris), "stone")
    del rng


def gable(m, w, d, h_wall, h_roof, wall, roof, name):
    m.add(box((w, h_wall, d), 4), wall, at=(np.eye(3), V(0, h_wall / 2, 0)), uvmode="param")
    tri = [(-w / 2 - 0.15, 0), (w / 2 + 0.15, 0), (0, h_roof)]
    m.add(prism(tri, d + 0.3), roof, at=(np.eye(3), V(0, h_wall, 0)), uvmode="param")
    m.add(prism([(-w / 2 + 0.02, 0), (w / 2 - 0.02, 0), (0, h_roof - 0.1)], d - 0.02), wall,
          at=(np.eye(3), V(0, h_wall, 0)), uvmode="param")


def house(m):
    gable(m, 6, 5, 3, 2, "wall", "roof", "house")
    m.add(box((1.0, 2.0, 0.1), 2), "door", at=(np.eye(3), V(0, 1.0, 2.52)), uvmode="param")
    for x in (-1.9, 1.9):
        m.add(box((1.0, 0.9, 0.08), 2), "glass", at=(np.eye(3), V(x, 1.7, 2.52)), uvmode="param")
        m.add(box((1.2, 0.12, 0.16), 2), "white", at=(np.eye(3), V(x, 1.2, 2.55)), uvmode="param")
    for z in (-1.2, 1.2):
        m.add(box((0.08, 0.9, 1.0), 2), "glass", at=(np.eye(3), V(3.02, 1.7, z)), uvmode="param")
        m.add(box((0.08, 0.9, 1.0), 2), "glass", at=(np.eye(3), V(-3.02, 1.7, z)), uvmode="param")
    m.add(box((0.6, 1.5, 0.6), 2), "stone", at=(np.eye(3), V(1.6, 4.3, -1.0)), uvmode="param")


def barn(m):
    gable(m, 8, 10, 4, 3.2, "barnred", "metal", "barn")
    m.add(box((3.0, 3.2, 0.1), 3), "wood", at=(np.eye(3), V(0, 1.6, 5.03)), uvmode="param")
    for a in (1, -1):
        ln = np.hypot(3.0, 3.2)
        ang = np.arctan2(3.0, 3.2) * a
        R = np.array([[np.cos(ang), -np.sin(ang), 0], [np.sin(ang), np.cos(ang), 0], [0, 0, 1]])
        m.add(box((0.15, ln * 0.95, 0.06), 2), "white", at=(R, V(0, 1.6, 5.1)), uvmode="param")
    m.add(box((1.2, 1.2, 0.1), 2), "darkwood", at=(np.eye(3), V(0, 5.4, 5.03)), uvmode="param")


def city_block(m):
    # Six storeys of windows over a glass shop front, with a roof edge and a plant room.
    m.add(box((10.2, 3.0, 10.2), 3), "glass", at=(np.eye(3), V(0, 1.5, 0)), uvmode="param")
    m.add(box((10.4, 0.3, 10.4), 2), "metal", at=(np.eye(3), V(0, 3.15, 0)), uvmode="param")
    for k in range(6):
        m.add(box((10, 2.5, 10), 2), "concrete", at=(np.eye(3), V(0, 3.3 + 2.5 * k + 1.25, 0)), uvmode="param")
    m.add(box((10.4, 0.5, 10.4), 3), "metal", at=(np.eye(3), V(0, 18.55, 0)), uvmode="param")
    m.add(box((2.0, 1.2, 2.0), 2), "metal", at=(np.eye(3), V(2, 19.4, -2)), uvmode="param")


def bench(m):
    for z in (-0.15, 0.0, 0.15):
        m.add(box((1.6, 0.05, 0.12), 3), "wood", at=(np.eye(3), V(0, 0.45, z)), uvmode="param")
    for y in (0.65, 0.82):
        m.add(box((1.6, 0.1, 0.04), 3), "wood", at=(np.eye(3), V(0, y, -0.24)), uvmode="param")
    for x in (-0.7, 0.7):
        m.add(box((0.06, 0.45, 0.4), 2), "metal", at=(np.eye(3), V(x, 0.22, 0)), uvmode="param")
        m.add(box((0.06, 0.5, 0.06), 2), "metal", at=(np.eye(3), V(x, 0.7, -0.24)), uvmode="param")


def car(m):
    m.add(box((1.7, 0.6, 4.0), 4), "carpaint", at=(np.eye(3), V(0, 0.65, 0)), uvmode="param")
    cabin = [(-0.75, 0), (0.75, 0), (0.6, 0.55), (-0.6, 0.55)]
    m.add(prism(cabin, 2.0), "glass", at=(np.array([[1, 0, 0], [0, 1, 0], [0, 0, 1.0]]), V(0, 0.95, -0.2)),
          uvmode="param")
    m.add(box((1.25, 0.06, 1.9), 2), "carpaint", at=(np.eye(3), V(0, 1.52, -0.2)), uvmode="param")
    for x in (-0.82, 0.82):
        for z in (-1.3, 1.3):
            m.add(lathe([(0, 0), (0, 0.34), (0, 0.34), (0.22, 0.34), (0.22, 0.34), (0.22, 0)], 16), "tyre",
                  at=xf(V(x - 0.11 * np.sign(x), 0.34, z), (np.sign(x), 0, 0)))
    for x in (-0.55, 0.55):
        m.add(box((0.3, 0.15, 0.05), 1), "light", at=(np.eye(3), V(x, 0.75, 2.01)), uvmode="param")


def lamp_post(m):
    m.add(cyl(0.12, 0.3, 12), "metal", at=up(V(0, 0, 0)))
    m.add(cyl(0.06, 4.0, 12, 0.05), "metal", at=up(V(0, 0.3, 0)))
    seg(m, V(0, 4.2, 0), V(0, 4.4, 0.6), 0.04, 0.04, "metal", None, nu=8, nv=4)
    m.add(lathe([(0, 0), (0, 0.22), (0.25, 0.08), (0.25, 0)], 14), "metal", at=xf(V(0, 4.15, 0.7), (0, 1, 0), y_hint=(0, 0, 1)))
    blob(m, V(0, 4.12, 0.7), (0.14, 0.14, 0.08), "light", None, z_dir=(0, 1, 0), nu=12, nv=6)


def food(m):
    blob(m, V(0, 0.09, 0.03), (0.11, 0.08, 0.14), "meat", None, nu=14, nv=10)
    seg(m, V(0, 0.06, -0.08), V(0, 0.06, -0.22), 0.02, 0.02, "boneiv", None, nu=10, nv=6)
    for sx in (1, -1):
        blob(m, V(sx * 0.025, 0.06, -0.23), (0.025,) * 3, "boneiv", None, nu=8, nv=6)


def bone(m):
    seg(m, V(0, 0.04, -0.14), V(0, 0.04, 0.14), 0.025, 0.025, "boneiv", None, nu=12, nv=8)
    for z in (-0.15, 0.15):
        for sx in (1, -1):
            blob(m, V(sx * 0.03, 0.04, z), (0.035,) * 3, "boneiv", None, nu=10, nv=8)


def toy(m):
    m.add(ellipsoid((0.12, 0.12, 0.12), 20, 14), "toy", at=xf(V(0, 0.12, 0), (0, 1, 0)), uvmode="param")


def bowl(m):
    m.add(lathe([(0, 0), (0, 0.16), (0.03, 0.2), (0.11, 0.22), (0.12, 0.21), (0.12, 0.19), (0.04, 0.15),
                 (0.04, 0)], 24), "bowl", at=up(V(0, 0, 0)))
    m.add(cyl(0.165, 0.085, 24), "water", at=up(V(0, 0.0, 0)))


def well(m):
    m.add(lathe([(0, 0), (0, 0.9), (0.8, 0.9), (0.8, 0.7), (0.0, 0.7)], 20), "stone", at=up(V(0, 0, 0)))
    m.add(cyl(0.72, 0.62, 20), "water", at=up(V(0, 0.1, 0)))
    for x in (-0.8, 0.8):
        m.add(box((0.12, 1.8, 0.12), 2), "darkwood", at=(np.eye(3), V(x, 1.5, 0)), uvmode="param")
    m.add(cyl(0.06, 1.8, 10), "wood", at=xf(V(-0.9, 2.0, 0), (1, 0, 0)))
    m.add(prism([(-1.2, 0), (1.2, 0), (0, 0.8)], 1.6), "roof", at=(np.eye(3), V(0, 2.35, 0)), uvmode="param")


def flag(m):
    m.add(cyl(0.04, 2.5, 10), "white", at=up(V(0, 0, 0)))
    blob(m, V(0, 2.53, 0), (0.06,) * 3, "gold", None, nu=10, nv=7)
    pos, nrm, uv, tris = box((0.02, 0.6, 0.9), 6)
    wave = 0.06 * np.sin((pos[:, 2] + 0.45) * 6)
    pos[:, 0] += wave
    m.add((pos, nrm, uv, tris), "cloth", at=(np.eye(3), V(0, 2.15, -0.47)), uvmode="param")
    m.add(cyl(0.15, 0.08, 16), "metal", at=up(V(0, 0, 0)))


# Attachments: modelled around the default dog's head (see the module note).
def hat(m):
    top = 0.095
    m.add(lathe([(0, 0), (0, 0.13), (0.012, 0.13), (0.012, 0.075), (0.11, 0.07), (0.11, 0)], 24), "hat",
          at=up(V(0, top, -0.01)))
    blob(m, V(0.05, top + 0.04, 0.06), (0.02, 0.02, 0.006), "gold", None, nu=8, nv=5)
    m.add(cyl(0.077, 0.025, 24), "band", at=up(V(0, top + 0.012, -0.01)))


def glasses(m):
    y, z = 0.027, 0.085
    for sx in (1, -1):
        m.add(torus(0.03, 0.006, 16, 6), "gold", at=xf(V(sx * 0.045, y, z), (0, 0, 1)), uvmode="param")
        m.add(lathe([(0, 0), (0, 0.028), (0.004, 0.028), (0.004, 0)], 16), "lens", at=xf(V(sx * 0.045, y, z - 0.002), (0, 0, 1)))
        seg(m, V(sx * 0.074, y, z), V(sx * 0.095, y + 0.005, -0.03), 0.004, 0.004, "gold", None, nu=6, nv=3)
    seg(m, V(-0.016, y + 0.006, z), V(0.016, y + 0.006, z), 0.004, 0.004, "gold", None, nu=6, nv=3)


def collar(m):
    # Round the default dog's neck a little above the Neck joint, square to the neck's line.
    d = V(0, np.sin(np.radians(52)), np.cos(np.radians(52)))
    centre = d * 0.04
    m.add(torus(0.112, 0.014, 24, 8), "leather", at=xf(centre, d), uvmode="param")
    front = V(0, -d[2], d[1])
    blob(m, centre + front * 0.125 + V(0, -0.02, 0), (0.025, 0.03, 0.008), "gold", None, z_dir=front, nu=10, nv=6)


PROPS = {"fence": fence, "pen": pen, "tree": tree, "tree_pine": tree_pine, "bush": bush, "rock": rock,
         "house": house, "barn": barn, "city_block": city_block, "bench": bench, "car": car,
         "lamp_post": lamp_post, "food": food, "bone": bone, "toy": toy, "bowl": bowl, "well": well,
         "flag": flag, "hat": hat, "glasses": glasses, "collar": collar}


def write_props(out, only):
    made = []
    for name, fn in PROPS.items():
        if only and name not in only:
            continue
        m = make(name, fn)
        write_model(os.path.join(out, name + ".glb"), name, m)
        made.append(name)
    return made
