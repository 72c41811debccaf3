"""Build descriptions of the dogs and the four-legged animals."""
import numpy as np

from creatures import V, blob, seg
from geom import lathe, xf

# Colours.
def c(hexv):
    return tuple(int(hexv[i:i + 2], 16) / 255 for i in (1, 3, 5))


DARK = {"top": c("#1c1714"), "noise": 0.02}
SHINE = {"top": c("#f4f4f4"), "noise": 0}
MOUTH = {"top": c("#b8505a"), "under": c("#8a3038"), "noise": 0.02}
HOOF = {"top": c("#2e2620"), "noise": 0.03}


def dog_paints(coat, muzzle, ear, paw, tail):
    return {"coat": coat, "muzzle": muzzle, "ear": ear, "paw": paw, "tail": tail,
            "dark": DARK, "shine": SHINE, "mouth": MOUTH}


# The shop's coats; each dog build has its own default and at least three skins.
def coat_set(name):
    tan, cream, black = c("#b07a42"), c("#e6cfa6"), c("#231d1a")
    sets = {
        "shepherd": dog_paints({"top": tan, "under": c("#c99a5e"), "pattern": "saddle", "ink": black, "noise": 0.05},
                               {"top": c("#3a2c22"), "under": c("#c99a5e"), "split": 0.45, "noise": 0.03},
                               {"top": c("#2a211c"), "noise": 0.03}, {"top": c("#c99a5e"), "noise": 0.04},
                               {"top": black, "under": tan, "noise": 0.04}),
        "brown": dog_paints({"top": c("#7a4a26"), "under": cream, "noise": 0.05},
                            {"top": c("#6a4024"), "under": cream, "split": 0.45, "noise": 0.03},
                            {"top": c("#5a361c"), "noise": 0.03}, {"top": cream, "noise": 0.03},
                            {"top": c("#7a4a26"), "under": cream, "noise": 0.04}),
        "black": dog_paints({"top": black, "under": c("#3a302a"), "noise": 0.05},
                            {"top": black, "under": c("#a0703c"), "split": 0.5, "noise": 0.03},
                            {"top": black, "noise": 0.03}, {"top": c("#a0703c"), "noise": 0.03},
                            {"top": black, "noise": 0.03}),
        "spotted": dog_paints({"top": c("#f2ede4"), "pattern": "spots", "ink": black, "count": 9, "noise": 0.03},
                              {"top": c("#f2ede4"), "noise": 0.02},
                              {"top": black, "noise": 0.03}, {"top": c("#f2ede4"), "noise": 0.02},
                              {"top": c("#f2ede4"), "pattern": "spots", "ink": black, "count": 5, "noise": 0.03}),
        "golden": dog_paints({"top": c("#d6a552"), "under": c("#edd29a"), "noise": 0.05},
                             {"top": c("#d6a552"), "under": c("#edd29a"), "noise": 0.03},
                             {"top": c("#b98436"), "noise": 0.03}, {"top": c("#edd29a"), "noise": 0.03},
                             {"top": c("#d6a552"), "under": c("#edd29a"), "noise": 0.04}),
        "hound": dog_paints({"top": c("#a8682e"), "under": c("#f0e8dc"), "pattern": "patches", "ink": black,
                             "count": 3, "noise": 0.04},
                            {"top": c("#a8682e"), "under": c("#f0e8dc"), "split": 0.4, "noise": 0.03},
                            {"top": c("#8a5224"), "noise": 0.03}, {"top": c("#f0e8dc"), "noise": 0.02},
                            {"top": c("#a8682e"), "under": c("#f0e8dc"), "noise": 0.03}),
        "grey": dog_paints({"top": c("#8a8a88"), "under": c("#d8d4cc"), "noise": 0.06},
                           {"top": c("#9a9894"), "under": c("#e4e0d8"), "split": 0.45, "noise": 0.03},
                           {"top": c("#5c5a58"), "noise": 0.03}, {"top": c("#c8c4bc"), "noise": 0.03},
                           {"top": c("#8a8a88"), "under": c("#d8d4cc"), "noise": 0.04}),
        "white": dog_paints({"top": c("#f0ebe0"), "under": c("#e4dccc"), "noise": 0.03},
                            {"top": c("#f0ebe0"), "noise": 0.02},
                            {"top": c("#c8a078"), "noise": 0.03}, {"top": c("#f0ebe0"), "noise": 0.02},
                            {"top": c("#f0ebe0"), "noise": 0.03}),
    }
    return sets[name]


