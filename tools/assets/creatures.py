"""Four-legged creatures (the dogs and the animals): skeleton, body and clips from one build
description. Positions in metres, +Y up, facing +Z, left is +X."""
import numpy as np

from geom import Mesh, ellipsoid, lathe, loft, xf, frame
from rig import Pose, Skeleton, ease, window

QUAD_JOINTS = ["Root", "Hips", "Spine", "Chest", "Neck", "Head", "Jaw", "EarL", "EarR", "Tail1", "Tail2",
               "LegFL1", "LegFL2", "LegFL3", "LegFR1", "LegFR2", "LegFR3",
               "LegHL1", "LegHL2", "LegHL3", "LegHR1", "LegHR2", "LegHR3"]


def V(*a):
    return np.array(a, float)


def quad_skeleton(b):
    hh, sh, zh, zs, lx = b["hip_h"], b["sh_h"], b["z_hip"], b["z_sh"], b["leg_x"]
    neck_base = V(0, sh + b["chest"][1] * 0.55, zs + b["chest"][2] * 0.45)
    ang = np.radians(b["neck_angle"])
    head = neck_base + b["neck_len"] * V(0, np.sin(ang), np.cos(ang))
    hw, hhgt, hl = b["head"]
    tail1 = V(0, hh + b["hips"][1] * 0.45, zh - b["hips"][2] * 0.8)
    td = np.asarray(b["tail_dir"], float)
    td /= np.linalg.norm(td)
    tail2 = tail1 + td * b["tail_len"] * 0.5
    j = {"Root": V(0, 0, 0), "Hips": V(0, hh, zh), "Spine": V(0, (hh + sh) / 2 + 0.02 * hh, (zh + zs) / 2),
         "Chest": V(0, sh, zs), "Neck": neck_base, "Head": head,
         "Jaw": head + V(0, -hhgt * 0.45, hl * 0.3),
         "EarL": head + V(hw * b.get("ear_x", 0.6), hhgt * b.get("ear_y", 0.75), -hl * 0.15),
         "EarR": head + V(-hw * b.get("ear_x", 0.6), hhgt * b.get("ear_y", 0.75), -hl * 0.15),
         "Tail1": tail1, "Tail2": tail2}
    for side, x in (("L", lx), ("R", -lx)):
        f = b.get("front_x", 1.0) * x
        j["LegF%s1" % side] = V(f, sh - b["chest"][1] * 0.25, zs)
        j["LegF%s2" % side] = V(f, sh * 0.52, zs - 0.05 * sh)
        j["LegF%s3" % side] = V(f, sh * 0.16, zs - 0.01 * sh)
        j["LegH%s1" % side] = V(x, hh - b["hips"][1] * 0.2, zh)
        j["LegH%s2" % side] = V(x, hh * 0.58, zh + 0.16 * hh)
        j["LegH%s3" % side] = V(x, hh * 0.26, zh - 0.1 * hh)
    parents = {"Root": None, "Hips": "Root", "Spine": "Hips", "Chest": "Spine", "Neck": "Chest",
               "Head": "Neck", "Jaw": "Head", "EarL": "Head", "EarR": "Head", "Tail1": "Hips",
               "Tail2": "Tail1"}
    for s in "LR":
        parents.update({"LegF%s1" % s: "Chest", "LegF%s2" % s: "LegF%s1" % s, "LegF%s3" % s: "LegF%s2" % s,
                        "LegH%s1" % s: "Hips", "LegH%s2" % s: "LegH%s1" % s, "LegH%s3" % s: "LegH%s2" % s})
    return Skeleton([(n, parents[n], j[n]) for n in QUAD_JOINTS])


def seg(m, a, b, r0, r1, paint, bind, nu=9, nv=6, over=0.6, flat=1.0):
    """A tapered, rounded limb piece from a to b (overlapping its ends a little)."""
    d = b - a
    ln = np.linalg.norm(d)
    e = over * max(r0, r1)
    prof = []
    for k in range(nv + 1):
        th = np.pi * k / nv
        z = -e + (ln + 2 * e) * (1 - np.cos(th)) / 2
        t = np.clip(z / ln, 0, 1)
        prof.append((z, np.sin(th) * (r0 * (1 - t) + r1 * t)))
    m.add(lathe(prof, nu), paint, bind, at=xf(a, d, (1, flat, 1)))


