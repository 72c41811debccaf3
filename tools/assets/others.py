"""Birds, the snake and the props."""
import os

import numpy as np

import machines
from creatures import V, blob, seg
from geom import Mesh, box, ellipsoid, lathe, prism, torus, xf, rot_y, rot_z, rot_x
from rig import Pose, Skeleton, ease, window, write_model
from kinds import DARK, SHINE, c

BIRD_JOINTS = ["Root", "Body", "Neck", "Head", "WingL", "WingR", "Tail", "LegL", "LegR"]


# -- birds ------------------------------------------------------------------------------------
def bird_build(name):
    if name == "chicken":
        return dict(name=name, s=1.0, body=(0.12, 0.13, 0.17), leg_h=0.15, neck=0.1, head=0.055, beak=0.04,
                    wing=(0.02, 0.06, 0.11), tail=(0.015, 0.05, 0.07), tail_up=1.4, comb=True,
                    paints={"coat": {"top": c("#e8dcc8"), "under": c("#f4ecde"), "noise": 0.06},
                            "beak": {"top": c("#e8b030")}, "leg": {"top": c("#e8b030")},
                            "comb": {"top": c("#d02820")}, "dark": DARK, "shine": SHINE,
                            "wing": {"top": c("#c8b090"), "under": c("#e8dcc8"), "pattern": "stripes",
                                     "ink": c("#a89070"), "count": 5}})
    return dict(name=name, s=1.0, body=(0.07, 0.07, 0.12), leg_h=0.06, neck=0.05, head=0.045, beak=0.035,
                wing=(0.012, 0.045, 0.1), tail=(0.012, 0.04, 0.09), tail_up=0.15, comb=False,
                paints={"coat": {"top": c("#3a4a6a"), "under": c("#c8c0b0"), "noise": 0.05},
                        "beak": {"top": c("#e0a030")}, "leg": {"top": c("#6a4a30")},
                        "comb": {"top": c("#d02820")}, "dark": DARK, "shine": SHINE,
                        "wing": {"top": c("#2a3450"), "under": c("#4a5a7a"), "pattern": "stripes",
                                 "ink": c("#1a2238"), "count": 4}})


