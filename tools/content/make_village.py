#!/usr/bin/env python3
"""Writes content/scenes/GamePlay.json, the village world, from the layout below.

    python3 tools/content/make_village.py            # rewrite the scene
    python3 tools/content/make_village.py --check    # exit 1 when the file is out of date

The scene is generated because it is large: about two hundred objects, twenty-two quests and a
height field. Edit this script, run it, commit both.

Contents: helpers, ground and landmarks, companions and animals, quests 0-21, screens, the
quest manager, main.

Models: a prop names its model from the asset list (house, barn, tree, ...). The engine draws
only its built-in models so far, so without --models every other prop is drawn as a coloured
primitive of the same size; run the script with --models once the engine reads the model files
in content/models/.
"""
import json
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CONTENT = os.path.join(ROOT, "content")
OUT = os.path.join(CONTENT, "scenes", "GamePlay.json")
sys.path.insert(0, HERE)
import village_screens as screens  # noqa: E402
import player_dogs  # noqa: E402

# Hats that quests give, by index in the quest's hat list, and their colours.
PRIZE_HATS = {7: "#40a040", 9: "#d04040"}

# Models the engine draws without a file; every other name needs content/models/<name>.glb and --models.
BUILT_IN_MODELS = {"dog", "sheep", "bigcat", "bird"}

# ---- helpers ---------------------------------------------------------------------------------


def jsonc(text):
    """Parses JSON text with // line comments."""
    return json.loads(re.sub(r"^\s*//.*$", "", text, flags=re.M))


def have_model(name):
    # The engine does not read the model files yet: name them only with --models.
    return name in BUILT_IN_MODELS or ("--models" in sys.argv[1:] and
                                       os.path.exists(os.path.join(CONTENT, "models", name + ".glb")))


def r2(v):
    return [round(float(x), 3) for x in v]


def obj(name, pos=None, comps=None, children=None, **kw):
    o = {"name": name}
    for key in ("id", "tag", "active", "static"):
        if key in kw:
            o[key] = kw.pop(key)
    if pos is not None:
        o["position"] = r2(pos)
    for key in ("rotation", "scale"):
        if key in kw:
            o[key] = r2(kw.pop(key))
    o.update(kw)
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def look(model, shape, size, color, offset=(0, 0, 0), shadows=True):
    """The drawn part of a prop: its model when present, else a primitive `size` big."""
    if have_model(model):
        return obj("Look", offset, [{"type": "MeshRenderer", "model": model}])
    r = {"type": "MeshRenderer", "shape": shape, "color": color}
    if not shadows:
        r["castShadows"] = False
    return obj("Look", offset, [r], scale=size)


def solid(name, pos, size, model, shape, color, rot=0, centre_y=None, extra=None, **kw):
    """A static prop that blocks the way: a box volume `size` big standing on the ground."""
    cy = size[1] / 2 if centre_y is None else centre_y
    comps = [{"type": "BoxCollider", "center": [0, cy, 0], "size": r2(size)}]
    kids = [look(model, shape, size, color, (0, cy, 0)) if not have_model(model)
            else look(model, shape, size, color)]
    if extra:
        kids += extra
    return obj(name, pos, comps, kids, static=True, rotation=[0, rot, 0], **kw)


def marker(sprite="radar_point", size=14, name="Marker", active=None):
    o = obj(name, None, [{"type": "MapMarker", "markerSprite": sprite, "markerSize": size}])
    if active is not None:
        o["active"] = active
    return o


def check_point(name, pos, size=(4, 2, 4), flag=True, children=None, id=None, sprite="radar_point"):
    """A volume the dog finds by touching it; a flag and a minimap marker show where."""
    kids = []
    if flag:
        kids.append(look("flag", "cylinder", (0.15, 2.4, 0.15), "#f0d030", (0, 0.2, 0)))
    kids.append(marker(sprite, 18))
    kids += children or []
    o = obj(name, pos, [{"type": "BoxCollider", "isTrigger": True, "center": [0, 1, 0], "size": r2(size)}],
            kids, tag="CheckPoint")
    if id:
        o["id"] = id
    return o


def start(id, pos, yaw=0):
    return obj(id.capitalize(), pos, id=id, rotation=[0, yaw, 0])


def spot(id, pos):
    """A fixed place the compass points at while the quest's enemies move about."""
    return obj(id.capitalize(), pos, None, None, id=id), compass(id)


def compass(target):
    return obj("Compass", None, [{"type": "TrgetCompass", "TargetPoint": "@" + target}])


# ---- ground and landmarks ----------------------------------------------------------------------

HALF = 100          # the ground spans -100..100 on x and z
RES = 51            # height samples per side (4 m apart)
SIZE_Y = 4          # a height of 1 is 4 m
BASE = 0.25         # the village's level ground (y = 0 with the field at y = -1)
LAKE = (-50.0, 40.0)
LAKE_R = 15.0       # water's edge
LAKE_DEPTH = 0.8    # metres at the middle


def height_at(x, z):
    """Ground height in metres: level, a shallow lake bowl, a bank rising at the border."""
    y = 0.0
    d = math.hypot(x - LAKE[0], z - LAKE[1])
    if d < LAKE_R + 6:
        t = min(1.0, max(0.0, (d - (LAKE_R - 6)) / 12.0))   # 0 in the middle, 1 on the shore
        y -= LAKE_DEPTH * (1 - (3 * t * t - 2 * t * t * t))
    edge = max(abs(x), abs(z)) - 84
    if edge > 0:
        y += min(2.0, edge * 0.12)                             # gentle bank, about 7 degrees
    return y


def ground():
    step = 2 * HALF / (RES - 1)
    hs = []
    for j in range(RES):
        for i in range(RES):
            hs.append(round(BASE + height_at(-HALF + i * step, -HALF + j * step) / SIZE_Y, 4))
    size = [2 * HALF, SIZE_Y, 2 * HALF]
    return obj("Ground", [-HALF, -BASE * SIZE_Y, -HALF], [
        {"type": "TerrainCollider", "size": size, "heightMap": {"resolution": RES, "heights": hs}},
        {"type": "Terrain", "size": size, "resolution": RES, "lowColor": "#5f8f3e", "highColor": "#7aa04a"}],
        id="ground", static=True)


def border():
    """Walls round the world past the bank (tagged "Wall"), so nothing walks off the edge."""
    out = []
    for name, pos, size in (("North", (0, 0, 95), (200, 6, 2)), ("South", (0, 0, -95), (200, 6, 2)),
                            ("East", (95, 0, 0), (2, 6, 200)), ("West", (-95, 0, 0), (2, 6, 200))):
        out.append(obj("Border" + name, pos, [{"type": "BoxCollider", "center": [0, 3, 0], "size": list(size)}],
                       tag="Wall", static=True))
    return obj("Border", None, None, out, static=True)


def fence(name, a, b, h=1.2):
    """A straight fence from a to b (x, z)."""
    (x1, z1), (x2, z2) = a, b
    length = math.hypot(x2 - x1, z2 - z1)
    yaw = math.degrees(math.atan2(x2 - x1, z2 - z1))
    return solid(name, ((x1 + x2) / 2, 0, (z1 + z2) / 2), (0.3, h, length), "fence", "box", "#7a5a3a", rot=yaw)


