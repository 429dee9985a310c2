#!/usr/bin/env python3
# Writes assets/scenes/SampleScene.json, the forest level, from the layout below: edit this file
# and run it (python3 tools/level/make_samplescene.py [OUT]), never the scene by hand, except for
# the art block: objects whose names start with "Art/" in the current scene file are kept as they
# are, in order, at the end of the objects list. assets/scenes/SampleScene.md says why the level
# is laid out so.
import copy, json, os, sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'assets', 'scenes', 'SampleScene.json')
STAND = 1.35  # a standing creature's root above the ground (a flag's origin)

objects = []
pickers = []   # (id, x, y)
ids = {'target': 0, 'vine': 0, 'stone': 0, 'picker': 0}


def r(v):
    return round(v, 3)


def add(o):
    objects.append(o)
    return o


def ground(name, pts, look='ground'):
    pts = [[r(x), r(y)] for x, y in pts]
    return prefab("prefabs/Level/Ground.json", name, (0, 0), [ov("PolygonCollider2D", {"points": pts})])


def ledge(name, pts):
    """A ledge standing free in the air: moss and roots hang under it."""
    pts = [[r(x), r(y)] for x, y in pts]
    return prefab("prefabs/Level/FloatingLedge.json", name, (0, 0), [ov("PolygonCollider2D", {"points": pts})])


def box(name, prefab_path, x0, y0, x1, y1):
    return prefab(prefab_path, name, ((x0 + x1) / 2, (y0 + y1) / 2),
                  [ov("BoxCollider2D", {"size": [r(x1 - x0), r(y1 - y0)]})])


