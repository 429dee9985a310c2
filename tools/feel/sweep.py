#!/usr/bin/env python3
"""Scores edited copies of the creature's templates with quibo-feel, several at once.

    tools/feel/sweep.py [--trials N] [--task walk|climb|all] VARIANT...

A VARIANT is a comma-separated list of edits, each NAME=VALUE with NAME one of the knobs below;
"base" is the templates as they are. Every variant is written to its own asset root (only the
edited files), put first on the asset path with QUIBO_ASSET_DIR, and scored by the same trials.

    tools/feel/sweep.py base bodyAngularDrag=20 hipTorque=1,kneeTorque=6
"""
import argparse
import concurrent.futures
import copy
import json
import os
import random
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSETS = os.path.join(ROOT, "assets")
# QUIBO_FEEL names another build's quibo-feel (a tree whose code matches this one).
FEEL = os.environ.get("QUIBO_FEEL") or os.path.join(ROOT, "build", "quibo-feel")
ROBUSTNESS = os.path.join(ROOT, "build", "tests", "tests_game_creature")
LEGS = ("prefabs/LeftLeg.json", "prefabs/RightLeg.json")


def component(obj, kind):
    return next(c for c in obj["components"] if c["type"] == kind)


def child(obj, name):
    return next(c for c in obj["children"] if c["name"] == name)


def legs(files, fn):
    for leg in LEGS:
        fn(files[leg])