def pen(name, centre, gate_side, id):
    """A square pen 10 m across with a 4 m gate; `id` names its herd point in the middle."""
    cx, cz = centre
    s = 5
    corners = {"n": ((-s, s), (s, s)), "s": ((-s, -s), (s, -s)), "e": ((s, -s), (s, s)), "w": ((-s, -s), (-s, s))}
    parts = []
    for side, (p, q) in corners.items():
        p = (cx + p[0], cz + p[1])
        q = (cx + q[0], cz + q[1])
        if side == gate_side:
            mx, mz = (p[0] + q[0]) / 2, (p[1] + q[1]) / 2
            for k, end in enumerate((p, q)):
                dx, dz = mx - end[0], mz - end[1]
                n = math.hypot(dx, dz)
                inner = (mx - dx / n * 2, mz - dz / n * 2)
                parts.append(fence(f"{name}Fence{side.upper()}{k}", end, inner))
        else:
            parts.append(fence(f"{name}Fence{side.upper()}", p, q))
    point = obj(name + "Point", (cx, 0, cz), None, [marker("radar_point", 16)], id=id)
    return obj(name, None, None, parts + [point], static=True)


def tree(name, x, z, kind="tree", h=6.0):
    crown = "#2f6a2a" if kind == "tree" else "#24502a"
    extra = []
    if not have_model(kind):
        extra = [obj("Crown", (0, h * 0.7, 0), [{"type": "MeshRenderer", "shape": "cone" if kind == "tree_pine" else "sphere",
                                                  "color": crown}], scale=(3.2, h * 0.6, 3.2))]
    return solid(name, (x, 0, z), (0.8, h * 0.5, 0.8), kind, "cylinder", "#6a4a2a", extra=extra)


def trees():
    out = []
    # The north-east wood: pines in loose rows, with a clear lane through the middle.
    k = 0
    for row in range(5):
        for col in range(6):
            x = 50 + col * 7 + (3 if row % 2 else 0)
            z = 50 + row * 7
            if 62 <= z <= 66 or (60 <= x <= 70 and 55 <= z <= 72):
                continue
            out.append(tree(f"Pine{k}", x, z, "tree_pine", 8))
            k += 1
    # Round trees along the lanes and round the village square.
    spots = [(-12, -12), (12, -12), (-14, 26), (2, 36), (-36, 12), (36, 8), (-60, -10), (-64, 12), (-30, 70),
             (-10, 62), (22, 58), (40, 34), (70, 20), (80, -40), (60, -70), (20, -75), (-20, -80), (-55, -75),
             (-82, -30), (-82, 30), (-78, 75), (10, 85), (84, 84), (-84, -84), (84, -84)]
    for n, (x, z) in enumerate(spots):
        out.append(tree(f"Tree{n}", x, z))
    return obj("Trees", None, None, out, static=True)


def landmarks(pens):
    sq = []
    # The well on the village square: the place the first quest walks to.
    sq.append(solid("Well", (0, 0, 0), (2.4, 1.2, 2.4), "well", "cylinder", "#8a8a90",
                    extra=[marker("radar_point", 20, "WellMarker")]))
    sq.append(solid("House", (-20, 0, 12), (8, 5, 7), "house", "box", "#d8c8a8", rot=90,
                    extra=[marker("radar_point", 18, "HouseMarker")]))
    sq.append(solid("Cottage", (-30, 0, -8), (7, 4, 6), "house", "box", "#e0d0b0"))
    sq.append(solid("Barn", (26, 0, 20), (12, 7, 10), "barn", "box", "#a03028",
                    extra=[marker("radar_point", 20, "BarnMarker")]))
    sq.append(solid("Bench", (5, 0, -5), (2, 0.5, 0.6), "bench", "box", "#7a5a3a"))
    sq.append(solid("LampPost", (-5, 0, -5), (0.3, 3.5, 0.3), "lamp_post", "cylinder", "#303030"))
    sq.append(solid("LampPost2", (10, 0, 10), (0.3, 3.5, 0.3), "lamp_post", "cylinder", "#303030"))
    sq.append(solid("Cart", (-8, 0, 20), (2, 1.4, 4), "car", "box", "#5070a0"))
    # Rocks where the big cats live, in the north.
    for n, (x, z, s) in enumerate([(-8, 74, 4), (6, 78, 5), (14, 70, 3), (-16, 66, 3), (2, 88, 6)]):
        sq.append(solid(f"Rock{n}", (x, 0, z), (s, s * 0.6, s), "rock", "box", "#8a8478", rot=n * 23))
    # Bushes of the western fields (the lambs hide in some of them).
    for n, (x, z) in enumerate([(-70, 55), (-78, 48), (-66, 70), (-40, 78)]):
        sq.append(obj(f"Bush{n}", (x, 0, z), None, [look("bush", "sphere", (2.6, 1.6, 2.6), "#3f7a32", (0, 0.8, 0))]))
    # The vegetable garden the goats are after: a patch of dark soil.
    sq.append(obj("Garden", (-25, 0, -30), None, [look("garden", "box", (8, 0.06, 6), "#5a3a20", (0, 0.03, 0), False),
                                                   marker("radar_point", 14, "GardenMarker")]))
    garden = obj("GardenPoint", (-25, 0, -30), id="gardenpoint")
    sq.append(garden)
    # The lake: water to swim in and drink from.
    sq.append(obj("Lake", (LAKE[0], -0.6, LAKE[1]), [{"type": "BoxCollider", "isTrigger": True, "size": [24, 1.6, 24]}],
                  [marker("radar_point", 22, "LakeMarker")], tag="Swim"))
    sq.append(obj("LakeWater", (LAKE[0], -0.15, LAKE[1]), [{"type": "Water", "size": [2 * LAKE_R + 6, 2 * LAKE_R + 6]}],
                  static=True))
    return obj("Village", None, None, sq + pens, static=True)


# ---- companions and animals -------------------------------------------------------------------


def companions():
    clan = [obj(f"ClanDog{n}", (0, 0, -3 - n), None, None, id=f"clan{n}", active=False, template="companion_clan",
                overrides={"AIfriendC": {"master": "@master"}}) for n in (1, 2)]
    for c in clan:
        c["children"] = [marker("radar_friend", 12, c["name"] + "Marker")]
    pet = obj("PetPup", (2, 0, -3), None, [marker("radar_friend", 10, "PetMarker")], id="pet", active=False,
              template="pet_pup", overrides={"AIfriendC": {"master": "@master"}})
    return clan + [pet]


def animals():
    """The originals the quests copy (inactive) and the prey that lives in the meadows."""
    out = [
        obj("Sheep", (40, 0, 40), id="sheep", active=False, template="village_sheep"),
        obj("Goat", (42, 0, 40), id="goat", active=False, template="village_goat"),
        # Goats that head for the garden by themselves (the quest at index 11).
        obj("HungryGoat", (44, 0, 40), id="hungrygoat", active=False, template="village_hungry_goat",
            overrides={"HerdingAnimal": {"TargetPoint": "@gardenpoint"}}),
    ]
    for n, (x, z) in enumerate([(-10, 45), (30, -50), (-60, -50), (60, 30), (-75, 0), (20, 70)]):
        out.append(obj(f"Rabbit{n}", (x, 0, z), template="prey_rabbit"))
    return obj("Animals", None, None, out)


# ---- quests -----------------------------------------------------------------------------------

