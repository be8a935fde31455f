"""The arena level: a floodlit concrete bowl with ramps, jumps, stacks to smash and a barrier loop."""
import math
import random

from common import (Terrain, concrete, dirt, grass, header_objects, inst, recolor, slab, sun, walls_around, write,
                    box_part)

M = "materials/track/"
P = "templates/props/"
rng = random.Random(5)

FLOOR_HALF = 60.0
BANK_IN = 56.0      # radius where the banking starts
BANK_ANGLE = 24.0
BANK_LEN = 9.0      # along the slope
TERRAIN_SINK = 2.0  # how far the terrain lies under the floor, m
SIDES = 24
BOARDS = [[0.9, 0.2, 0.15, 1], [0.15, 0.45, 0.95, 1], [0.95, 0.75, 0.1, 1], [0.2, 0.8, 0.35, 1],
          [0.9, 0.9, 0.9, 1], [0.7, 0.25, 0.85, 1]]
WALL_R = BANK_IN + BANK_LEN * math.cos(math.radians(BANK_ANGLE)) + 0.6


def floor():
    """The floor: tiles merged in one mesh (each keeps its texture scale), one collider."""
    parts = []
    n = 6
    s = 2 * FLOOR_HALF / n
    for i in range(n):
        for j in range(n):
            x = -FLOOR_HALF + s * (i + 0.5)
            z = -FLOOR_HALF + s * (j + 0.5)
            parts.append(box_part([s, 0.1, s], [x, 0, z]))
    return {"name": "Floor", "components": [
        {"type": "MeshFilter", "Generate": {"parts": parts}},
        {"type": "MeshRenderer", "Materials": [M + "arena_concrete.json"]},
        {"type": "BoxCollider", "size": [2 * FLOOR_HALF, 0.1, 2 * FLOOR_HALF]},
        {"type": "ObjectGroundEntity", "GroundConfig": concrete()}]}


def banking():
    """A ring of tilted concrete panels, the bowl's sides, driveable at speed: drawn as one
    mesh, with a collider (and its surface) per panel."""
    parts, panels = [], []
    a = math.radians(BANK_ANGLE)
    chord = 2 * (BANK_IN + BANK_LEN * math.cos(a)) * math.tan(math.pi / SIDES) + 0.4
    thick = 0.4
    ground = concrete()
    for k in range(SIDES):
        th = 360.0 * k / SIDES
        rad = math.radians(th)
        mid_r = BANK_IN + BANK_LEN * math.cos(a) / 2
        # The panel's centre sits half its thickness below the slope's surface.
        cy = BANK_LEN * math.sin(a) / 2 - thick / 2 * math.cos(a) + 0.05
        cr = mid_r + thick / 2 * math.sin(a)
        x, z = cr * math.sin(rad), cr * math.cos(rad)
        # Heading th turns +z outwards; tilting about x by -angle raises the outer edge.
        rot = [-BANK_ANGLE, th, 0]
        parts.append(box_part([chord, thick, BANK_LEN], [x, cy, z], rotation=rot))
        panels.append({"name": f"Bank_{k}", "position": [x, cy, z], "rotation": rot, "components": [
            {"type": "BoxCollider", "size": [chord, thick, BANK_LEN]},
            {"type": "ObjectGroundEntity", "GroundConfig": ground}]})
    return {"name": "Banking", "components": [
        {"type": "MeshFilter", "Generate": {"parts": parts}},
        {"type": "MeshRenderer", "Materials": [M + "arena_concrete.json"]}], "children": panels}