# Skins of each dog build: (default coat, [skins]).
DOG_SKINS = {
    "dog": ("shepherd", ["brown", "black", "spotted", "golden"]),
    "dog_hound": ("hound", ["brown", "black", "spotted", "grey"]),
    "dog_terrier": ("white", ["brown", "black", "spotted", "golden"]),
    "dog_kid": ("golden", ["brown", "black", "spotted"]),
}


def dog_builds():
    shepherd = dict(
        name="dog", kind="dog", hip_h=0.50, sh_h=0.55, z_hip=-0.26, z_sh=0.24, leg_x=0.085,
        hips=(0.12, 0.13, 0.2), belly=(0.12, 0.13, 0.26), chest=(0.135, 0.17, 0.22),
        neck_len=0.19, neck_angle=52, neck_thick=0.1, head=(0.095, 0.09, 0.105),
        snout=(0.13, 0.045, 0.045), snout_drop=0.3, ears="prick", ear_size=(0.12, 0.05, 0.032),
        tail="bushy", tail_len=0.42, tail_dir=(0, -0.55, -1), tail_thick=0.04, leg_thick=0.036,
        paw=1.1, paints=coat_set("shepherd"))
    hound = dict(shepherd, name="dog_hound", hip_h=0.62, sh_h=0.64, z_hip=-0.28, z_sh=0.26, leg_x=0.075,
                 hips=(0.1, 0.11, 0.14), belly=(0.09, 0.1, 0.22), chest=(0.115, 0.18, 0.18),
                 neck_len=0.24, neck_angle=45, neck_thick=0.06, head=(0.07, 0.075, 0.1),
                 snout=(0.2, 0.04, 0.045), snout_drop=0.2, ears="drop", ear_size=(0.16, 0.06, 0.015),
                 ear_y=0.55, tail="long", tail_len=0.48, tail_dir=(0, 0.3, -1), tail_thick=0.022,
                 tail_tip_scale=1.0, leg_thick=0.03, paw=1.0, paints=coat_set("hound"))
    terrier = dict(shepherd, name="dog_terrier", hip_h=0.3, sh_h=0.32, z_hip=-0.17, z_sh=0.15, leg_x=0.075,
                   hips=(0.1, 0.1, 0.12), belly=(0.1, 0.105, 0.16), chest=(0.115, 0.125, 0.14),
                   neck_len=0.13, neck_angle=60, neck_thick=0.065, head=(0.075, 0.075, 0.085),
                   snout=(0.075, 0.045, 0.045), snout_drop=0.25, ears="prick", ear_size=(0.075, 0.04, 0.026),
                   tail="bushy", tail_len=0.16, tail_dir=(0, 1, -0.3), tail_thick=0.028, leg_thick=0.034,
                   paw=1.15, paints=coat_set("white"))
    kid = dict(shepherd, name="dog_kid", hip_h=0.24, sh_h=0.25, z_hip=-0.12, z_sh=0.11, leg_x=0.06,
               hips=(0.08, 0.085, 0.1), belly=(0.085, 0.09, 0.12), chest=(0.09, 0.1, 0.1),
               neck_len=0.09, neck_angle=60, neck_thick=0.055, head=(0.08, 0.078, 0.085),
               snout=(0.06, 0.04, 0.038), snout_drop=0.3, ears="drop", ear_size=(0.085, 0.045, 0.014),
               ear_y=0.6, eye=0.2, tail="bushy", tail_len=0.14, tail_dir=(0, 0.6, -1), tail_thick=0.025,
               leg_thick=0.03, paw=1.25, paints=coat_set("golden"))
    return [shepherd, hound, terrier, kid]