QUESTS = []          # QuestReqs records, in play order
QUEST_OBJECTS = []   # their root objects
STARTS = []
CUT_SCENES = []
EXTRA = []           # objects outside the quests (reward items, cut-scene cameras)


def quest(kind, start_pos, yaw, objective, target_name, targets, children, **fields):
    i = len(QUESTS)
    sid = f"start{i}"
    STARTS.append(start(sid, start_pos, yaw))
    flat = []
    for c in children:
        flat.extend(c if isinstance(c, tuple) else (c,))
    q = obj(f"Quest{i}", None, None, flat, id=f"q{i}", active=False)
    QUEST_OBJECTS.append(q)
    rec = {"Quest": f"@q{i}", "QuestType": kind, "snake_StartPoint": "@" + sid, "QuestObjective": objective,
           "TargetName": target_name, "Targets": targets}
    rec.update(fields)
    QUESTS.append(rec)
    return i


def wolf(name, x, z, hp=None, elder=False, **kw):
    """A wolf that hunts the dog; an elder one (the later quests) comes at a higher level."""
    o = obj(name, (x, 0, z), template="village_wolf_elder" if elder else "village_wolf", **kw)
    if hp:
        o["overrides"] = {"StatusC": {"maxHealth": hp, "health": hp}}
    return o


def boar(name, x, z):
    return obj(name, (x, 0, z), template="village_boar")


def big_cat(name, x, z, kind):
    """A big cat: the jaguar, or the cougar and leopard built on the same body."""
    if kind == "jaguar":
        return obj(name, (x, 0, z), template="enemy_jaguar", children=[marker("radar_enemy", 14, name + "Marker")],
                   overrides={"AIsetC": {"Agressive": True, "detectRange": 30, "lostSight": 60,
                                        "bulletPrefab": "wolf_bite", "attackDelay": 1.4, "approachDistance": 1.7}})
    return obj(name, (x, 0, z), template="village_" + kind)


def dormant(template, name, new_id, off):
    """A template's tree written out in place with the components `off` switched off, so a
    check point can wake them; its own id (and the references to it) becomes `new_id`."""
    with open(os.path.join(CONTENT, "templates", template + ".json"), encoding="utf-8") as f:
        t = jsonc(f.read())
    old = t.get("id")
    if old:
        t = json.loads(json.dumps(t).replace('"@' + old + ':', '"@' + new_id + ':').replace('"@' + old + '"', '"@' + new_id + '"'))
    t["id"] = new_id
    for c in t["components"]:
        if c["type"] in off:
            c["enabled"] = False
    t["name"] = name
    return t


def sleeping_cougar(name, x, z):
    """A cougar asleep on a check point: its AI and motor wake when the dog finds the spot."""
    cat = dormant("village_cougar", name, "sleepingcougar", ("AIsetC", "PatrollingAiC", "CharacterMotorC"))
    cat["position"] = [x, 0, z]
    cat["children"] = cat.get("children", []) + [
        check_point("CougarBed", (0, 0, 0), flag=False)]
    return cat


def reward(id, name, pos, model, shape, color, size):
    EXTRA.append(obj(name, pos, [{"type": "BoxCollider", "isTrigger": True, "center": [0, 0.5, 0], "size": [2, 2, 2]}],
                     [look(model, shape, size, color, (0, 0.3, 0)), marker("radar_point", 16, name + "Marker")],
                     id=id, tag="Reward", active=False))
    return "@" + id