def outer_wall():
    parts, cols = [], []
    height = 3.2
    top = BANK_LEN * math.sin(math.radians(BANK_ANGLE))
    chord = 2 * WALL_R * math.tan(math.pi / SIDES) + 0.6
    for k in range(SIDES):
        th = 360.0 * k / SIDES
        rad = math.radians(th)
        x, z = WALL_R * math.sin(rad), WALL_R * math.cos(rad)
        cy = (top + height) / 2 - 0.2
        h = top + height + 0.2
        parts.append(box_part([chord, h, 0.8], [x, cy, z], rotation=[0, th, 0], color=[0.7, 0.7, 0.72, 1]))
        # A band of hazard stripes at the top of the wall, on the inside.
        ir = WALL_R - 0.42
        parts.append(box_part([chord - 0.1, 0.6, 0.04], [ir * math.sin(rad), top + height - 0.7, ir * math.cos(rad)],
                              rotation=[0, th, 0], submesh=1))
        # Lit advertising boards below the stripes.
        board = BOARDS[k % len(BOARDS)]
        parts.append(box_part([chord * 0.8, 1.1, 0.04], [ir * math.sin(rad), top + height - 1.9, ir * math.cos(rad)],
                              rotation=[0, th, 0], color=board, submesh=2))
        cols.append((x, cy, z, chord, h, th))
    wall = {"name": "OuterWall", "components": [
        {"type": "MeshFilter", "Generate": {"parts": parts}},
        {"type": "MeshRenderer", "Materials": [M + "arena_concrete.json", M + "hazard_glow.json",
                                                 M + "window_glow.json"]}]}
    # One collider object per panel: the boxes turn with the wall.
    wall["children"] = [{"name": f"WallPanel_{k}", "position": [x, cy, z], "rotation": [0, th, 0], "components": [
        {"type": "BoxCollider", "size": [chord, h, 0.8]}]} for k, (x, cy, z, chord, h, th) in enumerate(cols)]
    return wall


def ramp(name, pos, heading, length, width, height, material=None):
    """A wedge ramp as a tilted slab resting on the floor, rising along its forward axis."""
    ang = math.degrees(math.atan2(height, length))
    L = math.hypot(length, height)
    thick = 0.3
    rad = math.radians(heading)
    cy = height / 2 - thick / 2 * math.cos(math.radians(ang)) + 0.05
    x, z = pos[0], pos[2]
    return slab(name, [x, cy, z], [width, thick, L], material or "materials/track/ramp.json", concrete(),
                rotation=[-ang, heading, 0])


def ramps():
    out = []
    # Kicker ramps round the edge of the floor, aimed across the bowl.
    for k, th in enumerate((30, 120, 240, 300)):
        rad = math.radians(th)
        r = 36.0
        out.append(ramp(f"Kicker_{k}", [r * math.sin(rad), 0, r * math.cos(rad)], th + 180, 7.0, 5.0, 1.5))
    # The big jump, straight ahead of the start: a launch ramp, a 6 m gap and a landing ramp.
    out.append(ramp("JumpLaunch", [-14.0, 0, -15.0], 0, 10.0, 6.0, 2.6))
    out.append(slab("JumpLaunchTop", [-14.0, 1.3, -9.0], [6.0, 2.6, 2.0], M + "arena_concrete.json", concrete()))
    out.append(slab("JumpLanding", [-14.0, 1.3, -1.0], [6.0, 2.6, 2.0], M + "arena_concrete.json", concrete()))
    out.append(ramp("JumpLandingRamp", [-14.0, 0, 5.0], 180, 10.0, 6.0, 2.6))
    # A table-top to jump over.
    out.append(ramp("TableUp", [20.0, 0, -8.0], 90, 6.0, 6.0, 1.2))
    out.append(slab("TableTop", [26.5, 0.6, -8.0], [7.0, 1.2, 6.0], M + "arena_concrete.json", concrete()))
    out.append(ramp("TableDown", [33.0, 0, -8.0], -90, 6.0, 6.0, 1.2))
    return {"name": "Ramps", "children": out}