def rect(name, x0, y0, x1, y1, look='ground', tag=None):
    if look == 'wet':
        return box(name, "prefabs/Level/WetWall.json", x0, y0, x1, y1)
    return ground(name, [(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


def prefab(path, name, pos, overrides=None, rot=None, scale=None, child=False):
    o = {"prefab": path, "name": name, "position": [r(pos[0]), r(pos[1]), 0]}
    if rot is not None:
        o["rotation"] = rot
    if scale is not None:
        o["scale"] = scale
    if overrides:
        o["overrides"] = overrides
    return o if child else add(o)


def ov(type_, fields, path="."):
    return {"path": path, "type": type_, "fields": fields}


SPRITES = {"Foot": "quibo_foot", "Glue": "item_glue", "Stick": "item_stick", "Hammer": "item_hammer",
           "Gun": "item_gun_0", "Wing": "item_wing", "Antenna": "quibo_antenna", "Apple": "item_apple",
           "Shell": "item_shell", "Torch": "item_torch"}


def picker(name, item, x, y, sprite=None, local=None):
    pid = ids['picker']
    ids['picker'] += 1
    pickers.append((pid, x, y))
    o = prefab("prefabs/ItemPicker.json", name, local or (x, y), child=local is not None, overrides=[
        ov("ItemPicker", {"id": pid, "itemType": item, "showBoxOffset": PICKER_PROMPT}),
        ov("SpriteRenderer", {"sprite": sprite or SPRITES[item]}, "Item")])
    return o


def flag(name, fid, x, gy):
    return prefab("prefabs/Flag.json", name, (x, gy + STAND), [ov("SaveFlag", {"id": fid})])


# Where the HUD's buttons slide to over a board or a picker: above the creature's reach while it
# walks past (its head, its lifted feet), so that a press meant for a foot never lands on them.
BOARD_PROMPT = [0, 3.3]
PICKER_PROMPT = [0, 3.1]


def hint(name, page, x, gy):
    return prefab("prefabs/HintBoard.json", name, (x, gy), [ov("HintBoard", {"page": page, "showBulbOffset": BOARD_PROMPT})])


def stone(name, x, y, sy=0.97):
    sid = ids['stone']
    ids['stone'] += 1
    o = prefab("prefabs/World/Stone.json", name, (x, y), [ov("Stone", {"id": sid})])
    o["scale"] = [1, sy]
    return o


def target(name, x, y, health, on_death, wire):
    tid = ids['target']
    ids['target'] += 1
    return prefab("prefabs/World/Target.json", name, (x, y), [
        ov("Target", {"id": tid, "maxHealth": health, "onDeath": on_death}),
        ov("LineRenderer", {"positions": [[p[0], p[1], 0] for p in wire]}, "Wire"),
        ov("EdgeCollider2D", {"points": wire}, "Wire")])


def gate(name, x, gy, check_type, doors=None):
    fields = {"checkType": check_type}
    if doors:
        fields["bindingDoors"] = doors
    return prefab("prefabs/World/Checker.json", name, (x, gy), [ov("QuiboChecker", fields)])


# A tangle of vines as the Workshop's vine room draws it: strands and leaves around its colliders.
VINE = next(o for o in json.load(open(os.path.join(ROOT, 'assets', 'scenes', 'Workshop.json')))['objects']
            if o.get('name') == 'Vines0')


def vines(name, x, gy, others, on_end, look):
    vid = ids['vine']
    ids['vine'] += 1
    o = copy.deepcopy(VINE)
    o["name"] = name
    # The template's strands stand 4.5 high with their middle at the origin.
    o["position"] = [r(x), r(gy + 2.25), 0]
    vg = [c for c in o["components"] if c["type"] == "VineGroup"][0]
    vg["id"] = vid
    vg["burnPath"] = [[r(x), r(gy + 0.05)], [r(x + 0.25), r(gy + 1.1)], [r(x - 0.25), r(gy + 2.4)],
                      [r(x + 0.2), r(gy + 3.5)], [r(x), r(gy + 4.45)]]
    vg["burnLookTarget"] = look
    vg["groups"] = others
    vg["onBurnEnd"] = on_end
    return add(o)


def water(name, x0, x1, top, bottom, outline=None):
    cx, cy = (x0 + x1) / 2, (top + bottom) / 2
    hw, hh = (x1 - x0) / 2, (top - bottom) / 2
    pts = [(p[0] - cx, p[1] - cy) for p in outline] if outline else [(-hw, -hh), (hw, -hh), (hw, hh), (-hw, hh)]
    return add({"name": name, "layer": "Water", "position": [r(cx), r(cy), 0], "components": [
        {"type": "ShapeRenderer", "points": [[r(x), r(y)] for x, y in pts],
         "fillColor": "#ffffff", "edgeWidth": 0, "fillSprite": "world_water_tile", "sortingLayer": "Foreground"},
        {"type": "BoxCollider2D", "isTrigger": True, "size": [r(2 * hw), r(2 * hh)]},
        {"type": "LineRenderer", "useWorldSpace": True, "startWidth": 0.06, "endWidth": 0.06,
         "startColor": "#e4f4f4ff", "endColor": "#e4f4f4ff", "sortingLayer": "Foreground", "sortingOrder": 1},
        {"type": "SimpleWaterSurface", "startPoint": [r(x0), r(top)], "endPoint": [r(x1), r(top)]}]})


def empty(name, x, y):
    return add({"name": name, "position": [r(x), r(y), 0]})


# ------------------------------------------------------------------------------------------
# Ground heights
TOP = 0.0      # the canopy floor and the scanning gate
DEEP = -9.0    # the shaft's bottom and the root tunnel
G4 = -5.5      # mossy steps
G5 = -3.9      # ember hollow and the stone wall
G7 = -8.0      # the gallery, the lake's shores, the legs gate and the sky climb's foot
SKY = 4.0      # the thinker's plateau
BED = -14.0    # bedrock
CEIL = 18.0    # top of the world

# Camera first: the main camera's follow keeps to the level's bounds.
add({"name": "Main Camera", "tag": "MainCamera", "position": [6, 2, -10], "components": [
    {"type": "Camera", "orthographicSize": 5, "backgroundColor": "#e8efd2"},
    {"type": "CameraFollow", "target": "Quibo", "useClamp": True, "clampRect": [-2, -13, 266, 30]}]})
# The sky, far trees, trees and fronds, and the light warming from the gallery to the thinker.
prefab("prefabs/Level/Backdrop.json", "Backdrop", (0, 0), [ov("WarmLight", {"fromX": 110, "toX": 250})])

# ---- 0 Canopy drop (x 0-20) and 1 the scanning gate (x 20-34) ----
SHAFT_L, SHAFT_R = 26.3, 29.9
rect("WallLeft", -2, BED, 0, CEIL)
rect("CanopyGround", 0, BED, SHAFT_L, TOP)
# Right of the shaft: the tunnel's roof, the cliff that ends the canopy floor past the gate.
ground("GateGround", [(SHAFT_R, G4), (SHAFT_R, TOP), (35, TOP), (35, CEIL), (43.6, CEIL), (43.6, G4)])
# The creature drops in onto the first flag, so the game is saved as soon as it has landed.
empty("FirstLook", 11, 2.5)
flag("Flag0", 0, 8, TOP)
hint("HintWalk", 0, 12.5, TOP)
# The trapdoor: a door laid flat over the shaft, sliding under the gate's floor when it opens.
prefab("prefabs/World/Door.json", "Trapdoor", (SHAFT_L, TOP - 0.25), rot=-90,
       scale=[1, r((SHAFT_R - SHAFT_L) / 4.5)])
gate("ScanGate", SHAFT_R + 0.25, TOP, 2, ["Trapdoor"])

# ---- 2 The break (the shaft's bottom, x 26-32) ----
prefab("prefabs/FirstBrokenVolume.json", "FirstBrokenVolume", ((SHAFT_L + SHAFT_R) / 2, -5), [
    ov("BoxCollider2D", {"size": [r(SHAFT_R - SHAFT_L - 0.1), 1.5]}),
    ov("FirstBrokenVolume", {"brokenRocks": ["BreakRock0", "BreakRock1", "BreakRock2"],
                             "footPicker": "BreakFootPicker", "bagImage": "BagHUD/Canvas/BagButton"})])
prefab("prefabs/InputActiveVolume.json", "InputActiveVolume", ((SHAFT_L + SHAFT_R) / 2, DEEP + 0.8), [
    ov("BoxCollider2D", {"size": [r(SHAFT_R - SHAFT_L - 0.1), 1.6]})])
for i, (bx, by) in enumerate([(SHAFT_R + 0.6, DEEP + 0.5), (SHAFT_R + 1.5, DEEP + 0.5), (SHAFT_R + 1.05, DEEP + 1.35)]):
    add({"name": "BreakRock%d" % i, "layer": "Obstacle", "position": [r(bx), r(by), 0], "components": [
        {"type": "SpriteRenderer", "sprite": "world_rock"},
        {"type": "CircleCollider2D", "radius": 0.45, "offset": [0, 0.05]},
        {"type": "Rigidbody2D", "mass": 2, "angularDrag": 1, "simulated": False}]})
picker("BreakFootPicker", "Foot", (SHAFT_L + SHAFT_R) / 2, DEEP)

# ---- 3 Root tunnel (x 30-48): the bag's first use, a low glue step, the climb out ----
CH_L, CH_R = 44.0, 48.0   # the chimney out of the tunnel
rect("TunnelFloor", SHAFT_L, BED, CH_R, DEEP)
flag("Flag1", 1, 34.5, DEEP)
hint("HintBagGlue", 1, 37, DEEP)
picker("GluePicker0", "Glue", 38.5, DEEP)
picker("GluePicker1", "Glue", 39.8, DEEP)
box("GlueStep", "prefabs/Level/GlueWall.json", 41.5, DEEP, 42.6, DEEP + 1.0)   # a low wall to try the glue on
# The chimney: its left face is wet rock that no glue holds, its right face the mossy climb.
# It hangs from the roof to a little above a standing creature, so it is met on the way in.
rect("SlipperyWall", CH_L - 0.4, DEEP + 2.2, CH_L, -0.5, look='wet', tag='Slippy')
# ---- 4 Mossy steps (x 48-70) ----
# The climb out ends in a rounded lip that a head pushed up against it rolls over.
mossy = [(CH_R, BED), (CH_R, G4 - 0.9), (CH_R + 0.35, G4 - 0.25), (CH_R + 0.9, G4)]
for k, sx in enumerate([55.5, 57.5, 59.5, 61.5]):   # mossy steps, each a knee high
    mossy += [(sx, G4 + 0.4 * k), (sx, G4 + 0.4 * (k + 1))]
mossy += [(70, G5), (70, BED)]
ground("MossyGround", mossy)
# the climb itself is bark with sap: glue holds on it
box("GlueWall", "prefabs/Level/GlueWall.json", CH_R - 0.2, DEEP, CH_R + 0.3, G4 - 0.9)
rect("MossyRoof", CH_L - 0.4, -0.5, 70, CEIL)
prefab("prefabs/MapBoard.json", "MapBoard", (50, G4), [ov("HintBoard", {"showBulbOffset": BOARD_PROMPT})])
picker("FootPicker1", "Foot", 52, G4)
picker("FootPicker2", "Foot", 54, G4)
prefab("prefabs/Level/Thorns.json", "Spikes", (64.0, G5), [ov("BoxCollider2D", {"size": [2.0, 0.35], "offset": [0, 0.175]})])
picker("Chest", "Body", 66.2, G5, sprite="quibo_chest")   # a Body picker named "Chest" grows the chest

# ---- 5 Ember hollow (x 70-94): the torch, one vine, the pool, the campfire, a pair of vines, the bridge ----
# The pool lies between the lone vines and the fire: a torch that goes out in it is lit again
# at the campfire before the set of vines.
POOL_L, POOL_R = 80.8, 82.2
PIT_L, PIT_R = 91.2, 94.0
PIT_FLOOR = G5 - 1.6
ground("EmberGround", [(70, BED), (70, G5), (POOL_L, G5), (POOL_L + 0.4, G5 - 0.6), (POOL_R - 0.4, G5 - 0.6),
                       (POOL_R, G5), (90.0, G5), (PIT_L, PIT_FLOOR), (PIT_R, PIT_FLOOR), (PIT_R, BED)])
rect("PitWall", PIT_R, PIT_FLOOR - 0.5, PIT_R + 0.4, G5, look='wet', tag='Slippy')
flag("Flag2", 2, 72.5, G5)
hint("HintTorch", 2, 75, G5)
# The bag offers no stick (only a torch that goes out becomes one), so the hollow's picker holds a
# lit torch.
picker("TorchPicker", "Torch", 76.5, G5)
empty("VineLook0", 78.5, G5 + 2)
vines("Vines0", 78.5, G5, [], [], "VineLook0")
water("Pool", POOL_L + 0.05, POOL_R - 0.05, G5 - 0.02, G5 - 0.6,
      outline=[(POOL_L, G5 - 0.02), (POOL_R, G5 - 0.02), (POOL_R - 0.4, G5 - 0.6), (POOL_L + 0.4, G5 - 0.6)])
prefab("prefabs/World/Campfire.json", "Campfire", (84.4, G5))
empty("VineLook1", 87.7, G5 + 2)
vines("Vines1", 86.7, G5, ["Vines2"], [{"target": "RockGroup", "type": "AnimationEventHelper", "op": "Play"}], "VineLook1")
vines("Vines2", 88.7, G5, ["Vines1"], [{"target": "RockGroup", "type": "AnimationEventHelper", "op": "Play"}], "VineLook1")
# The rock group hangs in the roof over the pit and drops into it as a bridge.
GROUP_DOWN = [(PIT_L + 0.5, PIT_FLOOR + 0.75), (PIT_L + 1.4, PIT_FLOOR + 0.75), (PIT_L + 2.3, PIT_FLOOR + 0.75)]
GROUP_UP_Y = G5 + 3.6
add({"name": "RockGroup", "position": [0, 0, 0], "components": [
    {"type": "AnimationPlayer", "clips": ["anim/Level/RockGroupDrop.json"], "defaultClip": "RockGroupDrop", "playAutomatically": False},
    {"type": "AnimationEventHelper", "triggerEvent": [
        {"target": "SpecialEventRecorder", "type": "SpecialEventRecorder", "op": "SetRockGroupDropped"}]}],
    "children": [
        # flat slabs stood on end, so they fill the pit's depth without a stretched picture
        {"name": "Rock%d" % k, "layer": "Ground", "position": [r(x), r(GROUP_UP_Y), 0], "rotation": 90, "components": [
            {"type": "SpriteRenderer", "sprite": "world_rock_slab", "sortingLayer": "Midground", "sortingOrder": 3},
            {"type": "BoxCollider2D", "size": [1.5, 0.88], "sharedMaterial": "materials/Ground.json"},
            {"type": "Rigidbody2D", "bodyType": "Kinematic", "mass": 3}]}
        for k, (x, _) in enumerate(GROUP_DOWN)]})

# ---- 6 Stone wall (x 94-112): the hammer, a column of stones; the drop to the gallery ----
UP_END = 110.5          # the stone wall's floor ends at the drop to the gallery
GAL_ROOF_X = 112.5      # the gallery's roof starts lower here
ground("StoneFloor", [(PIT_R + 0.4, G5), (UP_END, G5), (UP_END, G5 - 0.7), (102, G5 - 0.7), (102, BED), (PIT_R + 0.4, BED)])
rect("HollowRoof", 70, 0.6, GAL_ROOF_X, CEIL)
# The drop's far side is wet: glue feet reaching across the drop would climb it instead of letting
# the creature fall into the gallery.
rect("DropWall", GAL_ROOF_X - 0.4, G7 + 4.5, GAL_ROOF_X, 0.6, look='wet')
picker("HammerPicker", "Hammer", 97, G5)
hint("HintHammer", 4, 98.5, G5)
# Three tall stones one behind the other, each from the floor to the roof: a hammer foot reaches
# a stone only low down, so none stands on another out of its reach.
# They are wet: glue slides off them, so a creature walked up to one stays on its feet below it
# instead of climbing its face.
for k in range(3):
    stone("Stone%d" % k, 104.5 + 1.5 * k, G5, sy=2.9)["tag"] = "Slippy"

# ---- 7 Gallery (x 102-152): under the stone wall a stone hides a shell and the gun; the gun's puzzles ----
GAL_END = 152.0
rect("GalleryFloor", 102, BED, GAL_END, G7)
# The gallery's low roof ends over the rock step, so that a creature climbing from the rock onto
# the lake's ledge has the lake's high roof over its head, not the gallery's corner.
GAL_ROOF_END = 151.0
rect("GalleryRoof", GAL_ROOF_X, G7 + 4.5, GAL_ROOF_END, CEIL)
stone("Stone3", 107.5, G7, sy=2.15)
# The gun waits at the back of the nook, the shell in front of it: the doors on from here shut
# behind the creature, so the way to the gun that opens them passes over the shell, and a shell
# left here would be out of reach for good.
picker("ShellPicker0", "Shell", 105.4, G7)
picker("GunPicker", "Gun", 103.2, G7)
# The gallery's flag stands in the nook too, past the stone: the gallery is saved only once the
# stone is broken, so a creature that came down the drop without its hammer (left on the stone
# wall's floor) is brought back by Continue to the ember hollow's flag, before the hammer's picker.
flag("Flag3", 3, 106.4, G7)
hint("HintGun", 3, 118.5, G7)
# A lone target first: one hit drops the tail off its branch.
TAIL_UP = (125.5, G7 + 3.1)
add({"name": "TailBranch", "layer": "Ground", "components": [
    {"type": "ShapeRenderer", "smooth": False, "points": [[124.4, G7 + 2.95], [126.6, G7 + 2.95], [126.6, G7 + 3.1], [124.4, G7 + 3.1]],
     "fillColor": "#6e4a2e", "edgeColor": "#3b2a1e", "edgeWidth": 0.05, "sortingLayer": "Midground"}]})
add({"name": "TailHolder", "position": [TAIL_UP[0], TAIL_UP[1], 0], "components": [
    {"type": "AnimationPlayer", "clips": ["anim/Level/TailDrop.json"], "defaultClip": "TailDrop", "playAutomatically": False},
    {"type": "AnimationEventHelper", "triggerEvent": [
        {"target": "SpecialEventRecorder", "type": "SpecialEventRecorder", "op": "SetTailDropped"}]}],
    "children": [picker("TailPicker", "Body", TAIL_UP[0], TAIL_UP[1], sprite="quibo_tail", local=(0, 0))]})
target("Target0", 123, G7 + 2.6, 1, [{"target": "TailHolder", "type": "AnimationEventHelper", "op": "Play"}],
       [[0, 0.4], [0, 1.5], [2.5, 1.5], [2.5, 0.55]])
# The gate that wants the tail stands between the tail and the doors, which shut behind the
# creature: one without the tail is held here, where the target that drops it still hangs.
gate("BodyGate", 130.5, G7, 0)
rect("BodyGateLintel", 129.8, G7 + 2.2, 131.2, G7 + 4.51)
# The shot switches hang from roots under the roof, buds turned down at a target's height, where
# a gun held up on a raised foot points: one growing from the floor sat under every shot, which
# ended on the ground beside it.
SWITCH_Y = G7 + 3.4


def hanging_root(name, x):
    add({"name": name, "layer": "Ground", "components": [
        {"type": "ShapeRenderer", "smooth": False, "points": [[r(x - 0.06), SWITCH_Y - 0.05], [r(x + 0.06), SWITCH_Y - 0.05], [r(x + 0.09), G7 + 4.55], [r(x - 0.09), G7 + 4.55]],
         "fillColor": "#6e4a2e", "edgeColor": "#3b2a1e", "edgeWidth": 0.04, "sortingLayer": "Midground"}]})


hanging_root("ShotSwitchRoot", 134)
prefab("prefabs/World/ShotSwitch.json", "ShotSwitch", (134, SWITCH_Y), [
    ov("ForestButton", {"bindingDoor": "Door1", "electricBackSpeed": 0.35}),
    ov("LineRenderer", {"positions": [[134, SWITCH_Y - 0.7, 0], [134, SWITCH_Y - 0.15, 0], [137, SWITCH_Y - 0.15, 0], [137, SWITCH_Y - 0.8, 0]]}, "Wire")],
    rot=180)
prefab("prefabs/World/Door.json", "Door1", (137.5, G7))
prefab("prefabs/World/PressureSwitch.json", "PressureSwitch", (140.5, G7), [
    ov("ForestButton", {"bindingDoor": "Door2", "electricBackSpeed": 1.2}),
    ov("LineRenderer", {"positions": [[140.5, G7 + 0.25, 0], [140.5, G7 + 4.2, 0], [143.3, G7 + 4.2, 0], [143.3, G7 + 3.9, 0]]}, "Wire")])
prefab("prefabs/World/Door.json", "Door2", (144, G7))
# A door has one switch: a second one resting with its spark at the start tells the door to close
# every frame, so it shut again as soon as the first had opened it.

# Past the doors the wired target drops the single rock off its shelf as a step up the ledge.
ROCK1_UP = (151.45, G7 + 4.0)
ROCK1_DOWN = (151.45, G7 + 0.63)
add({"name": "Rock1", "layer": "Ground", "position": [ROCK1_UP[0], ROCK1_UP[1], 0], "scale": [1.1, 1.7], "components": [
    {"type": "SpriteRenderer", "sprite": "world_rock", "sortingLayer": "Midground", "sortingOrder": 3},
    {"type": "BoxCollider2D", "size": [1.0, 0.74], "sharedMaterial": "materials/Ground.json"},
    {"type": "Rigidbody2D", "bodyType": "Kinematic"},
    {"type": "AnimationPlayer", "clips": ["anim/Level/Rock1Drop.json"], "defaultClip": "Rock1Drop", "playAutomatically": False},
    {"type": "AnimationEventHelper", "triggerEvent": [
        {"target": "SpecialEventRecorder", "type": "SpecialEventRecorder", "op": "SetRock1Dropped"}]}]})
# A target's door would stand shut again after a reload (the broken target is gone, doors keep no
# state), so the wired target drops a rock, which the recorder puts back where it fell.
target("Target1", 148.8, G7 + 2.6, 3, [{"target": "Rock1", "type": "AnimationEventHelper", "op": "Play"}],
       [[0, 0.4], [0, 1.2], [2.1, 1.2], [2.1, 0.8]])

# ---- 8 Wing lake (x 152-190) ----
LEDGE = G7 + 2.5        # the launching ledge over the lake
LAKE_L, LAKE_R = 157.5, 176.0
LAKE_FLOOR = G7 - 3.2   # deep enough to walk along under the floating ledge
LAKE_TOP = G7 - 0.3
HOLLOWS = [193.5, 199.5]
# The ledge's face over the rock step is wet: glue feet climbed the bare face without the rock
# and hung under its edge, the body pressed to the face, where no stride lifts it over.
FACE = 0.4
rect("LedgeFace", GAL_END, G7 - 0.5, GAL_END + FACE, LEDGE, look='wet')
lake = [(GAL_END, BED), (GAL_END, G7 - 0.5), (GAL_END + FACE, G7 - 0.5), (GAL_END + FACE, LEDGE), (LAKE_L, LEDGE), (LAKE_L, LAKE_TOP),
        (LAKE_L + 2.2, LAKE_FLOOR), (LAKE_R - 6.0, LAKE_FLOOR), (LAKE_R, G7)]
for cx in HOLLOWS:   # the legs gate's two hollows, each with a foot waiting at its bottom
    lake += [(cx - 1.8, G7), (cx - 0.6, G7 - 0.8), (cx + 0.6, G7 - 0.8), (cx + 1.8, G7)]
lake += [(236, G7), (236, BED)]
ground("LakeGround", lake)
rect("LakeRoof", GAL_ROOF_END, G7 + 7, 212, CEIL)
picker("WingPicker0", "Wing", 153.5, LEDGE)
picker("WingPicker1", "Wing", 155.3, LEDGE)
RIGHT_AT_TOP = LAKE_R - 6.0 + 6.0 * (LAKE_TOP - LAKE_FLOOR) / (G7 - LAKE_FLOOR)
water("Lake", LAKE_L + 0.05, RIGHT_AT_TOP, LAKE_TOP, LAKE_FLOOR,
      outline=[(LAKE_L, LAKE_TOP), (LAKE_L + 2.2, LAKE_FLOOR), (LAKE_R - 6.0, LAKE_FLOOR), (RIGHT_AT_TOP, LAKE_TOP)])
prefab("prefabs/Level/FloatingLedge.json", "FloatingLedge", (166.8, LAKE_TOP + 0.15))
# The shell lies on the lake's bottom under the floating ledge: a glide off the launching ledge
# comes down in the water long before the ledge, and glue feet hang on at its edge.
picker("ShellPicker1", "Shell", 166.8, LAKE_FLOOR)
flag("Flag4", 4, 180, G7)
gate("LakeGate", 185, G7, 3)
rect("LakeGateLintel", 184.3, G7 + 2.2, 185.7, G7 + 7.01)
picker("AntennaPicker0", "Antenna", 188, G7)

# ---- 9 Legs gate (x 190-212): the last legs wait in two hollows ----
picker("FootPicker3", "Foot", HOLLOWS[0], G7 - 0.8)
picker("FootPicker4", "Foot", HOLLOWS[1], G7 - 0.8)
gate("LegsGate", 207, G7, 1)
rect("LegsGateLintel", 206.3, G7 + 2.2, 207.7, G7 + 7.01)

# ---- 10 Sky climb (x 212-236): ledges to fly between, the second wings, the gate of the start ----
flag("Flag5", 5, 216, G7)
hint("HintFly", 5, 219.5, G7)
ledge("LedgeA", [(222, G7 + 2.6), (226.5, G7 + 2.6), (226.5, G7 + 2.1), (222, G7 + 2.1)])
ledge("LedgeB", [(216.5, G7 + 5.2), (220.5, G7 + 5.2), (220.5, G7 + 4.7), (216.5, G7 + 4.7)])
ledge("LedgeC", [(223, G7 + 7.8), (227.5, G7 + 7.8), (227.5, G7 + 7.3), (223, G7 + 7.3)])
ledge("LedgeD", [(229.5, G7 + 10.4), (236.2, G7 + 10.4), (236.2, G7 + 9.9), (229.5, G7 + 9.9)])
picker("WingPicker2", "Wing", 223.5, G7 + 2.6)
picker("WingPicker3", "Wing", 218, G7 + 5.2)
picker("AntennaPicker1", "Antenna", 225.8, G7 + 7.8)
ledge("ShellLedge", [(216, G7 + 11.8), (218.5, G7 + 11.8), (218.5, G7 + 11.3), (216, G7 + 11.3)])
picker("ShellPicker2", "Shell", 217.2, G7 + 11.8)

# ---- 11 The thinker (x 236-262) ----
ground("Plateau", [(236, SKY), (262, SKY), (262, BED), (236, BED)])
rect("WallRight", 262, BED, 264, CEIL)
gate("SkyGate", 239.5, SKY, 2)
rect("SkyGateLintel", 238.8, SKY + 2.2, 240.2, CEIL)
flag("Flag6", 6, 233, G7 + 10.4)
flag("Flag7", 7, 244, SKY)
picker("ApplePicker", "Apple", 248, SKY)
prefab("prefabs/World/OfferingPlace.json", "OfferingPlace", (255, SKY), [
    ov("ThinkVolume", {"hud": ["BagHUD", "MapHUD", "HintsHUD", "ExitHUD"]})])

# The level's music plays from the break to the sky gate; the opening and the thinker are quiet.
# One area, so that walking from one part of it into another never fades the track out: the
# underground below the canopy floor, and the sky climb up to the thinker's gate.
add({"name": "MusicArea", "layer": "Trigger", "components": [
    {"type": "PolygonCollider2D", "isTrigger": True, "points": [
        [SHAFT_L, BED], [239.0, BED], [239.0, CEIL], [212.0, CEIL], [212.0, -1.0], [SHAFT_L, -1.0]]},
    {"type": "MusicArea"}]})

# ---- the creature, the services and the HUD ----
START = (8, 8)
add({"prefab": "prefabs/Quibo.json", "name": "Quibo", "position": [START[0], START[1], 0]})
pickers.sort()
n = len(pickers)
add({"name": "SaveManager", "components": [{"type": "SaveManager", "defaultSaveData": {
    "playerPositionX": START[0], "playerPositionY": START[1],
    "bodyStates": [True, True, True], "legStates": [True] * 6, "itemTypes": ["None"] * 9,
    "wingState": 0, "shellCount": 0, "isNewlyQuibo": True,
    "targetStates": [False] * ids['target'], "vineGroupStates": [False] * ids['vine'],
    "stoneStates": [False] * ids['stone'], "itemPickerStates": [False] * n,
    "itemPickerPositionsX": [r(p[1]) for p in pickers], "itemPickerPositionsY": [r(p[2]) for p in pickers],
    "flagID": -1, "mapMask": {"fill": False, "count": 4096}, "markMask": {"fill": False, "count": 65536},
    "unlockedHints": []}}]})
add({"name": "SpecialEventRecorder", "components": [{"type": "SpecialEventRecorder",
    "firstTarget": "FirstLook",
    "rock1": "Rock1", "rock1Pos": [ROCK1_DOWN[0], ROCK1_DOWN[1]], "rock1Angle": 0,
    "rockGroupRocks": ["RockGroup/Rock%d" % k for k in range(3)],
    "rockGroupPos": [[r(x), r(y)] for x, y in GROUP_DOWN], "rockGroupAngle": [90, 90, 90],
    "tail": "TailHolder", "tailPos": [TAIL_UP[0], G7], "tailAngle": 0}]})
add({"prefab": "prefabs/SoundPlayer.json"})
add({"prefab": "prefabs/MusicPlayer.json", "overrides": [
    ov("LoopMusicPlayer", {"playDefault": False, "intros": ["music/level/intro"], "loops": ["music/level/loop"]})]})
add({"name": "PlayerInput", "components": [{"type": "PlayerInput", "isActive": False}]})
add({"prefab": "prefabs/DragControl.json", "name": "DragControl"})
add({"prefab": "prefabs/Bag.json", "name": "BagHUD", "overrides": [
    ov("Bag", {"quibo": "Quibo", "hints": "HintsHUD", "map": "MapHUD"})]})
# The level is a long strip of the map's square: the panel shows the band of the square it lies
# in, as wide as the screen allows. The pictures show that part of their textures (the pen takes
# its pixel from the part shown), and the creature's icon is placed from the square's corner,
# below the band.
MAP_BAND = (448, 160)  # map units: bottom and height (fog rows 28 to 37); the ground spans 467 to 589
band_uv = {"uvOffset": [0, MAP_BAND[0] / 1024], "uvSize": [1, MAP_BAND[1] / 1024]}
corner = [0, r(-MAP_BAND[0] / MAP_BAND[1])]
add({"prefab": "prefabs/MapHUD.json", "name": "MapHUD", "overrides": [
    ov("Map", {"quibo": "Quibo", "bag": "BagHUD", "hints": "HintsHUD", "offset": [12, 520], "scale": 3.8}),
    ov("PanelLayout", {"landscapeSize": [1200, 400], "landscapeMargin": [60, 170],
                       "landscapePositions": [[0, 55], [0, 55], [-90, -115], [90, -115]],
                       "portraitSize": [1200, 480], "portraitPositions": [[0, 70], [0, 70], [-90, -130], [90, -130]]}),
    ov("RectTransform", {"sizeDelta": [1064, MAP_BAND[1] + 40]}, "Canvas/Panel/Well"),
    dict(ov("RectTransform", {"sizeDelta": [1024, MAP_BAND[1]]}, "Canvas/Panel/Area"), scale=[1, 1, 1]),
    ov("RawImage", dict({"texture": "art/maps/SampleScene.png", "color": [1, 1, 1, 1]}, **band_uv), "Canvas/Panel/Area/Picture"),
    ov("RawImage", band_uv, "Canvas/Panel/Area/Fog"),
    ov("RawImage", band_uv, "Canvas/Panel/Area/Marks"),
    ov("RectTransform", {"anchorMin": corner, "anchorMax": corner, "sizeDelta": [44, 44]}, "Canvas/Panel/Area/Quibo")]})
add({"prefab": "prefabs/HintsHUD.json", "name": "HintsHUD", "overrides": [
    ov("Hints", {"quibo": "Quibo", "bag": "BagHUD", "map": "MapHUD", "hintVideoClips": [
        "video/hint_walk.ogv", "video/hint_bag_glue.ogv", "video/hint_torch.ogv", "video/hint_gun.ogv",
        "video/hint_hammer.ogv", "video/hint_fly.ogv"]}),
    ov("VideoPlayer", {"clip": "video/hint_walk.ogv"})]})
add({"prefab": "prefabs/ExitHUD.json", "name": "ExitHUD"})
add({"prefab": "prefabs/SceneTransfer.json"})

# keep the art block appended by the level's artist
try:
    old = json.load(open(OUT))
    art = [o for o in old.get("objects", []) if o.get("name", "").startswith("Art/")]
except (OSError, ValueError):
    art = []
names = [o.get("name") for o in objects if o.get("name")]
dups = {x for x in names if names.count(x) > 1}
assert not dups, dups
scene = {"objects": objects + art}
with open(OUT, "w") as f:
    json.dump(scene, f, indent=1)
    f.write("\n")
print("objects", len(objects), "pickers", n, ids)