def knobs():
    """NAME -> function(files, value): each edits the loaded templates in place."""
    k = {}
    k["bodyMass"] = lambda f, v: component(f["prefabs/Quibo.json"], "Rigidbody2D").__setitem__("mass", v)
    k["bodyAngularDrag"] = lambda f, v: component(f["prefabs/Quibo.json"], "Rigidbody2D").__setitem__("angularDrag", v)
    k["bodyLinearDrag"] = lambda f, v: component(f["prefabs/Quibo.json"], "Rigidbody2D").__setitem__("linearDrag", v)
    for seg, name in (("Upper", "upper"), ("Lower", "lower")):
        k[name + "Mass"] = (lambda seg: lambda f, v: legs(f, lambda l: component(child(l, seg), "Rigidbody2D").__setitem__("mass", v)))(seg)
        k[name + "AngularDrag"] = (lambda seg: lambda f, v: legs(f, lambda l: component(child(l, seg), "Rigidbody2D").__setitem__("angularDrag", v)))(seg)
        k[name + "LinearDrag"] = (lambda seg: lambda f, v: legs(f, lambda l: component(child(l, seg), "Rigidbody2D").__setitem__("linearDrag", v)))(seg)
    k["hipTorque"] = lambda f, v: legs(f, lambda l: component(child(l, "Upper"), "HingeJoint2D")["motor"].__setitem__("maxMotorTorque", v))
    k["kneeTorque"] = lambda f, v: legs(f, lambda l: component(child(l, "Lower"), "HingeJoint2D")["motor"].__setitem__("maxMotorTorque", v))

    def hip_limit(f, v):
        legs(f, lambda l: component(child(l, "Upper"), "HingeJoint2D").__setitem__("limits", {"min": -v, "max": v}))
    k["hipLimit"] = hip_limit

    def knee_limit(f, v):
        component(child(f["prefabs/LeftLeg.json"], "Lower"), "HingeJoint2D")["limits"]["max"] = v
        component(child(f["prefabs/RightLeg.json"], "Lower"), "HingeJoint2D")["limits"]["min"] = -v
    k["kneeLimit"] = knee_limit

    def hip_spread(f, v):
        # Scales the x of every attachment point (1 = as drawn).
        for p in child(f["prefabs/Quibo.json"], "LegPoints")["children"]:
            p["position"][0] *= v
    k["hipSpread"] = hip_spread

    def hip_drop(f, v):
        for p in child(f["prefabs/Quibo.json"], "LegPoints")["children"]:
            p["position"][1] -= v
    k["hipDrop"] = hip_drop

    def hip_scale(f, v):
        # Moves every attachment point toward the body's centre (0) or away from it (above 1).
        for p in child(f["prefabs/Quibo.json"], "LegPoints")["children"]:
            p["position"][0] *= v
            p["position"][1] *= v
    k["hipScale"] = hip_scale

    def splay(f, v):
        for p in child(f["prefabs/Quibo.json"], "LegPoints")["children"]:
            p["rotation"] = p["rotation"] * v
    k["splay"] = splay

    def body_center(f, v):
        rb = component(f["prefabs/Quibo.json"], "Rigidbody2D")
        rb["useAutoCenterOfMass"] = False
        rb["centerOfMass"] = [0, v]
    k["bodyCenterY"] = body_center

    def foot_width(f, v):
        # A flat sole across the bottom of the shin, v units wide (the shin's own end is round).
        def add(l):
            lower = child(l, "Lower")
            lower["components"].insert(2, {"type": "CapsuleCollider2D", "size": [v, 0.16],
                                           "offset": [0, -0.62], "direction": "Horizontal"})
        legs(f, add)
    k["footWidth"] = foot_width

    def spring(seg, key, mirror=False):
        # A pull of each hip or knee toward a rest angle (the joint's spring); the right leg's
        # angles are the left's mirrored.
        def edit(f, v):
            for leg in LEGS:
                joint = component(child(f[leg], seg), "HingeJoint2D")
                joint["useSpring"] = True
                sp = joint.setdefault("spring", {"targetAngle": 0, "stiffness": 4, "damping": 0.1, "maxTorque": 3})
                sp[key] = -v if (mirror and leg.endswith("RightLeg.json")) else v
        return edit
    k["hipSpring"] = spring("Upper", "maxTorque")
    k["kneeSpring"] = spring("Lower", "maxTorque")
    k["hipStiffness"] = spring("Upper", "stiffness")
    k["kneeStiffness"] = spring("Lower", "stiffness")
    def seg_center(seg):
        def edit(f, v):
            def one(l):
                rb = component(child(l, seg), "Rigidbody2D")
                rb["useAutoCenterOfMass"] = False
                rb["centerOfMass"] = [0, v]
            legs(f, one)
        return edit
    k["upperCenterY"] = seg_center("Upper")
    k["lowerCenterY"] = seg_center("Lower")
    k["hipDamping"] = spring("Upper", "damping")
    k["kneeDamping"] = spring("Lower", "damping")
    k["hipTarget"] = spring("Upper", "targetAngle", True)
    k["kneeTarget"] = spring("Lower", "targetAngle", True)

    def sole(i):
        # The flat sole across the bottom of the shin (0 = its width, 1 = its height).
        def edit(f, v):
            def one(l):
                for c in child(l, "Lower")["components"]:
                    if c["type"] == "CapsuleCollider2D" and c.get("direction") == "Horizontal":
                        c["size"][i] = v
            legs(f, one)
        return edit
    k["soleWidth"] = sole(0)
    k["soleHeight"] = sole(1)

    def hip_side(outward):
        # One side of the hip's range: outward is away from the body's middle (the left leg's
        # negative angles), inward toward and past it.
        def edit(f, v):
            for leg in LEGS:
                lim = component(child(f[leg], "Upper"), "HingeJoint2D")["limits"]
                left = leg.endswith("LeftLeg.json")
                if outward == left:
                    lim["min"] = -v
                else:
                    lim["max"] = v
        return edit
    k["hipOut"] = hip_side(True)
    k["hipIn"] = hip_side(False)

    def knee_over(f, v):
        # How far a knee may straighten past straight (the stop on the side it does not bend).
        component(child(f["prefabs/LeftLeg.json"], "Lower"), "HingeJoint2D")["limits"]["min"] = -v
        component(child(f["prefabs/RightLeg.json"], "Lower"), "HingeJoint2D")["limits"]["max"] = v
    k["kneeOver"] = knee_over

    def attach_angle(names):
        # The attachment angle of a pair of legs (left negative, right positive).
        def edit(f, v):
            for p in child(f["prefabs/Quibo.json"], "LegPoints")["children"]:
                if p["name"][1] in names:
                    p["rotation"] = -v if p["name"][0] == "L" else v
        return edit
    k["splay1"] = attach_angle("1")
    k["splay2"] = attach_angle("2")
    k["splay3"] = attach_angle("3")

    k["legMaxSpeed"] = lambda f, v: component(f["prefabs/DragControl.json"], "LegController").__setitem__("legMaxSpeed", v)
    k["legFollowSpeed"] = lambda f, v: component(f["prefabs/DragControl.json"], "LegController").__setitem__("legFollowSpeed", v)
    k["footFriction"] = lambda f, v: f["materials/QuiboLeg.json"].__setitem__("friction", v)
    k["bodyFriction"] = lambda f, v: f["materials/QuiboBody.json"].__setitem__("friction", v)
    return k


FILES = ("prefabs/Quibo.json", "prefabs/DragControl.json", "materials/QuiboLeg.json", "materials/QuiboBody.json") + LEGS


def write(variant, root):
    """Writes the files a variant edits under `root` (only those it changes)."""
    files = {name: json.load(open(os.path.join(ASSETS, name))) for name in FILES}
    original = copy.deepcopy(files)
    table = knobs()
    if variant != "base":
        for edit in variant.split(","):
            name, value = edit.split("=")
            table[name](files, float(value))
    for name, data in files.items():
        if data != original[name]:
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            json.dump(data, open(os.path.join(root, name), "w"), indent=1)