def write_bird(name, out):
    b = bird_build(name)
    bw, bh, bl = b["body"]
    lh = b["leg_h"]
    body = V(0, lh + bh * 0.9, 0)
    neck = body + V(0, bh * 0.6, bl * 0.6)
    head = neck + V(0, b["neck"], b["neck"] * 0.3)
    joints = {"Root": V(0, 0, 0), "Body": body, "Neck": neck, "Head": head,
              "WingL": body + V(bw * 0.9, bh * 0.4, bl * 0.3), "WingR": body + V(-bw * 0.9, bh * 0.4, bl * 0.3),
              "Tail": body + V(0, bh * 0.3, -bl * 0.85), "LegL": V(bw * 0.4, lh + bh * 0.3, 0.0),
              "LegR": V(-bw * 0.4, lh + bh * 0.3, 0.0)}
    parents = {"Root": None, "Body": "Root", "Neck": "Body", "Head": "Neck", "WingL": "Body", "WingR": "Body",
               "Tail": "Body", "LegL": "Body", "LegR": "Body"}
    skel = Skeleton([(n, parents[n], joints[n]) for n in BIRD_JOINTS])
    m = Mesh(name, b["paints"], skel.for_mesh())
    blob(m, body, (bw, bh, bl), "coat", "Body", nu=14, nv=10)
    seg(m, body + V(0, bh * 0.3, bl * 0.4), head, bw * 0.55, b["head"] * 0.7, "coat",
        [("Body", body), ("Neck", neck), ("Head", head)], nu=10, nv=6)
    hr = b["head"]
    blob(m, head, (hr * 0.85, hr, hr * 1.05), "coat", "Head", nu=12, nv=8)
    m.add(lathe([(0, hr * 0.35), (b["beak"], 0)], 8), "beak", "Head", at=xf(head + V(0, -hr * 0.1, hr * 0.8), (0, -0.25, 1)))
    for sx in (1, -1):
        e = head + V(sx * hr * 0.6, hr * 0.25, hr * 0.45)
        blob(m, e, (hr * 0.2,) * 3, "dark", "Head", nu=6, nv=4)
    if b["comb"]:
        for k in range(3):
            blob(m, head + V(0, hr * 0.95, hr * (0.3 - 0.35 * k)), (hr * 0.12, hr * 0.35, hr * 0.2), "comb", "Head",
                 nu=6, nv=5)
        blob(m, head + V(0, -hr * 0.75, hr * 0.55), (hr * 0.12, hr * 0.3, hr * 0.15), "comb", "Head", nu=6, nv=4)
    ww, wh, wl = b["wing"]
    for side, sx in (("L", 1), ("R", -1)):
        w = joints["Wing" + side]
        blob(m, w + V(sx * ww, -wh * 0.4, -wl * 0.5), (ww, wh, wl), "wing", "Wing" + side, nu=8, nv=6)
        leg = joints["Leg" + side]
        foot = V(leg[0], 0.0, leg[2] + 0.01)
        seg(m, leg, foot + V(0, 0.01, 0), bw * 0.12, bw * 0.08, "leg", "Leg" + side, nu=6, nv=4)
        for ang in (-0.5, 0.0, 0.5):
            d = V(np.sin(ang), 0, np.cos(ang))
            seg(m, foot + V(0, 0.008, 0), foot + V(0, 0.006, 0) + d * bw * 0.5, bw * 0.05, bw * 0.03, "leg",
                "Leg" + side, nu=5, nv=3)
    tl = b["tail"]
    t = joints["Tail"]
    tdir = V(0, b["tail_up"], -1)
    blob(m, t + tdir / np.linalg.norm(tdir) * tl[2] * 0.6, tl, "wing", "Tail", z_dir=tdir, nu=8, nv=6,
         y_hint=(1, 0, 0) if False else (0, 1, 0))
    lengths, events = machines.bird_table()

    def idle(t):
        p = Pose()
        L = lengths["idle"]
        w = 2 * np.pi * t / L
        p.yaw("Head", 0.5 * np.sign(np.sin(w)) * abs(np.sin(w)) ** 0.3)
        p.pitch("Body", 0.02 * np.sin(2 * w))
        p.yaw("Tail", 0.1 * np.sin(2 * w))
        return p

    def walk_fn(L, rate):
        def fn(t):
            p = Pose()
            w = 2 * np.pi * t / L * rate
            p.pitch("LegL", 0.5 * np.sin(w)).pitch("LegR", -0.5 * np.sin(w))
            p.move("Body", (0, 0.01 * abs(np.cos(w)), 0))
            p.roll("Body", 0.06 * np.sin(w))
            p.move("Head", (0, 0, 0.02 * np.sin(2 * w)))
            p.pitch("Neck", 0.1 * np.sin(2 * w))
            if rate > 2:
                p.roll("WingL", -0.3).roll("WingR", 0.3).pitch("Body", 0.2)
            return p
        return fn

    def eat(t):
        p = Pose()
        L = lengths["eat"]
        peck = max(0.0, np.sin(2 * np.pi * 2 * t / L)) ** 2
        p.pitch("Body", 0.35 + 0.25 * peck).pitch("Neck", 0.5 + 0.6 * peck).pitch("Head", 0.3 * peck)
        p.pitch("LegL", -0.35 - 0.25 * peck).pitch("LegR", -0.35 - 0.25 * peck)
        return p

    def fly(t):
        p = Pose()
        L = lengths["fly"]
        w = 2 * np.pi * t / L
        flap = np.sin(w)
        p.move("Root", (0, 0.3 + 0.03 * np.cos(w), 0))
        p.roll("WingL", -1.0 * flap - 0.2).roll("WingR", 1.0 * flap + 0.2)
        p.yaw("WingL", -1.3).yaw("WingR", 1.3)
        p.pitch("LegL", 1.2).pitch("LegR", 1.2).pitch("Neck", -0.3).pitch("Tail", -0.2)
        return p

    def death(t):
        p = Pose()
        L = lengths["death"]
        a = float(ease(t / (0.6 * L)))
        p.roll("Root", np.pi / 2 * a).move("Root", (-lh * a, bw * 0.8 * a, 0))
        p.pitch("Neck", 0.8 * a).roll("WingL", -0.6 * a).pitch("LegL", -0.6 * a).pitch("LegR", -0.3 * a)
        return p
    fns = {"idle": idle, "walk": walk_fn(lengths["walk"], 2), "run": walk_fn(lengths["run"], 4),
           "eat": eat, "fly": fly, "death": death}
    clips = [(n, lengths[n], fns[n], events.get(n)) for n in lengths]
    write_model(os.path.join(out, name + ".glb"), name, m, skel, clips)


# -- snake ------------------------------------------------------------------------------------
SNAKE_JOINTS = ["Root"] + ["Seg%d" % i for i in range(1, 9)] + ["Head"]