def build_quests(pen_point):
    # 0: learn to walk. A text cut scene greets the player first.
    quest("Find", (0, 0, -30), 0,
          "Welcome, pup! Push the stick up (or hold W) to walk. Walk to the yellow flag by the well.",
          "Flag", 1, [check_point("WellFlag", (0, 0, -10), (8, 2, 3), id="wellflag"), compass("wellflag")])
    CUT_SCENES.append({"id": 0, "UseInLevel": 0, "CutScene": "@intro0",
                       "Dialogues": "Good morning! This is Meadow Village. The farmer needs a brave dog."})
    EXTRA.append(obj("IntroScene0", None, None, [obj("IntroCam0", (8, 6, -40), [{"type": "Camera", "fieldOfView": 60}],
                                                      rotation=[12, -15, 0], tag="MainCamera")],
                     id="intro0", active=False))

    # 1: the first herding, two sheep close to the pen.
    quest("Herding", (14, 0, -40), 0,
          "Two sheep ran off. Walk near them and press Howl. They will run into the pen.",
          "Sheep", 2, [compass(pen_point)],
          AnimalsInLevel=["@sheep", "@sheep"], AnimalPositions=["@q1a", "@q1b"], TargetPosition="@" + pen_point)
    QUEST_OBJECTS[-1]["children"] += [obj("SheepSpot1", (16, 0, -28), id="q1a"), obj("SheepSpot2", (12, 0, -26), id="q1b")]

    # 2: the first fight, two wolves.
    quest("Fight", (-40, 0, -60), 0,
          "Two wolves are near the farm. Hold the paw button to bite. Beat both wolves!",
          "Wolf", 2, [wolf("Wolf1", -42, -50, 30), wolf("Wolf2", -37, -49, 30), spot("q2spot", (-40, 0, -48))])

    # 3: scare a goat out of the garden.
    quest("Scare", (-25, 0, -44), 0,
          "A goat is eating the garden! Run close to it and press Howl to chase it away.",
          "Goat", 1, [compass("gardenpoint")], AnimalsInLevel=["@goat"], AnimalPositions=["@q3a"])
    QUEST_OBJECTS[-1]["children"].append(obj("GoatSpot", (-25, 0, -31), id="q3a"))

    # 4: find the bone behind the barn; it goes in the dog's mouth.
    quest("Find", (6, 0, 0), 0,
          "Your bone is lost! Look behind the red barn, then pick the bone up.",
          "Bone", 1, [check_point("BarnCorner", (26, 0, 30), id="barncorner"), compass("barncorner")],
          CanGetReward=True, RewardItem=reward("bone", "Bone", (22, 0, 31), "bone", "box", "#f4f0e0", (0.8, 0.25, 0.25)))

    # 5: care for the kid.
    quest("None", (-14, 0, 2), 0,
          "Your kid needs you. Press the Kid button. Feed it, play with it and wash it.", "Care", 3, [])

    # 6: the race along the west road.
    fox_route = obj("FoxRoute", None, None, [obj(f"P{k}", p) for k, p in
                                             enumerate([(-73, 0, -70), (-75, 0, -45), (-72, 0, -20), (-71, 0, -4)])], id="foxroute")
    crow_route = obj("CrowRoute", None, None, [obj(f"P{k}", p) for k, p in
                                               enumerate([(-67, 2, -70), (-60, 6, -45), (-66, 6, -20), (-70, 2, -2)])], id="crowroute")
    quest("Find", (-70, 0, -70), 0,
          "Race time! Beat the fox and the crow to the yellow flag. Hold the stick up and run!",
          "Finish", 1, [
              fox_route, crow_route,
              obj("Fox", (-73, 0, -70), [{"type": "RaceController"},
                                         {"type": "PathFollower", "path": "@foxroute", "speed": 4.6,
                                          "onPathEnd": [{"target": "@fox:RaceController", "op": "EndRace"}]},
                                         {"type": "MeshRenderer", "model": "dog", "color": "#d06020"}],
                  [marker("radar_enemy", 14, "FoxMarker")], id="fox"),
              obj("Crow", (-67, 2, -70), [{"type": "RaceController", "UseFlying": True},
                                          {"type": "PathFollower", "path": "@crowroute", "speed": 5,
                                           "onPathEnd": [{"target": "@crow:RaceController", "op": "EndRace"}]},
                                          {"type": "MeshRenderer", "model": "bird", "color": "#202028"}],
                  [marker("radar_enemy", 14, "CrowMarker")], id="crow"),
              check_point("Finish", (-70, 0, -8), (12, 2, 2), id="finish"), compass("finish")])
    CUT_SCENES.append({"id": 6, "UseInLevel": 6, "CutScene": "@intro6",
                       "Dialogues": "The fox says it is the fastest animal here. Show it who is faster!"})
    EXTRA.append(obj("IntroScene6", None, None, [obj("IntroCam6", (-60, 5, -76), [{"type": "Camera", "fieldOfView": 60}],
                                                      rotation=[10, -40, 0], tag="MainCamera")],
                     id="intro6", active=False))

    # 7: two boars in the east field; a hat is the prize.
    quest("Fight", (50, 0, -10), 0,
          "Wild boars are digging up the field. Beat both of them, then pick up your new hat!",
          "Boar", 2, [boar("Boar1", 52, 6), boar("Boar2", 58, 8), spot("q7spot", (54, 0, 6))],
          CanGetReward=True, RewardItem=reward("hat9", "HatPrize", (52, 0, 0), "hat", "cone", "#d04040", (0.8, 0.6, 0.8)))

    # 8: find the kid in the wood; it follows you home.
    kid = obj("Kid", (0, 0, 0), [
        {"type": "CharacterController", "center": [0, 0.35, 0], "radius": 0.3, "height": 0.7},
        {"type": "FollowPlayer", "enabled": False, "master": "@master", "WalkSpeed": 3, "RunSpeed": 8},
        {"type": "MeshRenderer", "model": "dog_kid" if have_model("dog_kid") else "dog", "color": "#e8c890"}],
        [marker("radar_friend", 12, "KidMarker")], id="pupkid", scale=[0.6, 0.6, 0.6])
    quest("Find", (40, 0, 40), 0,
          "Your pup wandered into the pine wood. Find it! It will follow you.",
          "Pup", 1, [check_point("PupHideout", (65, 0, 64), children=[kid], id="pupspot"), compass("pupspot")],
          NotDiableonend=["@pupkid"])

    # 9: three sheep in the north meadow, a long way from the pen. The clan can help from now on.
    quest("Herding", (4, 0, 30), 0,
          "Three sheep are in the north meadow. Howl near them and stay close all the way to the pen.",
          "Sheep", 3, [compass(pen_point)],
          AnimalsInLevel=["@sheep", "@sheep", "@sheep"], AnimalPositions=["@q9a", "@q9b", "@q9c"],
          TargetPosition="@" + pen_point)
    QUEST_OBJECTS[-1]["children"] += [obj("SheepSpot1", (2, 0, 42), id="q9a"), obj("SheepSpot2", (8, 0, 44), id="q9b"),
                                      obj("SheepSpot3", (-4, 0, 46), id="q9c")]

    # 10: find your mate by the lake; she comes home wearing a hat.
    mate = obj("Mate", (0, 0, 0), [
        {"type": "CharacterController", "center": [0, 0.6, 0], "radius": 0.4, "height": 1.2},
        {"type": "FollowPlayer", "enabled": False, "isMate": True, "master": "@master"},
        {"type": "MeshRenderer", "model": "dog_hound" if have_model("dog_hound") else "dog", "color": "#f0e0c0"}],
        [marker("radar_friend", 12, "MateMarker")], id="mate")
    mate_hat = obj("MateWithHat", (-16, 0, 6), [
        {"type": "MeshRenderer", "model": "dog_hound" if have_model("dog_hound") else "dog", "color": "#f0e0c0"}],
        [look("hat", "cone", (0.4, 0.4, 0.4), "#4060d0", (0, 1.3, 0.4))], id="matehat", active=False)
    quest("Find", (-30, 0, 20), 0,
          "Bella is lost near the lake. Find her and bring her home!",
          "Bella", 1, [check_point("LakeShore", (-34, 0, 56), children=[mate], id="lakeshore"), compass("lakeshore"),
                       mate_hat])
    CUT_SCENES.append({"id": 10, "UseInLevel": 10, "UseAtLevelEnd": True, "CutScene": "@outro10",
                       "Dialogues": "Bella: Thank you! I got lost chasing a duck."})
    EXTRA.append(obj("OutroScene10", None, [
        {"type": "CutScene", "DialoguesPnl": "@cspnl", "DiaglogueFieldl": "@csline", "IconImage": "@csicon",
         "PlayerPosition": "@outro10pos", "Dialogues": [
             {"icon": "radar_friend", "Diaglogue": "Bella: You found me! I got lost chasing a duck.",
              "switchCam": True, "newCam": "@outro10cam"},
             {"icon": "radar_point", "Diaglogue": "Let's go home together."}]}],
        [obj("Outro10Pos", (-34, 0, 52), id="outro10pos"),
         obj("Outro10Cam", (-28, 3, 46), [{"type": "Camera", "fieldOfView": 55}], id="outro10cam", active=False,
             tag="MainCamera", rotation=[10, -35, 0])],
        id="outro10", active=False))

    # 11: hungry goats walk to the garden by themselves (about 20 s away); howl them off before
    # one gets there.
    quest("Scare", (-45, 0, -42), 0,
          "Hungry goats are walking to the garden! Howl near them to chase them off. Don't let one reach it.",
          "Goats", 3, [compass("gardenpoint")],
          AnimalsInLevel=["@hungrygoat", "@hungrygoat", "@hungrygoat"], AnimalPositions=["@q11a", "@q11b", "@q11c"],
          TargetPosition="@gardenpoint")
    QUEST_OBJECTS[-1]["children"] += [obj("GoatSpot1", (-52, 0, -26), id="q11a"), obj("GoatSpot2", (-54, 0, -31), id="q11b"),
                                      obj("GoatSpot3", (-51, 0, -36), id="q11c")]

    # 12: a jaguar among the rocks. A scripted cut scene shows it first.
    quest("Fight", (0, 0, 48), 0,
          "A jaguar lives in the rocks. Call your clan with the Clan button and beat it together!",
          "BigCat", 1, [big_cat("Jaguar", 2, 66, "jaguar"), compass("q12cat")])
    QUEST_OBJECTS[-1]["children"][0]["id"] = "q12cat"
    CUT_SCENES.append({"id": 12, "UseInLevel": 12, "CutScene": "@intro12", "Dialogues": "Something big lives in the rocks."})
    EXTRA.append(obj("IntroScene12", None, [
        {"type": "CutScene", "DialoguesPnl": "@cspnl", "DiaglogueFieldl": "@csline", "IconImage": "@csicon",
         "PlayerPosition": "@start12", "Dialogues": [
             {"icon": "radar_enemy", "Diaglogue": "Grrr... Who is there?", "switchCam": True, "newCam": "@intro12cam"},
             {"icon": "radar_friend", "Diaglogue": "A big cat! Be brave, and bring your friends."}]}],
        [obj("Intro12Cam", (10, 4, 58), [{"type": "Camera", "fieldOfView": 55}], id="intro12cam", active=False,
             tag="MainCamera", rotation=[8, -40, 0])],
        id="intro12", active=False))

    # 13: hunt two boars for dinner; then eat.
    quest("Fight", (-60, 0, 20), 0,
          "Time to hunt! Beat two wild boars by the lake, then eat your dinner.",
          "Hunt", 2, [boar("Boar1", -66, 34), boar("Boar2", -70, 22), spot("q13spot", (-67, 0, 28))],
          CanGetReward=True, RewardItem=reward("dinner", "Dinner", (-62, 0, 28), "food", "box", "#a03030", (0.6, 0.3, 0.4)))
    # The dinner the dog eats once the reward is picked up; it lies by the prize until then.
    QUEST_OBJECTS[-1]["children"].append(
        obj("Meat", (-63, 0.3, 29), [{"type": "MeshRenderer", "model": "food"} if have_model("food")
                                     else {"type": "MeshRenderer", "shape": "box", "color": "#b03030"}],
            id="meat", scale=[0.5, 0.3, 0.4]))

    # 14: a pack of wolves from the east wood, in waves.
    quest("Fight", (55, 0, -45), 0,
          "Wolves are coming out of the east wood. Beat six of them!",
          "Kill", 6, [obj("WolfDen", (75, 0, -45), [
              {"type": "SphereCollider", "isTrigger": True, "radius": 40},
              {"type": "SpawnSystem", "SpawnerTag": "Enemy", "enemyPrefab": ["village_wolf"], "maxEnemies": 3,
               "spawnDelay": 2, "spawnRadiusMin": 6, "spawnRadiusMax": 12}], [marker("radar_enemy", 18, "DenMarker")],
              id="wolfden"), compass("wolfden")])

    # 15: care for the kid again.
    quest("None", (-14, 0, 2), 0,
          "Your kid is hungry and muddy. Press the Kid button. Feed it, play with it and wash it.", "Care", 3, [])

    # 16: two hidden spots in the tall grass; a sleeping cougar wakes at one of them.
    sleeper = sleeping_cougar("Cougar", 30, 62)
    quest("Find", (20, 0, 40), 0,
          "Sniff out two hidden spots in the tall grass. Careful, something is sleeping there!",
          "Spots", 2, [check_point("GrassSpot", (40, 0, 50), flag=False, id="grassspot"), sleeper, compass("grassspot")])

    # 17: three lambs hide in the bushes; find them and they run home.
    lambs = []
    for n, (x, z) in enumerate([(-70, 55), (-78, 48), (-66, 70)]):
        lamb = dormant("village_sheep", f"Lamb{n}", f"lamb{n}", ("HerdingAnimal",))
        lamb["position"] = [0, 0, 1.5]
        lamb["scale"] = [0.7, 0.7, 0.7]
        lambs.append(check_point(f"LambBush{n}", (x + 2.5, 0, z), flag=False, children=[lamb], id=f"lambbush{n}"))
    quest("Scare", (-55, 0, 62), 0,
          "Three lambs are hiding in the bushes. Find them all and send them home!",
          "Lambs", 3, lambs + [compass("lambbush0")])

    # 18: a cougar and leopards at the rocks; more leopards come while you fight.
    quest("Fight", (-6, 0, 50), 0,
          "Big cats are back at the rocks! Beat three of them. Use your clan and your pet.",
          "BigCat", 3, [big_cat("Cougar", -10, 68, "cougar"), big_cat("Leopard", 10, 66, "leopard"),
                        obj("CatSpawnPoint", (6, 0, 74), id="catspawn", tag="SpawnPoint"), spot("q18spot", (0, 0, 66)),
                        obj("CatSpawner", None, [{"type": "spawnEnemy", "enemy": ["village_leopard"],
                                                  "spawnPoints": ["@catspawn"], "SpawnLimit": 1, "spawnTime": 25}])])

    # 19: the wolf den: sleeping wolves wake one after another. A hat is the prize.
    sleepers = [wolf(f"DenWolf{n}", 70 + 4 * n, -70, elder=True, id=f"denwolf{n}", active=False) for n in range(3)]
    quest("Fight", (60, 0, -85), 0,
          "Three wolves sleep in the den. They wake up one by one. Beat them all, then get your prize!",
          "Wolf", 3, sleepers + [obj("DenWaker", None, [{"type": "ActiveEnemyAfterTime", "Activetime": 4, "ShowOnMap": True,
                                                         "Enemy": [f"@denwolf{n}" for n in range(3)]}]),
                         spot("q19spot", (74, 0, -70))],
          CanGetReward=True, RewardItem=reward("hat7", "HatPrize", (74, 0, -78), "hat", "cone", "#40a040", (0.8, 0.6, 0.8)))

    # 20: a wolf raid from both sides of the village.
    quest("Fight", (0, 0, -20), 0,
          "The wolves are back for the sheep, from both sides! Beat four of them.",
          "Wolf", 4, [obj("RaidSpawnA", (20, 0, -36), id="raidspawna", tag="SpawnPoint"),
                      obj("RaidSpawnB", (-20, 0, -38), id="raidspawnb", tag="SpawnPoint"),
                      wolf("RaidWolf", 10, -30, elder=True),
                      obj("RaidSpawner", None, [{"type": "spawnEnemy", "enemy": ["village_wolf_elder"],
                                                  "spawnPoints": ["@raidspawna", "@raidspawnb"], "SpawnLimit": 3,
                                                  "spawnTime": 8}])])

    # 21: the last battle on the village square.
    quest("Fight", (0, 0, -25), 0,
          "The whole pack is here with their jaguar! Call your clan and your pet. Win the last battle!",
          "Kill", 6, [wolf("PackWolf1", -8, -8, elder=True), wolf("PackWolf2", 8, -8, elder=True), boar("PackBoar", 0, 10),
                      big_cat("PackJaguar", 0, 16, "jaguar"),
                      obj("PackSpawner", (0, 0, 0), [
                          {"type": "SphereCollider", "isTrigger": True, "radius": 45},
                          {"type": "SpawnSystem", "SpawnerTag": "Enemy", "enemyPrefab": ["village_wolf_elder"], "maxEnemies": 2,
                           "spawnDelay": 3, "spawnRadiusMin": 10, "spawnRadiusMax": 18}])])