def stacks():
    out = []
    k = 0
    # Crate pyramids: 3 + 2 + 1.
    for (cx, cz, h) in ((6.0, 30.0, 20.0), (-24.0, 4.0, -40.0), (30.0, 30.0, 10.0)):
        rad = math.radians(h)
        ux, uz = math.cos(rad), -math.sin(rad)
        for row, count in enumerate((3, 2, 1)):
            for i in range(count):
                off = (i - (count - 1) / 2) * 1.02
                out.append(inst(P + "crate.json", f"Crate_{k}", [cx + ux * off, 0.55 + row * 1.0, cz + uz * off], h))
                k += 1
    # Drum clusters.
    mats = [M + "barrel_red.json", M + "barrel_blue.json", M + "barrel_yellow.json"]
    b = 0
    for (cx, cz) in ((-6.0, 34.0), (24.0, -28.0), (-38.0, 4.0), (40.0, 8.0)):
        for i in range(7):
            a = i * 2 * math.pi / 6
            rr = 0 if i == 6 else 0.62
            out.append(inst(P + "barrel.json", f"Barrel_{b}", [cx + rr * math.cos(a), 0.5, cz + rr * math.sin(a)],
                            overrides=recolor(mats[(b // 7 + i) % 3])))
            b += 1
    # Tyre stacks lining the jump's run-up.
    for i in range(6):
        out.append(inst(P + "tyre_stack.json", f"TyreStack_{i}", [-18.5 + 9.0 * (i % 2), 0.45, -44.0 + 3.0 * (i // 2)]))
    return {"name": "Stacks", "children": out}


def barrier_loop():
    """A loop of plastic barriers round the centre: a track to lap, or to plough through."""
    out = []
    rx, rz = 18.0, 11.0
    cx, cz = 14.0, 10.0
    # Spaced evenly along the curve (not by angle), a hand's width apart.
    samples = 2000
    pts = [(cx + rx * math.sin(2 * math.pi * i / samples), cz + rz * math.cos(2 * math.pi * i / samples))
           for i in range(samples + 1)]
    arc = [0.0]
    for i in range(1, len(pts)):
        arc.append(arc[-1] + math.hypot(pts[i][0] - pts[i - 1][0], pts[i][1] - pts[i - 1][1]))
    n = int(arc[-1] // 2.05)
    j = 0
    for i in range(n):
        s = arc[-1] * i / n
        while arc[j + 1] < s:
            j += 1
        x, z = pts[j]
        tx, tz = pts[j + 1][0] - pts[j][0], pts[j + 1][1] - pts[j][1]
        heading = math.degrees(math.atan2(tx, tz))
        out.append(inst(P + "barrier.json", f"Barrier_{i}", [x, 0.45, z], heading,
                        overrides=recolor("materials/track/barrier_white.json") if i % 2 else None))
    return {"name": "BarrierLoop", "children": out}


def markings():
    """Paint on the floor: a ring of dashes round the middle and a start box by the spawn."""
    parts = []
    y = 0.053
    for i in range(48):
        a = 2 * math.pi * i / 48
        parts.append(box_part([0.3, 0.006, 3.0], [46.0 * math.sin(a), y, 46.0 * math.cos(a)],
                              rotation=[0, math.degrees(a) + 90, 0]))
    for x in (-17.0, -11.0):
        parts.append(box_part([0.25, 0.006, 8.0], [x, y, -50.0]))
    for z in (-54.0, -46.0):
        parts.append(box_part([6.25, 0.006, 0.25], [-14.0, y, z]))
    return {"name": "FloorPaint", "components": [
        {"type": "MeshFilter", "Generate": {"parts": parts}},
        {"type": "MeshRenderer", "Materials": ["materials/track/road_line.json"]}]}


def floodlights():
    out = []
    for k in range(6):
        th = 360.0 * k / 6 + 30
        rad = math.radians(th)
        r = WALL_R + 1.6
        # The lamp bank faces +z of the mast: turn it towards the middle.
        out.append(inst(P + "floodlight.json", f"Floodlight_{k}", [r * math.sin(rad), 0, r * math.cos(rad)],
                        th + 180))
    return {"name": "Floodlights", "children": out}


def mover():
    """A heavy block sliding to and fro across the middle: time the dash past it."""
    return {"name": "Crusher", "position": [-30.0, 1.05, 30.0], "components": [
        {"type": "MeshFilter", "Generate": {"parts": [
            box_part([4.0, 2.0, 1.5], [0, 0, 0]),
            box_part([4.02, 0.5, 1.52], [0, 0.5, 0], submesh=1)]}},
        {"type": "MeshRenderer", "Materials": ["materials/concrete.json", M + "hazard_stripes.json"]},
        {"type": "BoxCollider", "size": [4.0, 2.0, 1.5]},
        {"type": "RigidBody", "mass": 8000, "isKinematic": True, "interpolation": 1},
        {"type": "MoveRB", "StartPosition": [-38.0, 1.05, 30.0], "EndPosition": [-22.0, 1.05, 30.0], "Speed": 4,
         "UseRBMovePosition": True}]}


def beacon():
    """A spinning warning light on the crusher's end stop."""
    return {"name": "Beacon", "position": [-40.5, 0, 30.0], "children": [
        slab("BeaconPost", [0, 1.0, 0], [0.3, 2.0, 0.3], "materials/metal_pole.json"),
        {"name": "BeaconHead", "position": [0, 2.2, 0], "components": [
            {"type": "MeshFilter", "Generate": {"parts": [
                {"generator": "cylinder", "radius": 0.25, "height": 0.4, "segments": 12},
                box_part([0.6, 0.15, 0.15], [0, 0, 0], color=[1, 0.5, 0.05, 1])]}},
            {"type": "MeshRenderer", "Materials": ["materials/lamps/indicator_on.json"]},
            {"type": "Rotate", "speed": 240, "ForwardY": True}]}]}


def build():
    objs = header_objects()
    objs.append({"name": "Environment", "components": [{"type": "Environment", "Preset": "night",
                                                        "AmbientIntensity": 0.5, "FogDensity": 0.006,
                                                        "SkyHorizon": [0.1, 0.11, 0.18, 1]}]})
    objs.append(sun([40, -120, 0], 0.15, [0.55, 0.65, 1.0, 1]))
    objs.append({"name": "Respawn", "tag": "Respawn", "position": [-14.0, 0.1, -50.0], "rotation": [0, 0, 0]})
    # Flat at y = 0 round the bowl; under the floor it sinks out of reach of everything lying
    # or driving there (at y = 0, 5 cm under the floor's top, every part and prop on the floor
    # kept the terrain's triangles in its collision tests). Fine enough cells that the sunk
    # ones all lie under the floor, so the dip is never seen.
    res = 33
    cell = 400 / (res - 1)
    hidden = lambda x, z: abs(x) + cell <= FLOOR_HALF and abs(z) + cell <= FLOOR_HALF
    t = Terrain([-200, -TERRAIN_SINK, -200], [400, 10, 400], res, 32, [
        {"ColorA": [0.26, 0.36, 0.18, 1], "ColorB": [0.2, 0.28, 0.13, 1], "Tiling": 40, "NoiseScale": 8},
        {"ColorA": [0.42, 0.35, 0.26, 1], "ColorB": [0.33, 0.27, 0.2, 1], "Tiling": 40, "NoiseScale": 6}])
    t.set_heights(lambda x, z: 0.0 if hidden(x, z) else TERRAIN_SINK)
    # A dusty car park round the bowl, grass further out.
    t.paint(lambda x, z: [0.0, 1.0] if math.hypot(x, z) < 95 else [1.0, 0.0])
    objs.append(t.object([grass(), dirt()], grass()))
    objs += walls_around(196.0)
    objs.append(floor())
    objs.append(banking())
    objs.append(outer_wall())
    objs.append(markings())
    objs.append(ramps())
    objs.append(stacks())
    objs.append(barrier_loop())
    objs.append(floodlights())
    objs.append(mover())
    objs.append(beacon())
    # The arena holds a demolition derby when the run asks for one: opponents on a ring just
    # inside the banking, kept on the floor, drawn from the road cars in turn.
    objs.append({"name": "Derby", "components": [{
        "type": "DerbyMatch", "ArenaCentre": [0, 0.05, 0], "SafeRadius": 47.0, "GridRadius": 51.0,
        "OpponentVehicles": ["templates/vehicles/sedan.json", "templates/vehicles/sport.json",
                             "templates/vehicles/drift_coupe.json", "templates/vehicles/truck.json"]}]})
    # After dark the player drives with the headlamps on.
    objs.append({"name": "HeadlampsAfterDark", "components": [{"type": "HeadlampsAfterDark"}]})
    return {"name": "arena", "objects": objs}


if __name__ == "__main__":
    print(write("scenes/arena.json", build()))