def blob(m, c, radii, paint, bind, z_dir=(0, 0, 1), nu=10, nv=7, y_hint=(0, 1, 0)):
    m.add(ellipsoid(radii, nu, nv), paint, bind, at=xf(c, z_dir, (1, 1, 1), y_hint))


def quad_body(b, skel):
    r = skel.rest
    m = Mesh(b["name"], b["paints"], skel.for_mesh())
    paints = b["paints"]
    coat = "coat"
    chain = [("Hips", r["Hips"]), ("Spine", r["Spine"]), ("Chest", r["Chest"])]
    # Torso: one smooth loft around the union of a hips, a middle and a chest ellipsoid.
    keys = [(r["Hips"], b["hips"], 0.0), (r["Spine"], b["belly"], -0.1), (r["Chest"], b["chest"], -0.15)]
    z0 = r["Hips"][2] - b["hips"][2]
    z1 = r["Chest"][2] + b["chest"][2]
    rows = 17
    zs = z0 + (z1 - z0) * (1 - np.cos(np.pi * np.arange(rows) / (rows - 1))) / 2
    rx, top, bot = np.zeros(rows), np.full(rows, -np.inf), np.full(rows, np.inf)
    for centre, (w, h, ln), drop in keys:
        cy = centre[1] + drop * h
        s_ = np.sqrt(np.clip(1 - ((zs - centre[2]) / ln) ** 2, 0, 1))
        inside = s_ > 0
        rx = np.maximum(rx, w * s_)
        top = np.where(inside, np.maximum(top, cy + h * s_), top)
        bot = np.where(inside, np.minimum(bot, cy - h * s_), bot)
    top[~np.isfinite(top)] = r["Hips"][1]
    bot[~np.isfinite(bot)] = r["Hips"][1]
    for _ in range(2):
        for arr in (rx, top, bot):
            arr[1:-1] = (arr[:-2] + 2 * arr[1:-1] + arr[2:]) / 4
    rx[0] = rx[-1] = 0
    cy_ = (top + bot) / 2
    ry = (top - bot) / 2
    ry[0] = ry[-1] = 0
    m.add(loft(list(zip(zs, cy_, rx, ry)), 16), coat, chain)
    for extra in b.get("torso_extra", []):  # e.g. wool tufts: (offset from Spine, radii)
        off, rad = extra
        blob(m, r["Spine"] + V(*off), rad, coat, chain, nu=8, nv=6)
    # Neck.
    nb, hd = r["Neck"], r["Head"]
    nt = b["neck_thick"]
    seg(m, nb - (hd - nb) * 0.25, hd, nt * 1.15, nt * 0.8, coat,
        [("Chest", r["Chest"]), ("Neck", nb), ("Head", hd)], nu=10, nv=7)
    # Head: skull, snout with nose, lower jaw, mouth, eyes.
    hw_, hh_, hl_ = b["head"]
    blob(m, hd + V(0, 0.05 * hh_, -0.1 * hl_), (hw_, hh_, hl_), b.get("head_paint", coat), "Head", nu=12, nv=8)
    sl, sw, sh_ = b["snout"]
    drop = b.get("snout_drop", 0.25) * hh_
    snout_c = hd + V(0, -drop, hl_ * 0.55 + sl * 0.5)
    blob(m, snout_c, (sw, sh_, sl * 0.62), b.get("snout_paint", "muzzle"), "Head", nu=10, nv=7)
    tip = snout_c + V(0, sh_ * 0.35, sl * 0.55)
    blob(m, tip, (sw * 0.55, sh_ * 0.45, sw * 0.4), b.get("nose_paint", "dark"), "Head", nu=8, nv=5)
    jaw = r["Jaw"]
    jaw_c = V(0, snout_c[1] - sh_ * 0.75, snout_c[2] - sl * 0.05)
    blob(m, jaw_c, (sw * 0.8, sh_ * 0.4, sl * 0.55), b.get("snout_paint", "muzzle"), "Jaw", nu=8, nv=5)
    blob(m, jaw_c + V(0, sh_ * 0.25, 0.0), (sw * 0.65, sh_ * 0.25, sl * 0.5), "mouth", "Jaw", nu=8, nv=5)
    er = b.get("eye", 0.2) * hh_
    for sx in (1, -1):
        ec = hd + V(sx * hw_ * 0.55, hh_ * 0.3, hl_ * 0.62)
        blob(m, ec, (er, er, er), "dark", "Head", nu=8, nv=5)
        blob(m, ec + V(sx * er * 0.2, er * 0.45, er * 0.6), (er * 0.35, er * 0.35, er * 0.35), "shine", "Head", nu=6, nv=4)
    # Ears.
    for side, sx in (("L", 1), ("R", -1)):
        e = r["Ear" + side]
        kind, (el, ew, et) = b["ears"], b["ear_size"]
        if kind == "prick":
            d = V(sx * 0.35, 1, -0.1)
            m.add(lathe([(0, ew), (el * 0.5, ew * 0.7), (el, 0)], 8), "ear", "Ear" + side,
                  at=xf(e - d * 0.1 * el, d, (1, et / ew, 1), y_hint=(0, 0, 1)))
        elif kind == "drop":
            d = V(sx * 0.45, -1, 0.15)
            blob(m, e + d / np.linalg.norm(d) * el * 0.45, (et, ew, el * 0.55), "ear", "Ear" + side, z_dir=d,
                 y_hint=(0, 0, 1), nu=8, nv=6)
        elif kind == "long":
            d = V(sx * 0.25, 1, -0.3)
            blob(m, e + d / np.linalg.norm(d) * el * 0.5, (ew, et, el * 0.55), "ear", "Ear" + side, z_dir=d,
                 y_hint=(0, 0, 1), nu=8, nv=6)
        elif kind == "round":
            d = V(sx * 0.4, 1, -0.05)
            blob(m, e + d / np.linalg.norm(d) * el * 0.3, (ew, et, el * 0.5), "ear", "Ear" + side, z_dir=d,
                 y_hint=(0, 0, 1), nu=8, nv=5)
        elif kind == "side":
            d = V(sx, -0.2, -0.1)
            blob(m, e + d / np.linalg.norm(d) * el * 0.5, (ew, et, el * 0.55), "ear", "Ear" + side, z_dir=d,
                 nu=8, nv=5)
    # Horns, antlers, tusks, beard, udder and other marks of the kind.
    for extra in b.get("extras", []):
        extra(m, skel, b)
    # Tail.
    t1, t2 = r["Tail1"], r["Tail2"]
    kind, tt = b["tail"], b["tail_thick"]
    tip = t2 + (t2 - t1) * b.get("tail_tip_scale", 1.0)
    tchain = [("Hips", t1 - (t2 - t1) * 0.2), ("Tail1", t1), ("Tail2", t2)]
    if kind == "bushy":
        seg(m, t1, t2, tt * 0.8, tt * 1.2, "tail", tchain, nu=8, nv=6)
        seg(m, t2, tip, tt * 1.2, tt * 0.5, "tail", "Tail2", nu=8, nv=6)
    elif kind == "long":
        seg(m, t1, t2, tt, tt * 0.9, "tail", tchain, nu=8, nv=6)
        seg(m, t2, tip, tt * 0.9, tt * 0.8, "tail", "Tail2", nu=8, nv=6)
    elif kind == "stub":
        blob(m, t1 + (t2 - t1) * 0.3, (tt, tt, tt * 1.3), "tail", "Tail1", z_dir=t2 - t1, nu=8, nv=5)
    elif kind == "tuft":
        seg(m, t1, t2, tt, tt * 0.8, "tail", tchain, nu=6, nv=4)
        seg(m, t2, tip, tt * 0.8, tt * 0.6, "tail", "Tail2", nu=6, nv=4)
        blob(m, tip, (tt * 2, tt * 2, tt * 3.5), "dark", "Tail2", z_dir=tip - t2, nu=6, nv=5)
    # Legs: upper, lower, foot.
    lt = b["leg_thick"]
    for side in "LR":
        for fh in "FH":
            j1, j2, j3 = (r["Leg%s%s%d" % (fh, side, k)] for k in (1, 2, 3))
            up_r = lt * (1.9 if fh == "H" else 1.5)
            anchor = "Chest" if fh == "F" else "Hips"
            seg(m, j1 + V(0, lt * 1.5, 0.2 * lt if fh == "H" else 0), j2, up_r, lt * 0.95, "coat",
                [(anchor, j1 + V(0, lt * 2.0, 0)), ("Leg%s%s1" % (fh, side), j1), ("Leg%s%s2" % (fh, side), j2)],
                nu=10, nv=7)
            seg(m, j2, j3, lt * 0.95, lt * 0.75, "leg" if "leg" in paints else "coat",
                [("Leg%s%s2" % (fh, side), j2), ("Leg%s%s3" % (fh, side), j3)], nu=8, nv=5)
            foot = V(j3[0], 0.0, j3[2] + (0.02 if fh == "F" else 0.03) * b["sh_h"])
            if b.get("hooves"):
                seg(m, j3, foot + V(0, lt * 0.9, 0), lt * 0.7, lt * 0.75, "leg" if "leg" in paints else "coat",
                    "Leg%s%s3" % (fh, side), nu=8, nv=4)
                m.add(lathe([(0, 0), (0, lt * 0.8), (lt * 0.9, lt * 0.75), (lt * 0.9, 0)], 8), "hoof",
                      "Leg%s%s3" % (fh, side), at=xf(foot, (0, 1, 0), y_hint=(0, 0, 1)))
            else:
                seg(m, j3, foot + V(0, lt * 0.6, 0), lt * 0.7, lt * 0.65, "paw" if "paw" in paints else "coat",
                    "Leg%s%s3" % (fh, side), nu=8, nv=4)
                pw = b.get("paw", 1.0) * lt
                blob(m, foot + V(0, pw * 0.55, pw * 0.45), (pw * 0.95, pw * 0.6, pw * 1.3),
                     "paw" if "paw" in paints else "coat", "Leg%s%s3" % (fh, side), nu=8, nv=5)
    return m


