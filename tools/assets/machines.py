"""Clip names, lengths and events from the animation state machines in content/animation."""
import json
import os
import re

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def load_machine(name):
    path = os.path.join(ROOT, "content", "animation", name + ".json")
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"^\s*//.*$", "", f.read(), flags=re.M)
    return json.loads(text)


def states(name):
    """{state name: (length, events or None)} over every layer of a machine; a state that gives
    no length has the engine's default of 1 s (the crowd machines take their clips' lengths)."""
    out = {}
    for layer in load_machine(name)["layers"]:
        for s in layer["states"]:
            out[s["name"]] = (float(s.get("length", 1.0)), s.get("events"))
    return out


def clip_table(machines, extra=None):
    """Lengths and events for a model used with `machines`; the first machine that names a
    state sets its length; `extra` adds states no machine has (name -> length)."""
    lengths, events = {}, {}
    for m in machines:
        for n, (length, ev) in states(m).items():
            if n not in lengths:
                lengths[n] = length
                if ev is not None:
                    events[n] = ev
    for n, length in (extra or {}).items():
        lengths.setdefault(n, length)
    return lengths, events


DOG_EXTRA = {"trot": 0.7, "gallop": 0.5, "lie": 2.0, "bite": 0.8, "hit": 0.6, "fall": 1.0}
CROWD = ["crowd_idle", "crowd_walk", "crowd_run", "crowd_eat"]


def dog_table(kid=False):
    if kid:
        return clip_table(["dog", "care_kid"] + CROWD)
    return clip_table(["dog"] + CROWD, DOG_EXTRA)


def herd_table(hostile):
    extra = {"eat": 1.0}
    if hostile:
        extra["hit"] = 0.6
    return clip_table(["herd_animal"] + CROWD, extra)


def bird_table():
    return clip_table(CROWD, {"fly": 0.6, "death": 1.2})


def snake_table():
    return clip_table(["snake"])
