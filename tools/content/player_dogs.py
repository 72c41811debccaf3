"""The player's dog in the worlds, built and dressed as the shop sells it.

Both world generators (make_village.py, make_city.py) call this module, so the village and the
city play the same three builds with the same accessories. It reads the shop itself
(content/templates/shop_screen.json): its catalogue and the dog models on its turntable are
copied into the world, so the catalogue the applier reads in play has the shop's characters,
categories, item indices, names and prices by construction. Edit the shop, then run both
generators again.

A world keeps ONE play dog: the object with the motor, status, needs, attack controller and
the HUD's bindings. `wear(dog)` takes its own drawing away and gives it a "Looks" child that
holds the three builds (model, head accessories, pet). `applier()` is a root object of the
scene with the `Customizationapplyer`, which at the scene's start shows the stored build and
dresses it (a root object, since the quest keeps the dog inactive until its briefing). The
applier hands the quest the play dog that carries the look, so every play component works
whichever build is chosen.
"""
import copy
import json
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
SHOP = os.path.normpath(os.path.join(HERE, "..", "..", "content", "templates", "shop_screen.json"))

# Ids of the copied shop objects get this prefix, so they never meet the world's own ids.
PREFIX = "look"

# Catalogue fields that point at the shop's screen; a world has no shop screen.
SHOP_ONLY = {"MainButton", "Texture_buttons_panel", "inner_button"}


def _shop():
    with open(SHOP, encoding="utf-8") as f:
        root = json.loads(re.sub(r"^\s*//.*$", "", f.read(), flags=re.M))
    shop = next(c for c in root["components"] if c["type"] == "Charactercustomization")
    turntable = next(o for o in root["children"] if o.get("name") == "Turntable")
    return shop["Character"], turntable["children"]


def _ref(value):
    """A reference into the copied looks, renamed; other values unchanged."""
    if isinstance(value, str) and value.startswith("@"):
        return "@" + PREFIX + value[1:]
    return value


def _copy_build(build):
    """A shop model for play: ids renamed, the build's own Animator dropped (the play dog
    animates it); pets keep theirs, since they are other animals."""
    build = copy.deepcopy(build)

    def walk(o, root):
        if "id" in o:
            o["id"] = PREFIX + o["id"]
        if root:
            o["components"] = [c for c in o.get("components", []) if c["type"] != "Animator"]
        if not o.get("components", True):
            del o["components"]
        for child in o.get("children", []):
            walk(child, False)
    walk(build, True)
    return build


def _copy_catalogue(characters):
    out = []
    for ch in copy.deepcopy(characters):
        ch["Character"] = _ref(ch["Character"])
        if "Arrow" in ch:
            del ch["Arrow"]
        for cat in ch.get("Category", []):
            for key in SHOP_ONLY:
                cat.pop(key, None)
            for item in cat.get("Item", []):
                for key in SHOP_ONLY:
                    item.pop(key, None)
                if "Object" in item:
                    item["Object"] = _ref(item["Object"])
        out.append(ch)
    return out


def _find(o, ident):
    if o.get("id") == ident:
        return o
    for child in o.get("children", []):
        hit = _find(child, ident)
        if hit:
            return hit
    return None


def looks(prize_hats=None):
    """The "Looks" object: the shop's builds, hidden until the applier shows one.

    prize_hats: {n: colour} hats that quests give (item n of the quest's hat list); each build
    gets them on its head beside its shop hats, named "Hat<n>", hidden."""
    characters, builds = _shop()
    models = [_copy_build(b) for b in builds]
    if prize_hats:
        for ch, model in zip(_copy_catalogue(characters), models):
            cap = _find(model, ch["Category"][0]["Item"][0]["Object"][1:])
            head = next(o for o in model["children"] if o.get("name") == "Head")
            size = cap["children"][0]["scale"][0]  # the build's hat size
            for n, colour in sorted(prize_hats.items()):
                head["children"].append({
                    "id": f"{model['id']}prize{n}", "name": f"Hat{n}", "active": False, "position": cap["position"],
                    "children": [{"name": "Cone", "position": [0, size * 0.4, 0], "scale": [size, size, size],
                                  "components": [{"type": "MeshRenderer", "shape": "cone", "color": colour,
                                                  "castShadows": False}]}]})
    return {"name": "Looks", "children": models}


def wear(dog, prize_hats=None):
    """Dresses a world's play dog: its own MeshRenderer goes, the "Looks" child comes."""
    dog["components"] = [c for c in dog["components"] if c["type"] != "MeshRenderer"]
    dog.setdefault("children", []).append(looks(prize_hats))
    return dog


def applier():
    """The scene's applier, with the shop's catalogue pointing at the looks that `wear` made."""
    characters, _ = _shop()
    return {"name": "DogLooks", "components": [{"type": "Customizationapplyer", "Character": _copy_catalogue(characters)}]}


def quest_characters(dog="@dog", arrow="@arrow", prize_hats=None):
    """The quest manager's Character list: one entry per build, each played by the one dog.

    With prize hats the entry's category 0 lists the build's shop hats and then its prize hats
    at their indices, so showing a prize (Oncap) takes the shop hat off."""
    characters, builds = _shop()
    out = []
    for ch, build in zip(_copy_catalogue(characters), builds):
        entry = {"Character": dog, "Arrow": arrow}
        if prize_hats:
            hats = [{"Object": it["Object"]} if "Object" in it else {} for it in ch["Category"][0]["Item"]]
            top = max(prize_hats)
            assert min(prize_hats) >= len(hats), "a prize hat index is a shop hat's"
            hats += [{} for _ in range(len(hats), top + 1)]
            for n in prize_hats:
                hats[n] = {"Object": f"@{PREFIX}{build['id']}prize{n}"}
            entry["Category"] = [{"Item": hats}]
        out.append(entry)
    return out