# ---- daily missions ---------------------------------------------------------------------------

DAILY = []


def daily_missions():
    """Six daily missions, one a day in turn. A mission starts at the start point of the quest
    with its number, so each mission's animals and flags lie round that place."""
    plans = [
        ("Daily mission: beat three wolves by the well road.", "Wolves", 3, 0, 200, 400,
         [wolf("DailyWolf1", -4, -16), wolf("DailyWolf2", 4, -16), wolf("DailyWolf3", 0, -12)]),
        ("Daily mission: find the two golden bones near the sheep pen.", "Bones", 0, 2, 150, 300,
         [check_point("GoldenBone1", (20, 0, -30)), check_point("GoldenBone2", (4, 0, -52))]),
        ("Daily mission: beat the two boars in the south field.", "Boars", 2, 0, 220, 400,
         [boar("DailyBoar1", -42, -46), boar("DailyBoar2", -36, -48)]),
        ("Daily mission: find the three hidden flags round the garden.", "Flags", 0, 3, 150, 350,
         [check_point("DailyFlag1", (-10, 0, -40)), check_point("DailyFlag2", (-38, 0, -30)),
          check_point("DailyFlag3", (-25, 0, -58))]),
        ("Daily mission: a jaguar came to the village! Beat it.", "Jaguar", 1, 0, 300, 600,
         [big_cat("DailyJaguar", 6, 16, "jaguar")]),
        ("Daily mission: beat four wolves and reach the flag by the house.", "Wolves and flag", 4, 1, 260, 800,
         [wolf(f"DailyPackWolf{n}", -20 + 6 * n, -12) for n in range(4)] + [check_point("DailyHouseFlag", (-20, 0, 20))]),
    ]
    out = []
    for n, (text, target, kills, points, life, pay, kids) in enumerate(plans):
        out.append(obj(f"DailyMission{n}", None, None, kids, id=f"dm{n}", active=False))
        rec = {"Mission": f"@dm{n}", "Objective": text, "TargetName": target, "MissionReward": pay,
               "PlayerMaxLife": life}
        if kills:
            rec["EnemyKillInLevel"] = kills
        if points:
            rec["CheckPointsInLevel"] = points
        DAILY.append(rec)
    return out


