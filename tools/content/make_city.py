#!/usr/bin/env python3
"""Writes content/scenes/CityMode.json: the city world.

The city is a walled square of 160 m with two crossing avenues, a central square with a
fountain, two parks (Central Park in the north-west, East Park in the south-east), a market in
the south-west and blocks of buildings. Cars stand parked along the kerbs; there is no traffic.
Every quest starts on a street or in a park; quest index = stored "CurrentLevel" - 1.

Layout (x east, z north; the dog starts south of the square, looking north):

      +-------------------------------------------+
      | Central Park (pen, sheep)  | NE blocks     |
      |      Clock tower           |  (alley)      |
      |------------- Fountain square --------------|
      | Market (stalls)            | East Park     |
      |  SW blocks                 |  (goats, pond)|
      +-------------------------------------------+

Run it from anywhere: python3 tools/content/make_city.py. The HUD (quest screens, buttons and
the minimap) is kept beside it in city_hud.json. Models: the props name the shared model names
where the engine knows them today (KNOWN_MODELS); the rest are drawn as coloured shapes until
their model files are in. Pass --models to name every prop's model.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import player_dogs  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
OUT = os.path.join(ROOT, "content", "scenes", "CityMode.json")
HUD = os.path.join(HERE, "city_hud.json")
sys.path.insert(0, HERE)
from make_village import STATUS_COMPONENTS, label_hud, status_panel  # noqa: E402

KNOWN_MODELS = {"dog", "sheep", "bigcat", "bird"}
ALL_MODELS = "--models" in sys.argv

HALF = 80.0  # the city's half width (walls stand here)


def model_or_shape(model, shape, color):
    """A MeshRenderer that names `model` once it can be drawn, else the shape stand-in."""
    if ALL_MODELS or model in KNOWN_MODELS:
        return {"type": "MeshRenderer", "model": model}
    return {"type": "MeshRenderer", "shape": shape, "color": color}


# Models stretched to the box they stand for, from the size the generator takes them to have
# (metres, x y z); correct these once the model files are in. Other models keep their size.
FIT = {"city_block": (20.0, 20.0, 20.0), "fence": (0.3, 1.2, 2.0)}


def look(model, shape, color, size, centre_y):
    """The drawn part of a prop: its model (unscaled, or fitted to `size`) or a shape of `size`."""
    if model and (ALL_MODELS or model in KNOWN_MODELS):
        o = {"name": "Model", "components": [{"type": "MeshRenderer", "model": model}]}
        if model in FIT:
            o["scale"] = [size[i] / FIT[model][i] for i in range(3)]
        return o
    return {"name": "Shape", "position": [0, centre_y, 0], "scale": list(size),
            "components": [{"type": "MeshRenderer", "shape": shape, "color": color}]}


def solid(name, pos, size, color, model=None, shape="box", yaw=0):
    """A static box of `size` standing on the point `pos` (turned by `yaw`), with its look."""
    x, y, z = pos
    sx, sy, sz = size
    o = {"name": name, "static": True, "position": [x, y, z],
         "components": [{"type": "BoxCollider", "size": [sx, sy, sz], "center": [0, sy / 2, 0]}],
         "children": [look(model, shape, color, size, sy / 2)]}
    if yaw:
        o["rotation"] = [0, yaw, 0]
    return o


def flat(name, pos, size, color):
    """A ground patch drawn just above the street (no collider: the ground carries the dog)."""
    x, z = pos
    sx, sz = size
    return {"name": name, "position": [x, 0.01, z], "scale": [sx, 0.02, sz],
            "components": [{"type": "MeshRenderer", "shape": "box", "color": color, "castShadows": False}]}


def marker(name, sprite="radar_point", size=16):
    return {"name": name, "components": [{"type": "MapMarker", "markerSprite": sprite, "markerSize": size}]}


def checkpoint(oid, name, pos, size=(4, 2, 4), flag=True, hidden=False):
    """A check point the dog finds by walking into it; a flag shows it unless it is hidden."""
    x, z = pos
    o = {"id": oid, "name": name, "tag": "CheckPoint", "position": [x, 1, z],
         "components": [{"type": "BoxCollider", "isTrigger": True, "size": list(size)}]}
    kids = []
    if flag:
        flag_look = look("flag", "cylinder", "#f0d030", (0.25, 3, 0.25), 1.5)
        flag_look["position"] = [0, -1 + flag_look.get("position", [0, 0, 0])[1], 0]
        kids.append(flag_look)
    if not hidden:
        kids.append(marker(name + "Marker", "radar_point", 18))
    if kids:
        o["children"] = kids
    return o


def lost_pup(cp):
    """Puts a pup in a check point: found, it follows the dog home."""
    cp.setdefault("children", []).append(
        {"name": "LostPup", "position": [0, -0.95, 0], "components": [
            {"type": "CharacterController", "center": [0, 0.3, 0], "radius": 0.25, "height": 0.6},
            {"type": "FollowPlayer", "enabled": False}],
         "children": [{"name": "Body", "scale": [0.55, 0.55, 0.55],
                       "components": [model_or_shape("dog_kid", "sphere", "#e0c090") if ALL_MODELS else
                                      {"type": "MeshRenderer", "model": "dog", "color": "#e0c090"}]}]})
    return cp


def point(oid, name, pos, yaw=0):
    x, z = pos
    return {"id": oid, "name": name, "position": [x, 0.05, z], "rotation": [0, yaw, 0]}


# ---- The ground, the walls and the streets --------------------------------------------------

def ground():
    objs = [
        {"name": "Ground", "static": True, "position": [0, -0.1, 0], "scale": [2 * HALF + 4, 0.2, 2 * HALF + 4],
         "components": [{"type": "BoxCollider"}, {"type": "MeshRenderer", "shape": "box", "color": "#5c5f63"}]},
    ]
    # The city wall: the dog cannot leave the world.
    for name, pos, size in [("WallNorth", (0, 0, HALF), (2 * HALF + 2, 4, 1)), ("WallSouth", (0, 0, -HALF), (2 * HALF + 2, 4, 1)),
                            ("WallEast", (HALF, 0, 0), (1, 4, 2 * HALF)), ("WallWest", (-HALF, 0, 0), (1, 4, 2 * HALF))]:
        objs.append(solid(name, pos, size, "#8a7a6a"))
    # Pavements (drawn only) along the two avenues.
    objs.append(flat("AvenueMarkNS", (0, 0), (0.3, 2 * HALF - 4), "#e8e8e0"))
    objs.append(flat("AvenueMarkEW", (0, 0), (2 * HALF - 4, 0.3), "#e8e8e0"))
    return {"name": "Streets", "children": objs}


def buildings():
    # (name, centre x, z, width, depth, height, colour)
    blocks = [
        ("TownHall", 24, 24, 18, 14, 16, "#c8b89a"),
        ("Offices", 56, 24, 20, 14, 26, "#9aa8b8"),
        ("Flats", 24, 58, 18, 18, 20, "#b89a8a"),
        ("Hotel", 58, 58, 18, 18, 30, "#a0a0c0"),
        ("Bakery", -58, -18, 18, 10, 10, "#d8b070"),
        ("School", -20, -58, 14, 18, 12, "#c07a60"),
        ("Library", -60, -60, 14, 14, 14, "#8a9a7a"),
        ("Station", 62, -70, 26, 8, 9, "#707888"),
    ]
    objs = [solid(n, (x, 0, z), (w, h, d), c, "city_block") for n, x, z, w, d, h, c in blocks]
    return {"name": "Buildings", "children": objs}


def landmarks():
    objs = [
        # The fountain in the middle of the square: the city's centre on the minimap.
        {"name": "Fountain", "static": True, "position": [0, 0, 0], "children": [
            solid("Basin", (0, 0, 0), (6, 0.8, 6), "#b0b8c0", shape="cylinder"),
            solid("Spout", (0, 0.8, 0), (1, 2.5, 1), "#d0d8e0", shape="cylinder"),
            {"name": "Water", "position": [0, 0.85, 0], "scale": [5.4, 0.05, 5.4],
             "components": [{"type": "MeshRenderer", "shape": "cylinder", "color": "#4080c0", "castShadows": False}]},
            marker("FountainMarker", "radar_friend", 20)]},
        # The clock tower of Central Park, seen from every street.
        {"name": "ClockTower", "static": True, "position": [-40, 0, 60], "children": [
            solid("Tower", (0, 0, 0), (4, 24, 4), "#a08060"),
            solid("Roof", (0, 24, 0), (5, 4, 5), "#803020", shape="cone"),
            marker("TowerMarker", "radar_friend", 20)]},
        # The market's red awnings.
        {"name": "Market", "static": True, "position": [-36, 0, -36], "children": [
            solid("StallA", (-6, 0, 4), (4, 2.2, 2), "#c03030"),
            solid("StallB", (0, 0, 4), (4, 2.2, 2), "#e0e0e0"),
            solid("StallC", (6, 0, 4), (4, 2.2, 2), "#c03030"),
            marker("MarketMarker", "radar_friend", 20)]},
    ]
    return {"name": "Landmarks", "children": objs}


def parks():
    kids = [
        flat("CentralParkLawn", (-38, 38), (56, 56), "#4f8a3a"),
        flat("EastParkLawn", (38, -38), (56, 56), "#4f8a3a"),
        flat("MarketSquare", (-36, -36), (24, 20), "#a89878"),
    ]
    trees = [(-60, 20), (-60, 50), (-20, 50), (-20, 20), (-50, 64), (20, -20), (60, -20), (20, -60), (50, -60), (64, -45)]
    for i, (x, z) in enumerate(trees):
        tree = solid("Tree%d" % (i + 1), (x, 0, z), (0.6, 3, 0.6), "#6a4a2a", "tree", shape="cylinder")
        if not (ALL_MODELS or "tree" in KNOWN_MODELS):
            tree["children"].append({"name": "Crown", "position": [0, 4, 0], "scale": [3.5, 3.5, 3.5],
                                     "components": [{"type": "MeshRenderer", "shape": "sphere", "color": "#2f6a2a"}]})
        kids.append(tree)
    for i, (x, z, yaw) in enumerate([(-30, 24, 0), (-46, 24, 0), (30, -24, 180), (46, -24, 180)]):
        kids.append(solid("Bench%d" % (i + 1), (x, 0, z), (2, 0.5, 0.6), "#7a5a3a", "bench", yaw=yaw))
    # The pond of East Park: water to swim in and drink from.
    kids.append({"name": "Pond", "tag": "Swim", "position": [44, 0, -46], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [12, 1, 8], "center": [0, 0.5, 0]}], "children": [
        {"name": "Surface", "position": [0, 0.02, 0], "scale": [12, 0.04, 8],
         "components": [{"type": "MeshRenderer", "shape": "box", "color": "#3070b0", "castShadows": False}]}]})
    # The pen of Central Park: a 12 m square of fences with a 5 m gate facing east, roomy
    # enough that sheep standing herded never block the gate for the rest of the flock.
    pen = {"name": "Pen", "static": True, "position": [-48, 0, 36], "children": [
        solid("FenceWest", (-6, 0, 0), (0.3, 1.2, 12), "#7a5a3a", "fence"),
        solid("FenceNorth", (0, 0, 6), (0.3, 1.2, 12), "#7a5a3a", "fence", yaw=90),
        solid("FenceSouth", (0, 0, -6), (0.3, 1.2, 12), "#7a5a3a", "fence", yaw=90),
        solid("FenceEastA", (6, 0, 4.25), (0.3, 1.2, 3.5), "#7a5a3a", "fence"),
        solid("FenceEastB", (6, 0, -4.25), (0.3, 1.2, 3.5), "#7a5a3a", "fence")]}
    kids.append(pen)
    # Prey that lives in the parks all the time.
    for i, (x, z) in enumerate([(-30, 56), (-56, 14), (56, -56), (24, -40)]):
        kids.append({"template": "prey_rabbit", "name": "ParkRabbit%d" % (i + 1), "position": [x, 0, z]})
    return {"name": "Parks", "children": kids}


def street_props():
    kids = []
    cars = [(-8.5, -40, 0), (-8.5, -52, 0), (8.5, 30, 180), (8.5, 46, 180), (30, 8.5, 90), (46, -8.5, 270),
            (-24, 8.5, 90), (-60, -8.5, 270), (8.5, -64, 180), (-8.5, 66, 0)]
    colors = ["#c03030", "#3050c0", "#e0c030", "#30a050", "#e0e0e0", "#303030"]
    for i, (x, z, yaw) in enumerate(cars):
        kids.append(solid("Car%d" % (i + 1), (x, 0, z), (1.9, 1.5, 4.2), colors[i % len(colors)], "car", yaw=yaw))
    lamps = [(-7, -20), (7, -20), (-7, 20), (7, 20), (20, 7), (-20, -7), (40, -7), (-40, 7)]
    for i, (x, z) in enumerate(lamps):
        kids.append(solid("Lamp%d" % (i + 1), (x, 0, z), (0.25, 4.5, 0.25), "#404048", "lamp_post", shape="cylinder"))
    return {"name": "StreetProps", "children": kids}


# ---- Quests ---------------------------------------------------------------------------------

def quests():
    """The quest objects, the start points, the animals the quests copy and the quest records."""
    objs, starts, records = [], [], []

    def add(index, qtype, start, yaw, objective, target, targets, children=(), **extra):
        sid = "start%d" % index
        starts.append(point(sid, "Start%d" % index, start, yaw))
        qid = "q%d" % index
        objs.append({"id": qid, "name": "Quest%d" % index, "active": False, "children": list(children)})
        rec = {"Quest": "@" + qid, "QuestType": qtype, "snake_StartPoint": "@" + sid,
               "QuestObjective": objective, "TargetName": target, "Targets": targets}
        rec.update(extra)
        records.append(rec)

    # 0 Find: the first steps, straight ahead to the fountain square.
    add(0, "Find", (0, -30), 0, "Welcome to the city! Walk straight ahead to the yellow flag.", "Flag", 1,
        [checkpoint("cp0", "FirstFlag", (0, -16))])
    # 1 None: a short walk to the left (steering); the quest ends at the flag.
    add(1, "None", (0, -12), 0, "Turn left and walk to the next flag. The map in the corner shows the way.", "", 0,
        [checkpoint("cp1", "SquareFlag", (-10, -12))])
    # 2 Scare: a goat eats the flower beds of East Park.
    add(2, "Scare", (20, -30), 90, "A goat is eating the flowers. Run up close and howl to chase it off.", "Goat", 1,
        AnimalsInLevel=["@goat"], AnimalPositions=["@goatpos2"])
    # 3 Herding: two sheep into the pen of Central Park.
    add(3, "Herding", (-28, 30), 270, "Two sheep got out. Howl near them to send them into the pen.", "Sheep", 2,
        AnimalsInLevel=["@sheep", "@sheep"], AnimalPositions=["@sheeppos3a", "@sheeppos3b"], TargetPosition="@penpoint")
    # 4 Fight: one wolf in the alley behind the town hall.
    add(4, "Fight", (40, 10), 0, "A wolf is in the alley. Bite it until it runs out of health.", "Wolf", 1,
        [{"template": "city_wolf", "name": "AlleyWolf", "position": [40, 0, 40],
          "children": [marker("AlleyWolfMarker", "radar_enemy", 14)]}])
    # 5 Find: a lost pup in Central Park, then its bone by the fountain.
    add(5, "Find", (-12, 24), 270, "A pup is lost in the park. Find it, then fetch the bone.", "Pup", 1,
        [lost_pup(checkpoint("cp5", "PupHideout", (-56, 56), flag=False))], CanGetReward=True, RewardItem="@bone")
    # 6 Find: the race down the avenue against the fox.
    fox_route = [(-2, -40), (-3, -20), (-3, 0), (-3, 20), (-2, 44)]
    race = [
        {"id": "route6", "name": "FoxRoute", "children": [
            {"name": "P%d" % i, "position": [x, 0.05, z]} for i, (x, z) in enumerate(fox_route)]},
        {"id": "fox", "name": "Fox", "position": [-2, 0.05, -40], "components": [
            {"type": "RaceController"},
            {"type": "PathFollower", "path": "@route6", "speed": 5,
             "onPathEnd": [{"target": "@fox:RaceController", "op": "EndRace"}]},
            model_or_shape("dog", "sphere", "#d06020")],
         "children": [marker("FoxMarker", "radar_enemy", 16)]},
        checkpoint("cp6", "FinishLine", (2, 40), size=(10, 2, 2)),
        {"name": "Compass", "components": [{"type": "TrgetCompass", "TargetPoint": "@cp6"}]},
    ]
    add(6, "Find", (2, -40), 0, "Race the fox up the avenue! Be first at the yellow flag.", "Finish", 1, race)
    # 7 Fight: two boars dig up East Park.
    add(7, "Fight", (24, -20), 90, "Two boars are digging up the park. Beat them both.", "Boar", 2,
        [{"template": "city_boar", "name": "ParkBoar1", "position": [50, 0, -30],
          "children": [marker("Boar1Marker", "radar_enemy", 14)]},
         {"template": "city_boar", "name": "ParkBoar2", "position": [56, 0, -36],
          "children": [marker("Boar2Marker", "radar_enemy", 14)]}])
    # 8 Herding: three sheep from the square back to the pen.
    add(8, "Herding", (-14, 14), 270, "Three sheep ran off to the square. Howl near them to send them back to the pen.", "Sheep", 3,
        AnimalsInLevel=["@sheep", "@sheep", "@sheep"],
        AnimalPositions=["@sheeppos8a", "@sheeppos8b", "@sheeppos8c"], TargetPosition="@penpoint")
    # 9 Scare: two goats in the market.
    add(9, "Scare", (-20, -24), 225, "Two goats are eating the fruit at the market. Howl to chase them away.", "Goat", 2,
        AnimalsInLevel=["@goat", "@goat"], AnimalPositions=["@goatpos9a", "@goatpos9b"])
    # 10 Fight: a jaguar loose by the station, with two wolves.
    add(10, "Fight", (40, -62), 90, "A jaguar got out of the zoo! Beat it and its two wolf friends.", "Animals", 3,
        [{"template": "city_jaguar", "name": "StationJaguar", "position": [66, 0, -60],
          "children": [marker("JaguarMarker", "radar_enemy", 18)]},
         {"template": "city_wolf", "name": "StationWolf1", "position": [60, 0, -52],
          "children": [marker("StationWolf1Marker", "radar_enemy", 14)]},
         {"template": "city_wolf", "name": "StationWolf2", "position": [70, 0, -50],
          "children": [marker("StationWolf2Marker", "radar_enemy", 14)]}])
    # 11 Scare (reversed herding): goats walk to the market stalls; howl to turn them back.
    add(11, "Scare", (-36, -20), 180, "Goats are walking to the market! Howl to turn each one back before it gets there.",
        "Goat", 3, AnimalsInLevel=["@homegoat", "@homegoat", "@homegoat"],
        AnimalPositions=["@goatpos11a", "@goatpos11b", "@goatpos11c"], TargetPosition="@stallpoint")

    starts.append(point("freestart", "FreeStart", (0, -30), 0))
    animals = {"name": "Animals", "children": [
        {"template": "city_sheep", "id": "sheep", "name": "Sheep", "active": False, "position": [-70, 0, 70]},
        {"template": "city_goat", "id": "goat", "name": "Goat", "active": False, "position": [-68, 0, 70]},
        {"template": "city_goat_homing", "id": "homegoat", "name": "MarketGoat", "active": False, "position": [-66, 0, 70],
         "overrides": {"HerdingAnimal": {"TargetPoint": "@stallpoint"}}},
        point("goatpos2", "GoatPos2", (25, -30)),
        point("sheeppos3a", "SheepPos3a", (-34, 30)), point("sheeppos3b", "SheepPos3b", (-36, 24)),
        point("sheeppos8a", "SheepPos8a", (-16, 10)), point("sheeppos8b", "SheepPos8b", (-18, 16)),
        point("sheeppos8c", "SheepPos8c", (-22, 12)),
        point("goatpos9a", "GoatPos9a", (-30, -30)), point("goatpos9b", "GoatPos9b", (-40, -30)),
        point("goatpos11a", "GoatPos11a", (-36, -4)), point("goatpos11b", "GoatPos11b", (-56, -10)),
        point("goatpos11c", "GoatPos11c", (-16, -30)),
        {"id": "penpoint", "name": "PenPoint", "position": [-48, 0, 36], "children": [marker("PenMarker", "radar_point", 18)]},
        {"id": "stallpoint", "name": "StallPoint", "position": [-36, 0, -28]},
    ]}
    bone = {"id": "bone", "name": "Bone", "tag": "Reward", "active": False, "position": [4, 0.3, -6],
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1.5, 1, 1.5]},
                           model_or_shape("bone", "box", "#f0ead0")],
            "children": [marker("BoneMarker", "radar_point", 14)]}
    return objs, {"name": "StartPoints", "children": starts}, animals, bone, records


def daily_missions():
    # Six missions; mission n starts where quest n does (its start point and briefing slot) and
    # plays the quest objects nearest that start, won by its kills or its check points.
    return [
        {"Mission": "@q0", "Objective": "Daily mission: run to the yellow flag as fast as you can.", "TargetName": "Flag",
         "MissionReward": 200, "CheckPointsInLevel": 1, "PlayerMaxLife": 250},
        {"Mission": "@q1", "Objective": "Daily mission: find the flag to your left.", "TargetName": "Flag",
         "MissionReward": 200, "CheckPointsInLevel": 1, "PlayerMaxLife": 250},
        {"Mission": "@q7", "Objective": "Daily mission: beat the two boars in East Park.", "TargetName": "Boars",
         "MissionReward": 500, "EnemyKillInLevel": 2, "PlayerMaxLife": 250},
        {"Mission": "@q5", "Objective": "Daily mission: find the lost pup in this park.", "TargetName": "Pup",
         "MissionReward": 400, "CheckPointsInLevel": 1, "PlayerMaxLife": 250},
        {"Mission": "@q4", "Objective": "Daily mission: beat the wolf in the alley.", "TargetName": "Wolf",
         "MissionReward": 300, "EnemyKillInLevel": 1, "PlayerMaxLife": 250},
        {"Mission": "@q10", "Objective": "Daily mission: a jaguar is loose by the station! Beat it and the wolves.",
         "TargetName": "Animals", "MissionReward": 800, "EnemyKillInLevel": 3, "PlayerMaxLife": 300},
    ]


def dog():
    # The shop's three builds to wear (tools/content/player_dogs.py, shared with the village).
    return player_dogs.wear(dog_rig())


def dog_rig():
    return {"id": "dog", "name": "Dog", "position": [0, 0.05, -30], "components": [
        {"type": "CharacterController", "center": [0, 0.6, 0], "radius": 0.4, "height": 1.2, "slopeLimit": 45, "stepOffset": 0.3},
        {"type": "CharacterMotorC"},
        {"type": "PlayerInputControllerC"},
        {"type": "StatusC", "characterName": "Dog", "level": 1, "atk": 8, "def": 3, "maxHealth": 75, "health": 75,
         "maxMana": 50, "mana": 50, "exp": 0, "maxExp": 50},
        # The dog's stored level and statistics (the village's dog, carried on), its hunger and
        # thirst, and its status bars.
    ] + json.loads(json.dumps(STATUS_COMPONENTS)) + [
        {"type": "AttackTriggerC", "Maincam": "@maincam", "OtherCam": "@othercam", "useMecanim": True,
         "attackPoint": "@atkpoint", "attackPrefab": "dog_bite", "whileAttack": 1,
         "attackCombo": ["attack1", "attack2", "attack3"], "hurt": "hurt", "HowlingAnimation": "howl",
         "skill": [
             {"skillName": "Fire Ball", "skillPrefab": "fire_ball", "AttackPoint": "@atkpoint", "skillAnimation": "attack3",
              "manaCost": 10, "castTime": 0.5, "skillDelay": 0.3, "castEffect": "skill_glow",
              "description": "A ball of fire that burns through every enemy in its way."},
             {"skillName": "Energy Ball", "skillPrefab": "energy_ball", "AttackPoint": "@atkpoint", "skillAnimation": "howl",
              "manaCost": 20, "castTime": 0.6, "skillDelay": 0.4, "castEffect": "skill_glow",
              "description": "A heavy ball of energy."},
             {"skillName": "Snap", "skillPrefab": "dog_bite", "AttackPoint": "@atkpoint", "skillAnimation": "attack2",
              "manaCost": 5, "castTime": 0.2, "skillDelay": 0.2}]},
        {"type": "HitOnpoint", "WatchVideoMsg": "@strikeoffer", "AttackLeftText": "@strikeleft",
         "SpecialAttackPrefab": "super_strike", "attackBtn": "@strikeconfirm", "CastEffect": "@strikeglow",
         "rewardedAdUnit": "5e1f0a9c3b2d4e6f"},
        {"type": "Animator", "controller": "dog"},
        {"type": "PlayerMecanimAnimationC"},
        {"type": "GamePlay", "EatBtn": "@eatbtn", "DrinkBtn": "@drinkbtn", "Master": "@master"},
        {"type": "MinimapOnOffC", "minimapCam": "@radar"},
        {"type": "MeshRenderer", "model": "dog", "materials": ["dog_coat"]}
    ], "children": [
        {"id": "atkpoint", "name": "AttackPoint", "position": [0, 0.6, 1]},
        {"id": "strikeglow", "name": "StrikeGlow", "active": False, "position": [0, 0.6, 0], "scale": [2, 2, 2],
         "components": [{"type": "MeshRenderer", "shape": "sphere", "color": "#fff0a060", "castShadows": False}]},
        {"id": "master", "name": "Master", "position": [0, 0, -2]},
        {"id": "arrow", "name": "Arrow", "active": False, "position": [0, 2.2, 0], "scale": [0.4, 0.4, 0.8],
         "components": [{"type": "MeshRenderer", "shape": "cone", "color": "#ffd040", "castShadows": False}]},
        {"id": "bonemouth", "name": "BoneInMouth", "active": False, "position": [0, 0.5, 0.8]}
    ]}


def manager(records):
    return {"id": "gm", "name": "GameManager", "components": [{"type": "QuestManager",
        "Character": player_dogs.quest_characters(),
        "Player": "@dog", "FreeMode": "@freestart",
        "mapPnl": "@map", "GameBtns": "@btns", "TargetPnl": "@target", "TargetText": "@targettext",
        "CurrentScore": "@score", "InstructionPanel": "@brief", "InstructionalDiscription": "@brieftext",
        "QuestBtn": "@questbtn", "SuccessPanel": "@success", "QuestEndPanel": "@end", "scoreOnSuccess": "@successscore",
        "RevivePanel": "@revive", "FailurePanel": "@failure", "scoreOnFail": "@failscore",
        "MainCanvas": "@hud", "pauseBtn": "@pause", "nextLevelBtn": "@nextbtn", "GetYourReward": "@hint",
        "legendaryAnimalWarning": "@legendwarn",
        "MainCam": "@maincam", "OtherCam": "@othercam", "DayNightTime": "@sky", "BoneInMouth": ["@bonemouth"],
        "FireBallAttackBtn": "@firebtn", "EnergyBallAttackBtn": "@energybtn", "HowlButton": "@howlbtn",
        "AttacksLeft": ["@fireleft", "@energyleft"], "AtkWatchVideoPnl": "@atkoffer",
        "pausePanel": "@pausepnl", "resumeBtn": "@resumebtn", "DblRwrd": "@dblbtn", "rewardedAdUnit": "5e1f0a9c3b2d4e6f",
        "UnlockSkill_1_At": 2, "UnlockSkill_2_At": 4,
        "DailyMissions": daily_missions(),
        "Quest": records}]}


def scene():
    with open(HUD) as f:
        hud = json.load(f)
    # The village's status panel (level, health, stamina, experience, hunger, thirst), under the
    # pause button.
    hud["children"].append(status_panel())
    label_hud(hud)
    quest_objs, starts, animals, bone, records = quests()
    objects = [
        {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light"}]},
        # The walking mesh keeps 0.75 m from walls and props: the dog (0.4 m) never grazes a corner.
        {"name": "NavSettings", "components": [{"type": "NavMeshSettings", "agentRadius": 0.75}]},
        # Day and night: a day lasts ten minutes of play.
        {"id": "sky", "name": "Sky", "components": [{"type": "Sky", "secondsPerDay": 600, "advance": True}]},
        {"id": "maincam", "name": "MainCam", "tag": "MainCamera", "position": [0, 3, -38], "rotation": [12, 0, 0],
         "components": [{"type": "Camera", "fieldOfView": 60}, {"type": "ARPGcameraC", "target": "@dog", "distance": 6,
                        "maxDistance": 9, "minDistance": 1.5, "targetHeight": 1.2, "lookAngle": 12}]},
        {"id": "othercam", "name": "OtherCam", "tag": "MainCamera", "position": [0, 30, -70], "rotation": [30, 0, 0],
         "components": [{"type": "Camera", "fieldOfView": 60}]},
        ground(), buildings(), landmarks(), parks(), street_props(),
        dog(), player_dogs.applier(), starts,
    ] + quest_objs + [animals, bone, hud, manager(records),
                      # The pause menu (Escape, the controller's Start, focus loss) and its settings.
                      {"template": "game_menu"}]
    return {"objects": objects}


HEADER = """// The city world (generated by tools/content/make_city.py; edit that and run it again).
// Twelve quests in the streets and parks, quest index = stored "CurrentLevel" - 1:
//   0 Find     walk to the first flag          6 Find     race the fox up the avenue
//   1 None     the flag by the fountain         7 Fight    two boars in East Park
//   2 Scare    a goat in East Park              8 Herding  three sheep back to the pen
//   3 Herding  two sheep into the pen           9 Scare    two goats at the market
//   4 Fight    a wolf in the alley             10 Fight    a jaguar and two wolves
//   5 Find     a lost pup, then its bone       11 Scare    goats walking to the market
"""


def main():
    text = json.dumps(scene(), indent=1)
    with open(OUT, "w") as f:
        f.write(HEADER)
        f.write(text)
        f.write("\n")
    print("wrote", os.path.relpath(OUT, ROOT))


if __name__ == "__main__":
    main()