# -- clips ------------------------------------------------------------------------------------
GAITS = {
    # phase offsets FL, FR, HL, HR; duty factor; swing amplitude; spine flex; bounce
    "walk": ((0.25, 0.75, 0.0, 0.5), 0.62, 0.32, 0.0, 0.015),
    "trot": ((0.0, 0.5, 0.5, 0.0), 0.5, 0.42, 0.0, 0.03),
    "run": ((0.6, 0.35, 0.0, 0.35), 0.42, 0.55, 0.12, 0.05),      # canter, three beats
    "gallop": ((0.55, 0.65, 0.0, 0.1), 0.32, 0.7, 0.25, 0.07),    # rotary gallop
    "bound": ((0.5, 0.55, 0.0, 0.05), 0.35, 0.7, 0.3, 0.12),      # hare's bound
    "swim": ((0.0, 0.5, 0.5, 0.0), 0.5, 0.55, 0.0, 0.0),
}


def leg_cycle(p, leg, phase, duty, amp, lift, front, knee_scale=1.0):
    phase %= 1.0
    if phase < duty:
        s = phase / duty
        swing, flex = amp * (1 - 2 * s), 0.0
    else:
        s = (phase - duty) / (1 - duty)
        swing, flex = amp * (-1 + 2 * float(ease(s))), lift * np.sin(np.pi * s)
    p.pitch(leg + "1", -swing)
    if front:
        p.pitch(leg + "2", -0.25 * flex * knee_scale + 0.15 * swing)
        p.pitch(leg + "3", 1.3 * flex * knee_scale)
    else:
        p.pitch(leg + "2", 0.6 * flex * knee_scale)
        p.pitch(leg + "3", -0.45 * flex * knee_scale)