# ---- screens ----------------------------------------------------------------------------------


def radar():
    return jsonc("""
      {"id": "map", "name": "mapPnl", "components": [{"type": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1],
         "pivot": [1, 1], "position": [-20, -20], "size": [280, 280]}], "children": [
        {"id": "radar", "name": "Radar", "components": [{"type": "UiRect", "size": [260, 260]},
           {"type": "MapCanvasController", "playerTransform": "@dog", "radarDistance": 60, "maxRadarDistance": 120,
            "hideOutOfRadius": false}], "children": [
          {"name": "InnerMap", "components": [{"type": "UiRect", "size": [240, 240]}, {"type": "Image", "sprite": "radar_field"},
             {"type": "InnerMap"}], "children": [
            {"name": "MarkerGroup", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
               {"type": "MarkerGroup"}]},
            {"name": "MapArrow", "components": [{"type": "UiRect", "size": [26, 26]}, {"type": "Image", "sprite": "radar_arrow"},
               {"type": "MapArrow"}]}]}]}]}""")


def button(id, name, pos, label, op, arg=None, anchor=(1, 0.5), size=(200, 90), color="#305070", hint=True):
    call = {"target": "@gm:QuestManager", "op": op}
    if arg is not None:
        call["arg"] = arg
    kids = []
    if hint:
        # The first child shows a short refusal ("Unlocks at ...") when the button cannot act.
        kids.append({"name": "Info", "active": False, "components": [{"type": "UiRect", "position": [-260, 0], "size": [420, 50]},
                     {"type": "Text", "fontSize": 26, "alignment": "MiddleCenter"}],
                     "children": [{"name": "InfoText", "components": [{"type": "UiRect", "size": [420, 50]},
                                   {"type": "Text", "fontSize": 26, "alignment": "MiddleCenter"}]}]})
    kids.append({"name": "Label", "components": [{"type": "UiRect", "size": list(size)},
                 {"type": "Text", "text": label, "fontSize": 34, "alignment": "MiddleCenter"}]})
    return {"id": id, "name": name, "components": [
        {"type": "UiRect", "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": [1, 0.5], "position": list(pos),
         "size": list(size)}, {"type": "Image", "color": color}, {"type": "Button", "onClick": [call]}], "children": kids}