# -- animals ----------------------------------------------------------------------------------
def horns_goat(m, skel, b):
    hd = skel.rest["Head"]
    hw, hh, hl = b["head"]
    for sx in (1, -1):
        base = hd + V(sx * hw * 0.4, hh * 0.8, -hl * 0.1)
        mid = base + V(sx * 0.02, 0.08, -0.07)
        tip = mid + V(sx * 0.015, -0.01, -0.08)
        seg(m, base, mid, 0.022, 0.016, "horn", "Head", nu=7, nv=4)
        seg(m, mid, tip, 0.016, 0.004, "horn", "Head", nu=7, nv=4)


def beard(m, skel, b):
    j = skel.rest["Jaw"]
    sl = b["snout"][0]
    m.add(lathe([(0, 0.0), (0.0, 0.02), (0.08, 0.0)], 7), "horn", "Jaw",
          at=xf(j + V(0, -0.02, sl * 0.7), (0, -1, 0.2), y_hint=(0, 0, 1)))


def horns_cow(m, skel, b):
    hd = skel.rest["Head"]
    hw, hh, hl = b["head"]
    for sx in (1, -1):
        base = hd + V(sx * hw * 0.7, hh * 0.75, -hl * 0.2)
        mid = base + V(sx * 0.1, 0.02, 0.0)
        tip = mid + V(sx * 0.04, 0.08, 0.03)
        seg(m, base, mid, 0.03, 0.022, "horn", "Head", nu=7, nv=4)
        seg(m, mid, tip, 0.022, 0.005, "horn", "Head", nu=7, nv=4)


def udder(m, skel, b):
    r = skel.rest
    blob(m, V(0, r["Hips"][1] - b["hips"][1] * 0.95, r["Hips"][2] + 0.12), (0.09, 0.07, 0.11), "mouth",
         [("Hips", r["Hips"]), ("Spine", r["Spine"])], nu=8, nv=5)


def antlers(m, skel, b):
    hd = skel.rest["Head"]
    hw, hh, hl = b["head"]
    for sx in (1, -1):
        base = hd + V(sx * hw * 0.45, hh * 0.8, -hl * 0.15)
        a = base + V(sx * 0.08, 0.16, -0.05)
        t = a + V(sx * 0.05, 0.14, 0.04)
        seg(m, base, a, 0.018, 0.014, "horn", "Head", nu=6, nv=3)
        seg(m, a, t, 0.014, 0.005, "horn", "Head", nu=6, nv=3)
        for f, d in ((0.4, V(sx * -0.01, 0.1, 0.08)), (0.9, V(sx * 0.06, 0.06, -0.06))):
            p = base + (a - base) * f if f < 0.5 else a + (t - a) * (f - 0.5)
            seg(m, p, p + d, 0.011, 0.004, "horn", "Head", nu=6, nv=3)


def tusks(m, skel, b):
    hd = skel.rest["Head"]
    hw, hh, hl = b["head"]
    sl = b["snout"][0]
    for sx in (1, -1):
        base = hd + V(sx * b["snout"][1] * 0.8, -hh * 0.4, hl * 0.55 + sl * 0.6)
        seg(m, base, base + V(sx * 0.03, 0.07, 0.02), 0.014, 0.003, "shine", "Head", nu=6, nv=3)


def snout_disc(m, skel, b):
    hd = skel.rest["Head"]
    hh, hl = b["head"][1], b["head"][2]
    sl, sw, sh = b["snout"]
    c0 = hd + V(0, -b.get("snout_drop", 0.25) * hh, hl * 0.55 + sl * 1.05)
    m.add(lathe([(0, 0), (0, sw * 0.9), (0.025, sw * 0.9), (0.025, 0)], 10), "nose", "Head",
          at=xf(c0, (0, 0, 1)))