def run(variant, args):
    root = tempfile.mkdtemp(prefix="quibo-sweep-")
    write(variant, root)
    env = dict(os.environ, QUIBO_ASSET_DIR=root)
    out = subprocess.run([FEEL, args.task, "--trials", str(args.trials), "--seed", str(args.seed)],
                         env=env, capture_output=True, text=True)
    text = out.stdout.strip() or out.stderr.strip()
    if args.robust:
        # Two minutes of random drags with other seeds: how often a joint gapes past 0.05.
        gaps = []
        for seed in range(1, args.robust + 1):
            r = subprocess.run([ROBUSTNESS, "--gtest_filter=*TwoMinutes*"], capture_output=True, text=True,
                               env=dict(env, QUIBO_ROBUSTNESS_SEEDS=f"{seed}-{seed}"))
            m = re.search(r"actual: ([0-9.]+) vs 0.05", r.stdout) or re.search(r"worst joint gap ([0-9.]+)", r.stdout)
            gaps.append(float(m.group(1)) if m else 1.0)
        text += f"\nrobust ({len(gaps)} seeds): over 0.05 in {sum(g >= 0.05 for g in gaps)}, worst {max(gaps):.3f}"
    subprocess.run(["rm", "-rf", root])
    return variant, text


RANGES = {
    "hipScale": (0, 1), "bodyMass": (0.3, 1.5), "bodyAngularDrag": (2, 30),
    "upperMass": (0.05, 0.3), "lowerMass": (0.1, 0.6),
    "upperLinearDrag": (0.2, 1.4), "lowerLinearDrag": (0.2, 1.4),
    "upperAngularDrag": (1, 10), "lowerAngularDrag": (1, 10),
    "hipTorque": (0.5, 8), "kneeTorque": (0.5, 8), "hipLimit": (40, 130), "kneeLimit": (30, 120),
    "hipSpring": (0, 8), "kneeSpring": (0, 8), "hipStiffness": (0.5, 20), "kneeStiffness": (0.5, 20),
    "hipDamping": (0, 0.5), "kneeDamping": (0, 0.5),
    "hipTarget": (-30, 30), "kneeTarget": (-5, 40),
    "splay": (0, 2), "hipDrop": (0, 0.45), "upperCenterY": (-0.5, 0), "lowerCenterY": (-0.7, 0), "bodyCenterY": (-0.48, 0), "legMaxSpeed": (8, 26), "legFollowSpeed": (10, 40), "footFriction": (0.3, 1.5),
    "soleWidth": (0.2, 0.6), "soleHeight": (0.1, 0.3), "hipOut": (40, 110), "hipIn": (40, 110), "kneeOver": (0, 20),
    "splay1": (0, 35), "splay2": (5, 40), "splay3": (10, 50),
}


def score(out):
    """One number for a run: walking distance counted only while the head is up and upright,
    plus climbs that hold."""
    def mean(task, name):
        m = re.search(task + r" \(.*?" + name + r" mean (-?[0-9.]+)", out)
        return float(m.group(1)) if m else 0.0
    walk = mean("walk", "distance") * (1 - mean("walk", "down")) * (1 - mean("walk", "leaning"))
    robust = re.search(r"over 0.05 in ([0-9]+)", out)
    seeds = re.search(r"robust \(([0-9]+) seeds\)", out)
    penalty = 4 * int(robust.group(1)) / int(seeds.group(1)) if robust else 0
    return walk + 3 * mean("climb", "holds") + (1 - mean("climb", "hangLean") / 180) + 3 * mean("standup", "stands") - penalty


def goal_score(out):
    """How far a run is from the creature's goals (0 when every goal is met; more negative is
    further): each missed goal counts by how much it is missed, scaled to its range."""
    def mean(task, name):
        m = re.search(task + r" \(.*?" + name + r" mean (-?[0-9.]+)", out)
        return float(m.group(1)) if m else 0.0
    miss = (max(0, mean("walk", "down") - 0.10) * 4 + max(0, mean("walk", "falls") - 0.05) * 4 +
            max(0, 0.95 - mean("walk", "stands")) * 2 + max(0, 0.95 - mean("climb", "holds")) * 2 +
            max(0, 0.90 - mean("standup", "stands")) * 2 + max(0, mean("climb", "hangLean") - 60) / 60)
    return -miss


def measures(out):
    """Every "task (N trials): name mean X" of a run, as {"task.name": X}."""
    found = {}
    for line in out.splitlines():
        m = re.match(r"(\w+) \([0-9]+ trials\):(.*)", line)
        if m:
            for name, value in re.findall(r"(\w+) mean (-?[0-9.]+)", m.group(2)):
                found[m.group(1) + "." + name] = float(value)
    return found