def status_panel():
    """Level, health, stamina, experience, hunger and thirst, top left under the coins and the
    pause button: each bar is named on its left end and shows its value on its right end (the
    dog's components fill the values in)."""
    def bar(name, label, id, text_id, y, color):
        return {"name": name + "Back", "components": [
            {"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "position": [96, y], "size": [320, 30]},
            {"type": "Image", "color": "#00000090"}], "children": [
            {"id": id, "name": name, "components": [
                {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                {"type": "Image", "imageType": "Filled", "color": color, "fillMethod": "Horizontal", "fillAmount": 1}]},
            {"name": "Name", "components": [
                {"type": "UiRect", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5], "position": [6, 0],
                 "size": [150, 30]},
                {"type": "Text", "text": label, "fontSize": 22, "alignment": "MiddleLeft", "raycastTarget": False}]},
            {"id": text_id, "name": "Value", "components": [
                {"type": "UiRect", "anchorMin": [1, 0.5], "anchorMax": [1, 0.5], "pivot": [1, 0.5], "position": [-6, 0],
                 "size": [150, 30]},
                {"type": "Text", "text": "", "fontSize": 22, "alignment": "MiddleRight", "raycastTarget": False}]}]}
    return {"name": "StatusPanel", "components": [
        {"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "position": [20, -190], "size": [420, 200]}],
        "children": [
            {"name": "LevelBox", "components": [{"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                                 "size": [86, 64]}, {"type": "Image", "color": "#203040"}],
             "children": [{"id": "levelno", "name": "LevelNo", "components": [
                 {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                 {"type": "Text", "text": "Lv 1", "fontSize": 26, "color": "#ffd34a", "alignment": "MiddleCenter"}]}]},
            bar("HealthBar", "Health", "hpbar", "hptext", 0, "#c83030"),
            bar("StaminaBar", "Stamina", "mpbar", "mptext", -34, "#3068c8"),
            bar("ExpBar", "Experience", "expbar", "exptext", -68, "#a08020"),
            bar("HungerBar", "Hunger", "eatbar", "eattext", -102, "#c07020"),
            bar("ThirstBar", "Thirst", "drinkbar", "drinktext", -136, "#2090c0")]}


# The dog's components that fill the status panel in.
STATUS_COMPONENTS = [
    {"type": "PlayerStatus", "EatStatusBar": "@eatbar", "DrinkStatusBar": "@drinkbar",
     "EatStatusText": "@eattext", "DrinkStatusText": "@drinktext"},
    {"type": "HealthBarCanvasC", "hpBar": "@hpbar", "mpBar": "@mpbar", "expBar": "@expbar",
     "hpText": "@hptext", "mpText": "@mptext", "expText": "@exptext", "LevelNo": "@levelno"}]


# The HUD's action buttons: the word each shows, the width it has (inside the button, clear of
# the "attacks left" badge in the lower right corner) and the backdrop of the ones without one.
ACTION_LABELS = {
    "EatBtn": ("Eat", 130, "#c07020"),
    "DrinkBtn": ("Drink", 130, "#2090c0"),
    "FireBallAttackBtn": ("Fire", 110, None),
    "EnergyBallAttackBtn": ("Energy", 110, None),
    "HowlButton": ("Howl", 100, None),
    "SuperAttackBtn": ("Strike", 110, None),
}


def action_label(text, width):
    """A dark word in the upper half of a bright action button."""
    return {"name": "Label", "components": [{"type": "UiRect", "position": [0, 22], "size": [width, 40]},
                                            {"type": "Text", "text": text, "fontSize": 26, "color": "#102030",
                                             "alignment": "MiddleCenter", "bold": True, "raycastTarget": False}]}


def label_hud(hud):
    """The pause button says what it does; the coins say what they count from the start."""
    for k in hud["children"]:
        if k.get("name") == "CurrentScore":
            next(c for c in k["components"] if c["type"] == "Text")["text"] = "0 coins"
        if k.get("name") == "GameBtns":
            # The skill buttons' "attacks left" badges sit in the buttons' corners, not over the edge.
            for b in k.get("children", []):
                for c in b.get("children", []):
                    if c.get("name") == "Left":
                        next(x for x in c["components"] if x["type"] == "UiRect")["position"] = [30, -35]
                        # Dark, as the button's label: white does not show on the bright buttons.
                        next(x for x in c["components"] if x["type"] == "Text")["color"] = "#102030"
        if k.get("name") == "GameBtns":
            # Every action button says what it does.
            for b in k.get("children", []):
                name = b.get("name")
                if name in ACTION_LABELS:
                    text, size, colour = ACTION_LABELS[name]
                    image = next((c for c in b["components"] if c["type"] == "Image"), None)
                    if image is not None and "color" not in image:
                        image["color"] = colour
                    b.setdefault("children", []).append(action_label(text, size))
                touch = next((c for c in b["components"] if c["type"] == "TouchButton"), None)
                if touch is not None and touch.get("buttonName") == "Fire1":
                    touch["label"] = "Bite"
        if k.get("name") == "CareBtn":
            # A deeper brown, so that the white "Kid" reads on it.
            next(c for c in k["components"] if c["type"] == "Image")["color"] = "#8a5a2a"
        if k.get("name") == "PauseBtn":
            # A dark square, as the level box under it, so the white label reads.
            next(c for c in k["components"] if c["type"] == "Image")["color"] = "#203040"
            k["children"] = [{"name": "Label", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                                               "size": [0, 0]},
                              {"type": "Text", "text": "Pause", "fontSize": 24, "alignment": "MiddleCenter",
                               "raycastTarget": False}]}]


def hud():
    h = jsonc(screens.HUD)
    kids = h["children"]
    kids[:] = [radar() if k.get("name") == "mapPnl" else k for k in kids]
    for k in kids:
        if k.get("name") == "InstructionPanel":
            k["children"][0]["components"][1]["text"] = "Free play! Roam the village as you like."
        if k.get("name") == "QuestEndPanel":
            k["children"][0]["components"][1]["text"] = "You saved Meadow Village! Every quest is done."
        if k.get("name") == "CareBtn":
            # The care button's first child is the "come back at ..." hint of the other quests.
            k["children"].insert(0, {"name": "Info", "active": False, "components": [
                {"type": "UiRect", "position": [-260, 0], "size": [420, 50]}], "children": [
                {"name": "InfoText", "components": [{"type": "UiRect", "size": [420, 50]},
                                                    {"type": "Text", "fontSize": 26, "alignment": "MiddleCenter"}]}]})
    label_hud(h)
    kids += [
        status_panel(),
        button("clanbtn", "ClanBtn", (-20, 110), "Clan", "CallyourClan"),
        button("petbtn", "PetBtn", (-20, 220), "Pet", "CallyourPet"),
        {"id": "legendwarn", "name": "LegendaryWarning", "active": False, "components": [
            {"type": "UiRect", "position": [0, 250], "size": [800, 80]},
            {"type": "Text", "text": "A legendary wolf is near! Be careful.", "fontSize": 40, "alignment": "MiddleCenter"}]},
        # The text cut scenes' box, with its skip button.
        {"id": "dialog", "name": "DialogPnl", "active": False, "components": [
            {"type": "UiRect", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0], "position": [0, 60],
             "size": [900, 220]}, {"type": "Image", "color": "#102030d0"}], "children": [
            {"id": "dialogtext", "name": "DialogText", "components": [{"type": "UiRect", "position": [0, 20], "size": [820, 150]},
                                                                     {"type": "Text", "fontSize": 34, "alignment": "MiddleCenter"}]},
            {"name": "SkipBtn", "components": [{"type": "UiRect", "position": [350, -70], "size": [160, 60]},
                                              {"type": "Image", "color": "#3a8a3a"},
                                              {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "SkipCutScene"}]}],
             "children": [{"name": "Label", "components": [{"type": "UiRect", "size": [160, 60]},
                                                           {"type": "Text", "text": "Skip", "fontSize": 30, "alignment": "MiddleCenter"}]}]}]},
    ]
    return h


def story_canvas():
    """The scripted cut scenes' own box: it stays while the quest's screen is hidden."""
    return obj("StoryCanvas", None, [{"type": "Canvas", "sortOrder": 4}], [
        {"id": "cspnl", "name": "CsPanel", "active": False, "components": [
            {"type": "UiRect", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0], "position": [0, 60],
             "size": [900, 220]}, {"type": "Image", "color": "#201030d0"}], "children": [
            {"id": "csicon", "name": "Icon", "components": [{"type": "UiRect", "position": [-370, 20], "size": [120, 120]},
                                                            {"type": "Image"}]},
            {"id": "csline", "name": "Line", "components": [{"type": "UiRect", "position": [70, 20], "size": [720, 150]},
                                                            {"type": "Text", "fontSize": 34, "alignment": "MiddleCenter"}]},
            {"name": "NextBtn", "components": [{"type": "UiRect", "position": [350, -70], "size": [160, 60]},
                                              {"type": "Image", "color": "#3a8a3a"},
                                              {"type": "Button", "onClick": [{"target": "@gm:QuestManager",
                                                                              "op": "ShowNextCutSceneDialogue"}]}],
             "children": [{"name": "Label", "components": [{"type": "UiRect", "size": [160, 60]},
                                                           {"type": "Text", "text": "Next", "fontSize": 30,
                                                            "alignment": "MiddleCenter"}]}]}]}], id="storycanvas")


def effect(id, name, pos, scale, shape, color):
    return {"id": id, "name": name, "active": False, "position": list(pos), "scale": list(scale),
            "components": [{"type": "MeshRenderer", "shape": shape, "color": color, "castShadows": False}]}


def dog():
    d = jsonc(screens.DOG)
    d["position"] = [0, 0.05, -30]
    comps = d["components"]
    for c in comps:
        if c["type"] == "GamePlay":
            c.update({"Mouth": "@mouth", "FindParticles": "@sparkle", "swimEffect": "@ripples", "heartEffect": "@hearts"})
    # Hunger and thirst (and the stored level and statistics of the dog), and its status bars.
    at = next(i for i, c in enumerate(comps) if c["type"] == "StatusC") + 1
    comps[at:at] = json.loads(json.dumps(STATUS_COMPONENTS))
    kids = d["children"]
    kids[:] = [k for k in kids if k.get("name") != "Arrow"]
    kids += [
        {"id": "arrow", "name": "CompassArrow", "active": False, "position": [0, 2.2, 0], "scale": [0.4, 0.4, 0.8],
         "components": [{"type": "MeshRenderer", "shape": "cone", "color": "#ffd040", "castShadows": False}]},
        {"id": "eatpos", "name": "EatPosition", "position": [0, 0.4, 0.9]},
        {"id": "mouth", "name": "Mouth", "position": [0, 0.5, 0.7]},
        effect("sparkle", "Sparkle", (0, 1.6, 0), (0.5, 0.5, 0.5), "sphere", "#ffe860"),
        effect("hearts", "Hearts", (0, 1.8, 0), (0.4, 0.4, 0.4), "sphere", "#ff5080"),
        effect("ripples", "Ripples", (0, 0.3, 0), (1.6, 0.05, 1.6), "cylinder", "#c8e8ff"),
    ]
    # The shop's three builds to wear; quests 7 and 19 give hats 9 and 7 (the quest's hat list).
    player_dogs.wear(d, PRIZE_HATS)
    return d