def mane(m, skel, b):
    r = skel.rest
    blob(m, (r["Neck"] + r["Chest"]) / 2 + V(0, 0.02, 0.02), (b["chest"][0] * 1.15, b["chest"][1] * 0.95, 0.16),
         "coat", [("Chest", r["Chest"]), ("Neck", r["Neck"])], nu=10, nv=7)


def animal_builds():
    wolf = dict(dog_builds()[0], name="wolf", kind="wolf", hip_h=0.56, sh_h=0.62, z_hip=-0.32, z_sh=0.28,
                hips=(0.12, 0.13, 0.17), belly=(0.115, 0.13, 0.24), chest=(0.14, 0.19, 0.2),
                neck_len=0.2, neck_angle=40, neck_thick=0.085, head=(0.09, 0.085, 0.11),
                snout=(0.15, 0.045, 0.045), ear_size=(0.1, 0.05, 0.03), tail_len=0.45, tail_thick=0.05,
                tail_dir=(0, -0.8, -1), extras=[mane],
                paints=dog_paints({"top": c("#6e6a66"), "under": c("#c9c2b4"), "pattern": "saddle",
                                   "ink": c("#3e3a36"), "noise": 0.08},
                                  {"top": c("#7e7872"), "under": c("#e0dbd0"), "split": 0.4, "noise": 0.04},
                                  {"top": c("#3e3a36"), "noise": 0.03}, {"top": c("#b8b0a2"), "noise": 0.04},
                                  {"top": c("#5e5a56"), "under": c("#2a2624"), "noise": 0.05}))
    cat_base = dict(kind="cat", hip_h=0.55, sh_h=0.52, z_hip=-0.4, z_sh=0.34, leg_x=0.1,
                    hips=(0.14, 0.15, 0.2), belly=(0.14, 0.14, 0.3), chest=(0.15, 0.17, 0.22),
                    neck_len=0.18, neck_angle=25, neck_thick=0.1, head=(0.11, 0.1, 0.1),
                    snout=(0.045, 0.06, 0.045), snout_drop=0.4, ears="prick", ear_size=(0.065, 0.045, 0.026),
                    ear_x=0.62, ear_y=0.7, eye=0.15, nose_paint="nose", tail="long", tail_len=0.8, tail_dir=(0, -0.5, -1),
                    tail_tip_scale=1.1, tail_thick=0.035, leg_thick=0.05, paw=1.25, run_gait="gallop")

    def cat_paints(coat, under, pattern=None, ink=None, count=14, scale=1.0):
        paint = {"top": coat, "under": under, "noise": 0.05}
        if pattern:
            paint.update(pattern=pattern, ink=ink, count=count, scale=scale)
        return {"coat": paint, "muzzle": {"top": under, "noise": 0.03}, "ear": {"top": c("#2a2420")},
                "nose": {"top": c("#b07870")},
                "paw": dict(paint), "tail": dict(paint), "dark": DARK, "shine": SHINE, "mouth": MOUTH,
                "belly": {"top": under, "noise": 0.03}}
    bigcat = dict(cat_base, name="bigcat", paints=cat_paints(c("#c49a5a"), c("#eadcc0")))
    cougar = dict(cat_base, name="cougar", hip_h=0.5, sh_h=0.48, tail_len=0.75,
                  paints=cat_paints(c("#a87c50"), c("#e8dccb")))
    jaguar = dict(cat_base, name="jaguar", hips=(0.16, 0.16, 0.2), chest=(0.17, 0.18, 0.22), head=(0.12, 0.105, 0.1),
                  tail_len=0.6, leg_thick=0.058,
                  paints=cat_paints(c("#d49a44"), c("#f0e2c4"), "rosettes", c("#2a1e14"), 16))
    leopard = dict(cat_base, name="leopard", hip_h=0.5, sh_h=0.48, hips=(0.12, 0.13, 0.18),
                   belly=(0.12, 0.12, 0.28), chest=(0.13, 0.15, 0.2),
                   paints=cat_paints(c("#dcae62"), c("#f4ead4"), "spots", c("#2a2018"), 40, 0.45))
    hoofed = dict(kind="hoofed", hooves=True, ears="side", eye=0.14, run_gait="gallop")

    def hoof_paints(coat, under, muzzle, ear=None, pattern=None, ink=None, count=4, leg=None):
        paint = {"top": coat, "under": under, "noise": 0.05}
        if pattern:
            paint.update(pattern=pattern, ink=ink, count=count)
        p = {"coat": paint, "muzzle": {"top": muzzle, "noise": 0.03}, "ear": {"top": ear or coat},
             "tail": {"top": coat}, "dark": DARK, "shine": SHINE, "mouth": {"top": c("#d89a98")},
             "hoof": HOOF, "horn": {"top": c("#cfc4a8"), "under": c("#8a7a60")}}
        if leg:
            p["leg"] = {"top": leg, "noise": 0.03}
        return p
    wool = [((sx * 0.09, 0.09, z), (0.12, 0.12, 0.12)) for sx in (1, -1) for z in (-0.18, 0.0, 0.18)]
    wool += [((0, 0.14, z), (0.13, 0.11, 0.13)) for z in (-0.12, 0.1)]
    sheep = dict(hoofed, name="sheep", hip_h=0.55, sh_h=0.55, z_hip=-0.28, z_sh=0.26, leg_x=0.09,
                 hips=(0.2, 0.2, 0.2), belly=(0.22, 0.21, 0.28), chest=(0.2, 0.2, 0.2), torso_extra=wool,
                 neck_len=0.14, neck_angle=35, neck_thick=0.09, head=(0.075, 0.085, 0.1),
                 snout=(0.09, 0.05, 0.055), snout_drop=0.35, ear_size=(0.09, 0.035, 0.014), ear_y=0.5,
                 tail="stub", tail_len=0.12, tail_dir=(0, -1, -0.5), tail_thick=0.05, leg_thick=0.028,
                 snout_paint="face", head_paint="face", paints=dict(hoof_paints(c("#eee8da"), c("#ddd4c0"), c("#2e2824"),
                                                             c("#2e2824"), leg=c("#2e2824")),
                                                 face={"top": c("#2e2824"), "noise": 0.03},
                                                 coat={"top": c("#eee8da"), "under": c("#d8cfbb"),
                                                       "pattern": "spots", "ink": c("#f8f4ec"), "count": 20,
                                                       "noise": 0.08}))
    goat = dict(hoofed, name="goat", hip_h=0.6, sh_h=0.6, z_hip=-0.26, z_sh=0.24, leg_x=0.08,
                hips=(0.12, 0.14, 0.16), belly=(0.14, 0.16, 0.22), chest=(0.13, 0.17, 0.18),
                neck_len=0.22, neck_angle=55, neck_thick=0.065, head=(0.065, 0.075, 0.1),
                snout=(0.11, 0.04, 0.05), snout_drop=0.35, ear_size=(0.1, 0.035, 0.012), ear_y=0.5,
                tail="stub", tail_len=0.14, tail_dir=(0, 1, -0.4), tail_thick=0.03, leg_thick=0.025,
                extras=[horns_goat, beard],
                paints=hoof_paints(c("#8a6a4a"), c("#d8c8b0"), c("#6a503a"), pattern="patches",
                                   ink=c("#f0e8dc"), count=3))
    cow = dict(hoofed, name="cow", hip_h=1.05, sh_h=1.02, z_hip=-0.6, z_sh=0.55, leg_x=0.18,
               hips=(0.3, 0.3, 0.32), belly=(0.34, 0.36, 0.45), chest=(0.3, 0.36, 0.34),
               neck_len=0.3, neck_angle=20, neck_thick=0.17, head=(0.13, 0.15, 0.2),
               snout=(0.16, 0.1, 0.09), snout_drop=0.3, ear_size=(0.15, 0.06, 0.02), ear_y=0.55,
               tail="tuft", tail_len=0.8, tail_dir=(0, -1, -0.25), tail_thick=0.025, leg_thick=0.065,
               extras=[horns_cow, udder], snout_paint="nose",
               paints=dict(hoof_paints(c("#f2efe8"), c("#e8e2d6"), c("#d8a8a0"), pattern="patches",
                                       ink=c("#241e1c"), count=4), nose={"top": c("#d8a8a0")}))
    deer = dict(hoofed, name="deer", hip_h=0.92, sh_h=0.9, z_hip=-0.4, z_sh=0.36, leg_x=0.1,
                hips=(0.14, 0.17, 0.2), belly=(0.15, 0.19, 0.28), chest=(0.15, 0.21, 0.22),
                neck_len=0.36, neck_angle=62, neck_thick=0.08, head=(0.075, 0.08, 0.12),
                snout=(0.13, 0.045, 0.05), snout_drop=0.25, ear_size=(0.14, 0.055, 0.014), ear_y=0.7,
                tail="stub", tail_len=0.14, tail_dir=(0, 0.3, -1), tail_thick=0.04, leg_thick=0.03,
                extras=[antlers], run_gait="bound",
                paints=dict(hoof_paints(c("#9a6a3c"), c("#eadcc6"), c("#7a5230")), tail={"top": c("#f4efe6")}))
    boar = dict(hoofed, name="boar", kind="boar", hip_h=0.5, sh_h=0.56, z_hip=-0.34, z_sh=0.3, leg_x=0.1,
                hips=(0.16, 0.18, 0.2), belly=(0.18, 0.2, 0.3), chest=(0.19, 0.25, 0.24),
                neck_len=0.12, neck_angle=5, neck_thick=0.16, head=(0.11, 0.13, 0.16),
                snout=(0.16, 0.06, 0.06), snout_drop=0.35, ears="prick", ear_size=(0.08, 0.04, 0.015),
                ear_y=0.8, tail="stub", tail_len=0.12, tail_dir=(0, -0.6, -1), tail_thick=0.02,
                leg_thick=0.04, extras=[tusks, snout_disc, mane], eye=0.1,
                paints=dict(hoof_paints(c("#4a3a2e"), c("#362a22"), c("#3e3028")),
                            nose={"top": c("#8a6a60")}, coat={"top": c("#4e3e32"), "under": c("#3a2e26"),
                                                              "pattern": "stripes", "ink": c("#3a2c22"),
                                                              "count": 11, "noise": 0.12}))
    rabbit = dict(kind="rabbit", name="rabbit", hip_h=0.17, sh_h=0.13, z_hip=-0.08, z_sh=0.08, leg_x=0.05,
                  front_x=0.7, hips=(0.09, 0.09, 0.1), belly=(0.08, 0.08, 0.11), chest=(0.07, 0.07, 0.07),
                  neck_len=0.06, neck_angle=60, neck_thick=0.045, head=(0.05, 0.05, 0.06),
                  snout=(0.035, 0.03, 0.03), snout_drop=0.2, ears="long", ear_size=(0.12, 0.025, 0.01),
                  ear_x=0.35, ear_y=0.7, eye=0.22, tail="stub", tail_len=0.06, tail_dir=(0, 0.5, -1),
                  tail_thick=0.03, leg_thick=0.018, paw=1.6, run_gait="bound",
                  paints={"coat": {"top": c("#8a7058"), "under": c("#e8e0d2"), "noise": 0.06},
                          "muzzle": {"top": c("#9a8068"), "under": c("#eee6da"), "noise": 0.03},
                          "ear": {"top": c("#8a7058"), "under": c("#d8a8a0")}, "paw": {"top": c("#e8e0d2")},
                          "tail": {"top": c("#f6f2ec")}, "dark": DARK, "shine": SHINE,
                          "mouth": {"top": c("#d89a98")}})
    return [wolf, bigcat, cougar, jaguar, leopard, sheep, goat, cow, deer, boar, rabbit]


HOSTILE = {"wolf", "boar", "bigcat", "jaguar", "cougar", "leopard"}