def write_snake(out):
    name = "snake"
    L = 1.6
    zs = np.linspace(-L / 2, L / 2 - 0.12, 9)
    joints = {"Root": V(0, 0, 0)}
    for i in range(8):
        joints["Seg%d" % (i + 1)] = V(0, 0.05, zs[i])
    joints["Head"] = V(0, 0.05, zs[8])
    parents = {"Root": None, "Seg1": "Root", "Head": "Seg8"}
    for i in range(2, 9):
        parents["Seg%d" % i] = "Seg%d" % (i - 1)
    skel = Skeleton([(n, parents[n], joints[n]) for n in SNAKE_JOINTS])
    paints = {"coat": {"top": c("#4a6a2a"), "under": c("#d8cc8a"), "pattern": "stripes", "ink": c("#2a3a16"),
                       "count": 5, "split": 0.6, "noise": 0.06},
              "dark": DARK, "shine": SHINE, "mouth": {"top": c("#b8505a")}}
    m = Mesh(name, paints, skel.for_mesh())
    # The body: a tube tapering to the tail, flattened a little.
    nrings = 40
    prof = []
    for k in range(nrings + 1):
        s = k / nrings
        z = -L / 2 + s * (zs[8] - (-L / 2) + 0.02)
        r = 0.055 * (np.sin(np.pi * min(1.0, s * 0.6 + 0.05)) ** 0.5) * (0.3 + 0.7 * min(1, s * 2.5))
        prof.append((z + L / 2, r if 0 < k else 0.0))
    prof.append((prof[-1][0], 0.0))
    chain = [(f"Seg{i + 1}", joints[f"Seg{i + 1}"]) for i in range(8)] + [("Head", joints["Head"])]
    m.add(lathe(prof, 14), "coat", chain, at=xf(V(0, 0.05, -L / 2), (0, 0, 1), (1, 0.8, 1)))
    hd = joints["Head"]
    blob(m, hd + V(0, 0.005, 0.06), (0.05, 0.03, 0.085), "coat", "Head", nu=12, nv=8)
    for sx in (1, -1):
        blob(m, hd + V(sx * 0.035, 0.022, 0.09), (0.012,) * 3, "dark", "Head", nu=6, nv=4)
    m.add(lathe([(0, 0.003), (0.04, 0.001)], 5), "mouth", "Head", at=xf(hd + V(0, -0.005, 0.14), (0, -0.2, 1)))
    lengths, events = machines.snake_table()

    def wave(t, period, amp, k=0.9, lift=0.0):
        p = Pose()
        for i in range(1, 9):
            ph = 2 * np.pi * t / period - k * i
            p.yaw("Seg%d" % i, amp * np.sin(ph) * (1 if i > 1 else 0.5))
        p.yaw("Head", -amp * 0.5 * np.sin(2 * np.pi * t / period - k * 9))
        return p

    def idle(t):
        p = wave(t, lengths["Idle"], 0.03)
        p.pitch("Seg8", -0.1 - 0.03 * np.sin(2 * np.pi * t / lengths["Idle"])).pitch("Head", 0.1)
        return p

    def slither(t):
        return wave(t, lengths["Slither"], 0.45, k=0.8)

    def rest(t):
        p = Pose()
        w = 2 * np.pi * t / lengths["Rest"]
        p.pitch("Seg7", -0.08).pitch("Seg8", -0.15 + 0.04 * np.sin(w)).pitch("Head", 0.2).yaw("Head", 0.1 * np.sin(w))
        return p

    def strike(t):
        p = Pose()
        Ls = lengths["Strike"]
        coil = window(t, 0, 0.2 * Ls, 0.3 * Ls, 0.45 * Ls)
        hit = window(t, 0.3 * Ls, 0.45 * Ls, 0.55 * Ls, Ls)
        p.pitch("Seg6", -0.5 * coil - 0.1 * hit).pitch("Seg7", -0.5 * coil + 0.2 * hit)
        p.pitch("Seg8", 0.3 * coil + 0.3 * hit).pitch("Head", 0.4 * coil - 0.3 * hit)
        p.move("Seg7", (0, 0, 0.12 * hit))
        return p
    fns = {"Idle": idle, "Slither": slither, "Rest": rest, "Strike": strike}
    clips = [(n, lengths[n], fns[n], events.get(n)) for n in lengths]
    # Rest and Strike play on the head layer over the body's clips.
    write_model(os.path.join(out, name + ".glb"), name, m, skel, clips, layer_clips=("Rest", "Strike"))


def write_all(out, only):
    made = []
    for n in ("chicken", "bird"):
        if not only or n in only:
            write_bird(n, out)
            made.append(n)
    if not only or "snake" in only:
        write_snake(out)
        made.append("snake")
    import props
    made += props.write_props(out, only)
    return made