def gait(b, name, length, cycles=1, bounce_scale=1.0, wag=0.25):
    offs, duty, amp, flex, bounce = GAITS[name]
    hh = b["hip_h"]

    def fn(t):
        p = Pose()
        ph = t / length * cycles
        for leg, off, front in (("LegFL", offs[0], True), ("LegFR", offs[1], True),
                                ("LegHL", offs[2], False), ("LegHR", offs[3], False)):
            leg_cycle(p, leg, ph + off, duty, amp, 0.9 if name != "walk" else 0.7, front)
        w = 2 * np.pi * ph
        if name in ("walk", "trot", "swim"):
            p.move("Hips", (0, -bounce * hh * bounce_scale * abs(np.sin(w)), 0))
            p.roll("Spine", 0.03 * np.sin(w))
            p.yaw("Head", -0.04 * np.sin(w))
        else:
            # Spine flexes and extends once per stride; the body rocks.
            p.move("Hips", (0, bounce * hh * bounce_scale * np.sin(w), 0))
            p.pitch("Hips", -flex * 0.5 * np.cos(w))
            p.pitch("Spine", flex * np.cos(w))
            p.pitch("Chest", flex * 0.5 * np.cos(w))
            p.pitch("Neck", -flex * 0.6 * np.cos(w))
        p.pitch("Neck", 0.05 * np.sin(2 * w))
        p.yaw("Tail1", wag * np.sin(w))
        p.pitch("Tail1", -0.1 if name == "walk" else 0.25)
        return p
    return fn