def legend_zone():
    """Far in the north-east a legendary wolf wakes when the dog comes near (not in the first quests)."""
    legend = wolf("LegendaryWolf", 86, 40, 160, elder=True, id="legend", active=False)
    legend["overrides"]["StatusC"].update({"atk": 12, "def": 5, "exp": 120})
    legend["scale"] = [1.4, 1.4, 1.4]
    zone = obj("LegendArea", (80, 0, 40), [{"type": "SphereCollider", "isTrigger": True, "radius": 4},
                                           {"type": "ActivateOnCollision", "Objects": ["@legend"], "activeDistance": 25,
                                            "hasLegendaryAnimal": True, "stopCollision": True,
                                            "dontWorkInLevel": list(range(0, 12))}])
    return [zone, legend]


# ---- the quest manager ------------------------------------------------------------------------


def manager():
    qm = {"type": "QuestManager",
          "Character": player_dogs.quest_characters(prize_hats=PRIZE_HATS),
          "Player": "@dog", "FreeMode": "@freestart",
          "mapPnl": "@map", "GameBtns": "@btns", "TargetPnl": "@target", "TargetText": "@targettext",
          "CurrentScore": "@score", "InstructionPanel": "@brief", "InstructionalDiscription": "@brieftext",
          "QuestBtn": "@questbtn", "SuccessPanel": "@success", "QuestEndPanel": "@end", "scoreOnSuccess": "@successscore",
          "RevivePanel": "@revive", "FailurePanel": "@failure", "scoreOnFail": "@failscore",
          "MainCanvas": "@hud", "pauseBtn": "@pause", "nextLevelBtn": "@nextbtn", "GetYourReward": "@hint",
          "MainCam": "@maincam", "OtherCam": "@othercam", "DayNightTime": "@sky", "BoneInMouth": ["@bonemouth"],
          "FireBallAttackBtn": "@firebtn", "EnergyBallAttackBtn": "@energybtn", "HowlButton": "@howlbtn",
          "AttacksLeft": ["@fireleft", "@energyleft"], "AtkWatchVideoPnl": "@atkoffer",
          "pausePanel": "@pausepnl", "resumeBtn": "@resumebtn", "DblRwrd": "@dblbtn", "rewardedAdUnit": "5e1f0a9c3b2d4e6f",
          "CareSystem": "@caresys", "careCanvas": "@carecanvas", "CareBtn": "@carebtn",
          "ClanBtn": "@clanbtn", "PetBtn": "@petbtn", "companions": ["@clan1", "@clan2"], "Pet": "@pet", "Kid": "@pupkid",
          "legendaryAnimalWarning": "@legendwarn", "dialogPnl": "@dialog", "dialogueText": "@dialogtext",
          "MateWithHat": "@matehat", "FoodToEat": "@meat", "PlayerEatPosition": "@eatpos",
          "UnlockSkill_1_At": 2, "UnlockSkill_2_At": 4, "Unlock_Clan_At": 2, "Unlock_Pet_At": 3,
          "DailyMissions": DAILY, "CutScenes": CUT_SCENES, "Quest": QUESTS}
    return obj("GameManager", None, [qm], id="gm")


# ---- main -------------------------------------------------------------------------------------

HEADER = """// The village world ("GamePlay"): the quests of the village in play order, on one map.
// Generated by tools/content/make_village.py; edit the script, not this file.
//   0 walk to the well      6 race the fox         12 jaguar (cut scene)   18 big cats + spawner
//   1 herd 2 sheep          7 boars, hat prize     13 hunt boars, eat      19 wolf den, hat prize
//   2 two wolves            8 find the pup         14 wolf waves           20 wolf raid
//   3 scare a goat          9 herd 3 sheep (far)   15 kid care             21 the last battle
//   4 find the bone         10 find Bella          16 sleeping cougar
//   5 kid care              11 goats to the garden 17 lambs in the bushes
"""


def build():
    QUESTS.clear(); QUEST_OBJECTS.clear(); STARTS.clear(); CUT_SCENES.clear(); EXTRA.clear(); DAILY.clear()
    sheep_pen = pen("SheepPen", (34, -20), "w", "sheeppen")
    # The goats' pen by the south road: a landmark; no quest drives animals into it.
    goat_pen = pen("GoatPen", (-45, -70), "e", "goatpen")
    build_quests("sheeppen")
    objects = [
        ground(),
        obj("Sun", None, [{"type": "Light"}], rotation=[50, 30, 0]),
        # Day and night: a day lasts eight minutes of play; the quest manager keeps the time.
        obj("Sky", None, [{"type": "Sky", "advance": True, "secondsPerDay": 480}], id="sky"),
        obj("NavSettings", None, [{"type": "NavMeshSettings", "cellSize": 0.4, "cellHeight": 0.1, "agentRadius": 0.5,
                                                 "agentHeight": 1.6, "maxClimb": 0.4, "maxSlope": 40}]),
        jsonc(screens.CARE_WORLD),
        obj("MainCam", (0, 3, -38), [{"type": "Camera", "fieldOfView": 60},
                                     {"type": "ARPGcameraC", "target": "@dog", "distance": 6, "maxDistance": 9,
                                      "minDistance": 1.5, "targetHeight": 1.2, "lookAngle": 12}],
            id="maincam", tag="MainCamera", rotation=[12, 0, 0]),
        obj("OtherCam", (0, 30, -70), [{"type": "Camera", "fieldOfView": 60}], id="othercam", tag="MainCamera",
            rotation=[30, 0, 0]),
        dog(),
        player_dogs.applier(),
        obj("StartPoints", None, None, STARTS + [obj("FreeStart", (0, 0, -20), id="freestart")]),
        landmarks([sheep_pen, goat_pen]),
        trees(),
        border(),
        animals(),
        obj("Companions", None, None, companions()),
    ] + QUEST_OBJECTS + daily_missions() + EXTRA + legend_zone() + [
        story_canvas(),
        hud(),
        jsonc(screens.CARE_CANVAS),
        manager(),
        # The pause menu (Escape, the controller's Start, focus loss) and its settings.
        {"template": "game_menu"},
    ]
    return {"objects": objects}


def render(scene):
    text = json.dumps(scene, indent=1, ensure_ascii=False)
    # Keep short number lists on one line so the file stays readable.
    text = re.sub(r"\[\s+([-0-9.,\s]+?)\s+\]", lambda m: "[" + " ".join(m.group(1).split()) + "]", text)

    # The height field one row (along +X) per line, south to north.
    def rows(m):
        values = m.group(2).split(", ")
        lines = [", ".join(values[k:k + RES]) for k in range(0, len(values), RES)]
        pad = m.group(1) + "  "
        return m.group(1) + '"heights": [\n' + pad + (",\n" + pad).join(lines) + "]"
    text = re.sub(r'( *)"heights": \[([-0-9., ]+)\]', rows, text)
    return HEADER + text + "\n"


def main():
    out = render(build())
    if "--check" in sys.argv[1:]:
        with open(OUT, encoding="utf-8") as f:
            same = f.read() == out
        print("GamePlay.json is " + ("up to date" if same else "out of date: run tools/content/make_village.py"))
        return 0 if same else 1
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(out)
    print(f"wrote {os.path.relpath(OUT, ROOT)} ({len(QUESTS)} quests)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