# What a set must keep for the level to be walked, as (measure, least value): today's walk
# stride and a six-legged walk that still walks and ends upright about as often as today.
KEEP = {"walk.stride": 0.62, "walk6.stride": 0.5, "walk6.stands": 0.5}


def search_score(out):
    """The distance from the goals, with a steep cost for losing what the level needs."""
    m = measures(out)
    lost = sum(max(0, least - m.get(name, 0)) * 10 for name, least in KEEP.items())
    return goal_score(out) - lost


def log_row(path, variant, out, sc):
    if path:
        with open(path, "a") as f:
            f.write(json.dumps({"variant": variant, "score": round(sc, 4), **measures(out)}) + "\n")


def parse(variant):
    return dict(e.split("=") for e in variant.split(",")) if variant and variant != "base" else {}


def unparse(edits):
    return ",".join(f"{k}={v}" for k, v in edits.items()) or "base"


def coordinate(args, rank, pool):
    """From --fix, moves one knob of --only at a time up and down by --step of its range, and
    keeps a move whenever it scores better; halves the step when a round keeps nothing."""
    best = parse(args.fix)
    names = args.only.split(",") if args.only else list(RANGES)
    _, out = run(unparse(best), args)
    best_score = rank(out)
    log_row(args.log, unparse(best), out, best_score)
    print(f"start {unparse(best)} score {best_score:.3f}", flush=True)
    step = args.step
    for _ in range(args.rounds):
        tries = []
        for name in names:
            lo, hi = RANGES[name]
            here = float(best.get(name, (lo + hi) / 2))
            for sign in (-1, 1):
                v = min(hi, max(lo, here + sign * step * (hi - lo)))
                if abs(v - here) > 1e-9:
                    tries.append(unparse({**best, name: f"{v:.3g}"}))
        improved = False
        for variant, out in pool.map(lambda v: run(v, args), tries):
            sc = rank(out)
            log_row(args.log, variant, out, sc)
            if sc > best_score + args.margin:
                best_score, best, improved = sc, parse(variant), True
                print(f"better {variant} score {sc:.3f}", flush=True)
        if not improved:
            step /= 2
            if step < args.step / 8:
                break
    print(f"best {unparse(best)} score {best_score:.3f}", flush=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--trials", type=int, default=24)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--task", default="all")
    p.add_argument("--robust", type=int, default=0, help="also run the robustness test with this many seeds")
    p.add_argument("--write", metavar="DIR", help="only write the one variant's files under DIR (for QUIBO_ASSET_DIR)")
    p.add_argument("--random", type=int, default=0, help="also score this many random variants")
    p.add_argument("--rng", type=int, default=1)
    p.add_argument("--goals", action="store_true", help="rank by the distance from the goals")
    p.add_argument("--jobs", type=int, default=4, help="variants scored at once")
    p.add_argument("--fix", default="", help="edits every random variant starts from (NAME=VALUE,...)")
    p.add_argument("--only", default="", help="the knobs a random variant draws (comma-separated; default all)")
    p.add_argument("--range", action="append", default=[], metavar="NAME=LO:HI", help="narrows a knob's random range")
    p.add_argument("--log", help="append one JSON line per scored variant (its edits, score and every mean)")
    p.add_argument("--search", action="store_true", help="rank by the goals and by what the level needs kept")
    p.add_argument("--coord", action="store_true", help="coordinate search from --fix over --only")
    p.add_argument("--step", type=float, default=0.15, help="coordinate step, a share of each knob's range")
    p.add_argument("--rounds", type=int, default=6)
    p.add_argument("--margin", type=float, default=0.0, help="least gain a coordinate move must bring")
    p.add_argument("variants", nargs="*")
    args = p.parse_args()
    if args.write:
        write(args.variants[0], args.write)
        return 0
    for r in args.range:
        name, span = r.split("=")
        lo, hi = span.split(":")
        RANGES[name] = (float(lo), float(hi))
    rank = search_score if args.search else goal_score if args.goals else score
    if args.coord:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            coordinate(args, rank, pool)
        return 0
    rng = random.Random(args.rng)
    variants = list(args.variants)
    for _ in range(args.random):
        only = args.only.split(",") if args.only else list(RANGES)
        drawn = [f"{k}={rng.uniform(*RANGES[k]):.3g}" for k in only]
        variants.append(",".join(([args.fix] if args.fix else []) + drawn))
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for variant, out in pool.map(lambda v: run(v, args), variants):
            sc = rank(out)
            log_row(args.log, variant, out, sc)
            results.append((sc, variant, out))
            if not args.random:
                print(f"== {variant} (score {sc:.2f})\n{out}", flush=True)
    if args.random:
        for sc, variant, out in sorted(results, reverse=True)[:10]:
            print(f"== {variant} (score {sc:.2f})\n{out}", flush=True)


if __name__ == "__main__":
    sys.exit(main())