def quad_clips(b, lengths, events, hostile=False, extra_states=()):
    hh = b["hip_h"]
    sh = b["sh_h"]
    kind = b.get("kind", "dog")
    dog_like = kind in ("dog", "wolf", "cat")
    loco = b.get("run_gait", "run")
    clips = {}

    def add(name, fn):
        if name in lengths:
            clips[name] = (name, lengths[name], fn, events.get(name))

    def idle(t):
        L = lengths["idle"]
        p = Pose()
        w = 2 * np.pi * t / L
        p.pitch("Chest", 0.02 * np.sin(2 * w)).pitch("Spine", -0.015 * np.sin(2 * w))
        p.yaw("Head", 0.18 * np.sin(w)).pitch("Head", 0.05 * np.sin(2 * w))
        p.yaw("Tail1", (0.45 if dog_like else 0.15) * np.sin(4 * w)).yaw("Tail2", 0.3 * np.sin(4 * w - 1))
        p.roll("EarL", 0.08 * max(0, np.sin(3 * w))).roll("EarR", -0.08 * max(0, np.sin(3 * w + 2)))
        if not dog_like or kind == "cat":
            # Once a cycle the animal lifts its head and calls (a bleat, a moo, a roar).
            call = window(t, 0.5 * L, 0.62 * L, 0.8 * L, 0.92 * L)
            p.pitch("Neck", -0.3 * call).pitch("Head", -0.15 * call).pitch("Jaw", 0.4 * call)
        return p
    add("idle", idle)
    add("walk", gait(b, "walk", lengths.get("walk", 1)))
    add("trot", gait(b, "trot", lengths.get("trot", 1)))
    add("run", gait(b, loco if loco != "gallop" else "run", lengths.get("run", 1)))
    add("gallop", gait(b, "gallop", lengths.get("gallop", 1)))
    add("happy run", gait(b, "bound", lengths.get("happy run", 1), cycles=2, bounce_scale=1.5, wag=0.6))

    def head_down(p, a, neck=1.5, head=0.25):
        # Mouth to the ground: the chest sinks on bent forelegs and the neck swings down.
        k = 1.0
        if b.get("hooves"):
            # Grazers reach down with the neck: it points steeply down, the muzzle to the grass.
            k = 0.3
            neck = np.radians(b["neck_angle"] + 62)
            head = np.radians(85) - neck
            p.move("Neck", (0, -0.22 * sh * a, 0.04 * sh * a))
        p.pitch("Chest", 0.3 * a * k).move("Chest", (0, -0.1 * sh * a * k, 0.02 * sh * a * k))
        p.pitch("Neck", neck * a).pitch("Head", head * a)
        for s_ in "LR":
            p.pitch("LegF%s1" % s_, -0.75 * a * k).pitch("LegF%s2" % s_, 0.95 * a * k).pitch("LegF%s3" % s_, -0.2 * a * k)
        p.pitch("Hips", 0.08 * a)

    def eat(t):
        L = lengths["eat"]
        p = Pose()
        head_down(p, 1.0)
        p.pitch("Jaw", 0.25 * max(0, np.sin(2 * np.pi * 3 * t / L)))
        p.pitch("Head", 0.06 * np.sin(2 * np.pi * 3 * t / L))
        p.yaw("Tail1", 0.2 * np.sin(2 * np.pi * 2 * t / L))
        return p
    add("eat", eat)

    def drink(t):
        L = lengths["drink"]
        p = Pose()
        a = window(t, 0, 0.2, L - 0.2, L) if L > 0.5 else 1
        head_down(p, a, 1.55, 0.3)
        p.pitch("Jaw", a * 0.15 * max(0, np.sin(2 * np.pi * 6 * t / L)))
        return p
    add("drink", drink)

    def howl(t):
        L = lengths["howl"]
        p = Pose()
        a = window(t, 0, 0.2 * L, 0.8 * L, L)
        p.pitch("Neck", -0.45 * a).pitch("Head", -0.6 * a).pitch("Jaw", 0.35 * a)
        p.pitch("Hips", 0.12 * a).pitch("Chest", -0.1 * a)
        p.pitch("LegHL1", -0.2 * a).pitch("LegHR1", -0.2 * a).pitch("LegHL2", 0.3 * a).pitch("LegHR2", 0.3 * a)
        p.move("Hips", (0, -0.06 * hh * a, 0))
        p.roll("EarL", -0.3 * a).roll("EarR", 0.3 * a)
        return p
    add("howl", howl)

    def sit(t):
        L = lengths["sit"]
        p = Pose()
        a = window(t, 0, 0.35, L - 0.3, L)
        tilt = 0.55
        p.move("Hips", (0, -0.38 * hh * a, -0.05 * hh * a))
        p.pitch("Hips", -tilt * a)
        p.pitch("Neck", 0.25 * a)
        for s in "LR":
            p.pitch("LegF%s1" % s, tilt * a)
            p.pitch("LegH%s1" % s, -0.9 * a).pitch("LegH%s2" % s, 2.0 * a).pitch("LegH%s3" % s, -1.6 * a + tilt * 0.2 * a)
        p.pitch("Tail1", 0.9 * a)
        p.yaw("Tail1", 0.3 * a * np.sin(2 * np.pi * 4 * t / L))
        return p
    add("sit", sit)

    def lie(t):
        L = lengths["lie"]
        p = Pose()
        a = window(t, 0, 0.4, L, L + 1)
        body_r = b["belly"][1]
        drop = hh - body_r * 1.05
        p.move("Hips", (0, -drop * a, 0))
        p.pitch("Spine", 0.0).pitch("Chest", 0.05 * a)
        p.move("Chest", (0, (hh - sh) * 0.5 * a, 0))
        p.pitch("Neck", -0.2 * a + 0.05 * np.sin(2 * np.pi * t / L))
        for s in "LR":
            p.pitch("LegF%s1" % s, -1.35 * a).pitch("LegF%s2" % s, 0.05 * a).pitch("LegF%s3" % s, 0.2 * a)
            p.pitch("LegH%s1" % s, -1.2 * a).pitch("LegH%s2" % s, 2.3 * a).pitch("LegH%s3" % s, -1.9 * a)
        p.roll("LegHL1", -0.35 * a).roll("LegHR1", 0.35 * a)
        p.pitch("Tail1", 0.7 * a).yaw("Tail1", 0.2 * a * np.sin(2 * np.pi * t / L))
        return p
    add("lie", lie)

    def lunge(L, strike, side=0.0, jump=0.0):
        def fn(t):
            p = Pose()
            a = window(t, 0, strike * 0.6, strike * 1.1, L)
            snap = window(t, strike * 0.4, strike * 0.85, strike * 0.9, strike * 1.05)
            close = window(t, strike * 0.9, strike * 1.05, L * 0.9, L)
            p.move("Root", (0, jump * hh * np.sin(np.pi * np.clip(t / L, 0, 1)), 0.25 * hh * a))
            p.pitch("Hips", 0.08 * a).pitch("Chest", 0.12 * a)
            p.pitch("Neck", -0.35 * snap + 0.35 * a).pitch("Head", 0.2 * a)
            p.yaw("Neck", side * a)
            p.pitch("Jaw", 0.55 * snap * (1 - close))
            p.roll("EarL", -0.25 * a).roll("EarR", 0.25 * a)
            for s in "LR":
                p.pitch("LegH%s1" % s, 0.35 * a).pitch("LegF%s1" % s, -0.35 * a)
            if jump:
                for s in "LR":
                    p.pitch("LegF%s2" % s, -0.2 * a).pitch("LegF%s3" % s, 0.9 * a)
            return p
        return fn
    add("bite", lunge(lengths.get("bite", 0.8), min(0.4, lengths.get("bite", 0.8) * 0.5)))
    add("attack1", lunge(lengths.get("attack1", 0.6), 0.3))
    add("attack2", lunge(lengths.get("attack2", 0.6), 0.3, side=0.5))
    add("attack3", lunge(lengths.get("attack3", 0.8), 0.4, jump=0.5))

    def gore(t):
        # Hoofed fighters hit with the head: down, a short charge, and a toss up.
        L = lengths["hit"]
        p = Pose()
        low = window(t, 0, 0.3 * L, 0.4 * L, 0.55 * L)
        toss = window(t, 0.4 * L, 0.55 * L, 0.6 * L, L)
        p.move("Root", (0, 0, 0.3 * hh * (low + toss) * 0.5))
        p.pitch("Neck", 0.5 * low - 0.5 * toss).pitch("Head", 0.3 * low - 0.3 * toss)
        p.pitch("Chest", 0.1 * low - 0.1 * toss)
        for s_ in "LR":
            p.pitch("LegH%s1" % s_, 0.3 * low).pitch("LegF%s1" % s_, -0.2 * toss)
        return p

    def hit(t):
        if b.get("hooves"):
            return gore(t)
        L = lengths["hit"]
        p = Pose()
        a = window(t, 0, 0.3 * L, 0.45 * L, L)
        swipe = window(t, 0.3 * L, 0.45 * L, 0.55 * L, 0.8 * L)
        p.pitch("Hips", 0.1 * a).pitch("Chest", -0.3 * a)
        p.move("Hips", (0, -0.08 * hh * a, 0))
        p.pitch("LegFL1", -1.4 * a + 0.9 * swipe).pitch("LegFL2", -0.4 * a).pitch("LegFL3", 0.6 * a)
        p.roll("LegFL1", 0.3 * swipe)
        p.pitch("Jaw", 0.3 * a).pitch("Neck", 0.2 * a)
        return p
    add("hit", hit)

    def hurt(t):
        L = lengths["hurt"]
        p = Pose()
        a = window(t, 0, 0.1, 0.2, L)
        p.move("Root", (0, 0, -0.08 * hh * a))
        p.pitch("Chest", -0.15 * a).pitch("Neck", 0.4 * a).pitch("Head", 0.2 * a).roll("Spine", 0.12 * a)
        p.roll("EarL", -0.5 * a).roll("EarR", 0.5 * a).pitch("Tail1", 0.8 * a)
        p.pitch("Jaw", 0.2 * a)
        return p
    add("hurt", hurt)

    def death(t):
        L = lengths["death"]
        p = Pose()
        a = float(ease(t / (0.75 * L)))
        wide = b["belly"][0]
        p.move("Root", (-hh * 0.5 * a, wide * 0.6 * a * (1 - 0.2 * a), 0))
        p.roll("Root", np.pi / 2 * 0.96 * a)
        p.pitch("Neck", 0.3 * a).pitch("Head", 0.2 * a).pitch("Jaw", 0.15 * a)
        for s, k in (("L", 1), ("R", -1)):
            p.pitch("LegF%s1" % s, -0.35 * a).pitch("LegH%s1" % s, 0.3 * a)
            p.pitch("LegF%s3" % s, 0.3 * a).pitch("LegH%s2" % s, 0.3 * a)
        p.pitch("Tail1", 0.4 * a)
        return p
    add("death", death)

    def swim(t):
        L = lengths["swim"]
        g = gait(b, "swim", L, cycles=2, wag=0.1)
        p = g(t)
        p.move("Root", (0, -0.45 * hh, 0))
        p.pitch("Hips", 0.15).pitch("Neck", -0.5).pitch("Head", -0.1)
        p.pitch("Tail1", -0.2)
        return p
    add("swim", swim)

    def jump(t):
        L = lengths["jump"]
        p = Pose()
        crouch = window(t, 0, 0.18 * L, 0.22 * L, 0.32 * L) + window(t, 0.75 * L, 0.85 * L, 0.88 * L, L)
        air = np.clip((t - 0.25 * L) / (0.55 * L), 0, 1)
        height = 0.9 * hh * 4 * air * (1 - air)
        tuck = window(t, 0.25 * L, 0.4 * L, 0.6 * L, 0.78 * L)
        p.move("Root", (0, height, 0)).move("Hips", (0, -0.2 * hh * crouch, 0))
        p.pitch("Hips", -0.25 * tuck * (1 - air) + 0.2 * tuck * air)
        for s in "LR":
            p.pitch("LegF%s1" % s, -0.5 * tuck).pitch("LegF%s3" % s, 1.2 * tuck)
            p.pitch("LegH%s1" % s, 0.4 * tuck).pitch("LegH%s2" % s, 0.3 * tuck - 0.0)
            p.pitch("LegH%s2" % s, 0.8 * crouch).pitch("LegH%s3" % s, -0.6 * crouch)
            p.pitch("LegF%s2" % s, -0.2 * crouch).pitch("LegF%s3" % s, 0.4 * crouch)
        p.pitch("Neck", -0.2 * tuck).pitch("Tail1", -0.4 * tuck)
        return p
    add("jump", jump)

    def fall(t):
        L = lengths["fall"]
        p = Pose()
        w = 2 * np.pi * t / L
        p.pitch("Hips", 0.25).pitch("Neck", -0.5).pitch("Jaw", 0.2)
        for s, k in (("L", 1), ("R", -1)):
            p.pitch("LegF%s1" % s, -0.9 + 0.2 * np.sin(2 * w)).roll("LegF%s1" % s, 0.25 * k)
            p.pitch("LegH%s1" % s, 0.6 + 0.2 * np.sin(2 * w + 1)).roll("LegH%s1" % s, 0.25 * k)
        p.pitch("Tail1", -0.6).yaw("Tail1", 0.4 * np.sin(2 * w))
        p.roll("EarL", -0.6).roll("EarR", 0.6)
        return p
    add("fall", fall)

    def mouth(t):
        # Carried in a dog's mouth by the scruff: hangs with legs dangling, swinging a little.
        L = lengths["mouth"]
        p = Pose()
        w = 2 * np.pi * t / L
        p.move("Root", (0, hh * 0.4, 0)).roll("Root", 0.15 * np.sin(w))
        for s in "LR":
            p.pitch("LegF%s1" % s, 0.3 + 0.15 * np.sin(w)).pitch("LegH%s1" % s, -0.3 - 0.15 * np.sin(w))
            p.pitch("LegF%s3" % s, 0.4).pitch("LegH%s2" % s, 0.4)
        p.pitch("Neck", 0.4).pitch("Tail1", 0.8)
        return p
    add("mouth", mouth)

    return [clips[n] for n in lengths if n in clips]
