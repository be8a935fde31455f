"""The farm level: rolling fields with a dirt track, a farmyard with a barn and silo, a country road."""
import math
import random

from common import (Terrain, asphalt, concrete, dirt, grass, header_objects, inst, recolor, slab, sun, tiles,
                    walls_around, write, box_part, tree_group)

M = "materials/track/"
P = "templates/props/"
rng = random.Random(6)

YARD = (-40.0, 20.0)          # centre of the farmyard
YARD_HALF = (38.0, 32.0)
ROAD_Z = -150.0
ROAD_HALF = 4.0
TRACK_HALF = 4.5


def smoothstep(e0, e1, x):
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def hills(x, z):
    return (7.0 + 3.2 * math.sin(x / 37.0 + 0.5) * math.cos(z / 29.0) + 2.2 * math.sin((x + z) / 53.0)
            + 1.1 * math.cos(x / 17.0 - z / 23.0) + 1.5 * math.sin(z / 61.0 - 1.0))


def track_points(n=160):
    pts = []
    for i in range(n):
        th = 2 * math.pi * i / n
        rr = 118 + 22 * math.sin(2 * th + 0.6) + 12 * math.cos(3 * th)
        pts.append((15.0 + 1.1 * rr * math.sin(th), -5.0 + 0.85 * rr * math.cos(th)))
    return pts


TRACK = track_points()
# A lane from the yard down to the road, and a spur from the yard out to the track.
LANES = [[(YARD[0], YARD[1] - YARD_HALF[1]), (YARD[0] + 4, -60.0), (YARD[0] - 2, -110.0), (YARD[0], ROAD_Z + ROAD_HALF)],
         [(YARD[0] + YARD_HALF[0], YARD[1] + 4), (40.0, 30.0), (95.0, 38.0)]]


def seg_dist(px, pz, a, b):
    ax, az = a
    bx, bz = b
    dx, dz = bx - ax, bz - az
    L2 = dx * dx + dz * dz
    t = 0.0 if L2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (pz - az) * dz) / L2))
    cx, cz = ax + t * dx, az + t * dz
    return math.hypot(px - cx, pz - cz), (cx, cz)


def nearest(px, pz, pts, closed):
    best = (1e9, None)
    n = len(pts)
    for i in range(n if closed else n - 1):
        d = seg_dist(px, pz, pts[i], pts[(i + 1) % n])
        if d[0] < best[0]:
            best = d
    return best


def track_height(cx, cz):
    # The track follows the hills, smoothed along its length.
    s = 0.0
    for dx, dz in ((0, 0), (8, 0), (-8, 0), (0, 8), (0, -8)):
        s += hills(cx + dx, cz + dz)
    return s / 5.0


YARD_H = hills(*YARD)
ROAD_H = 3.0


def height(x, z):
    h = hills(x, z)
    # The valley's rim: the land rises towards the edges, so the horizon is a line of hills.
    edge = 200.0 - max(abs(x), abs(z))
    h += 10.0 * (1.0 - smoothstep(0.0, 45.0, edge))
    # Dirt track and lanes: level across their width.
    for pts, closed in ((TRACK, True),) + tuple((l, False) for l in LANES):
        d, c = nearest(x, z, pts, closed)
        if d < 16:
            w = 1.0 - smoothstep(TRACK_HALF + 1.0, TRACK_HALF + 9.0, d)
            h = h + (track_height(*c) - h) * w
    # The yard is flat.
    dx = max(0.0, abs(x - YARD[0]) - YARD_HALF[0])
    dz = max(0.0, abs(z - YARD[1]) - YARD_HALF[1])
    w = 1.0 - smoothstep(0.0, 18.0, math.hypot(dx, dz))
    h = h + (YARD_H - h) * w
    # The road runs on a low embankment.
    w = 1.0 - smoothstep(ROAD_HALF + 1.5, ROAD_HALF + 14.0, abs(z - ROAD_Z))
    h = h + (ROAD_H - 0.06 - h) * w
    return h


def paint(x, z):
    """Layer weights: 0 grass, 1 dirt, 2 ploughed field."""
    d = nearest(x, z, TRACK, True)[0]
    for l in LANES:
        d = min(d, nearest(x, z, l, False)[0])
    dirt_w = 1.0 - smoothstep(TRACK_HALF - 0.5, TRACK_HALF + 1.5, d)
    dx = max(0.0, abs(x - YARD[0]) - YARD_HALF[0] + 4)
    dz = max(0.0, abs(z - YARD[1]) - YARD_HALF[1] + 4)
    if dx == 0 and dz == 0:
        dirt_w = max(dirt_w, 0.85)
    # Ploughed fields inside the loop, away from the yard.
    field = 0.0
    for (fx0, fx1, fz0, fz1) in ((25.0, 95.0, -70.0, -15.0), (-20.0, 40.0, 60.0, 95.0)):
        if fx0 < x < fx1 and fz0 < z < fz1:
            field = 1.0
    if field and dirt_w < 0.5:
        return [0.0, 0.0, 1.0]
    return [1.0 - dirt_w, dirt_w, 0.0]


def road(t):
    ground = asphalt()
    out = tiles("Road", [0, 0, ROAD_Z], "x", 380.0, 2 * ROAD_HALF, "materials/asphalt.json", ground, y=ROAD_H)
    parts = []
    x = -188.0
    while x < 188.0:
        parts.append(box_part([3.0, 0.006, 0.14], [x, ROAD_H + 0.053, ROAD_Z]))
        x += 9.0
    for s in (-1, 1):
        parts.append(box_part([380.0, 0.006, 0.12], [0, ROAD_H + 0.053, ROAD_Z + s * (ROAD_HALF - 0.3)]))
    lines = {"name": "RoadLines", "components": [
        {"type": "MeshFilter", "Generate": {"parts": parts}},
        {"type": "MeshRenderer", "Materials": ["materials/track/road_line.json"]}]}
    return {"name": "CountryRoad", "children": out + [lines]}


def gable(w, L, rise, offset, color, submesh=0):
    """A pitched roof: a triangular prism along z with eaves overhang."""
    half = w / 2 + 0.4
    p = {"generator": "extrude", "profile": [[-half, 0.0], [0.0, rise], [half, 0.0]], "length": L + 0.8,
         "offset": offset, "color": color}
    if submesh:
        p["submesh"] = submesh
    return p


def farmstead(t):
    yh = YARD_H
    parts, cols = [], []
    # Barn.
    bx, bz = YARD[0] - 18.0, YARD[1] + 14.0
    parts.append(box_part([14.0, 7.0, 22.0], [bx, yh + 3.5, bz], color=[0.62, 0.15, 0.1, 1]))
    parts.append(gable(14.0, 22.0, 5.0, [bx, yh + 7.0, bz], [0.32, 0.33, 0.35, 1], submesh=1))
    parts.append(box_part([5.0, 5.0, 0.1], [bx, yh + 2.5, bz - 11.05], color=[0.45, 0.32, 0.22, 1]))
    parts.append(box_part([0.3, 5.4, 0.14], [bx, yh + 2.7, bz - 11.1], color=[0.9, 0.9, 0.88, 1]))
    cols.append({"type": "BoxCollider", "center": [bx, yh + 3.5, bz], "size": [14.0, 7.0, 22.0]})
    # Silo beside it.
    sx, sz = bx + 11.0, bz + 6.0
    parts.append({"generator": "cylinder", "radius": 3.2, "height": 14.0, "segments": 20,
                  "offset": [sx, yh + 7.0, sz], "color": [0.78, 0.78, 0.76, 1], "submesh": 1})
    parts.append({"generator": "sphere", "radius": 3.2, "segments": 20, "rings": 10,
                  "offset": [sx, yh + 14.0, sz], "color": [0.6, 0.62, 0.64, 1], "submesh": 1})
    cols.append({"type": "CapsuleCollider", "center": [sx, yh + 8.6, sz], "radius": 3.2, "height": 17.2})
    # Farmhouse.
    hx, hz = YARD[0] + 20.0, YARD[1] + 20.0
    parts.append(box_part([9.0, 5.5, 11.0], [hx, yh + 2.75, hz], color=[0.93, 0.9, 0.82, 1]))
    parts.append(gable(9.0, 11.0, 3.2, [hx, yh + 5.5, hz], [0.42, 0.2, 0.16, 1], submesh=1))
    for wy in (1.6, 4.0):
        for wz in (-3.0, 0.0, 3.0):
            parts.append(box_part([0.06, 1.1, 1.0], [hx - 4.53, yh + wy, hz + wz], color=[0.2, 0.25, 0.3, 1]))
    parts.append(box_part([0.06, 2.1, 1.1], [hx - 4.53, yh + 1.05, hz + 4.6], color=[0.35, 0.22, 0.14, 1]))
    cols.append({"type": "BoxCollider", "center": [hx, yh + 2.75, hz], "size": [9.0, 5.5, 11.0]})
    # Machine shed: open front, posts and a roof.
    mx, mz = YARD[0] + 14.0, YARD[1] - 18.0
    for px in (-7.0, 0.0, 7.0):
        for pz in (-4.0, 4.0):
            parts.append(box_part([0.3, 4.5, 0.3], [mx + px, yh + 2.25, mz + pz], color=[0.5, 0.4, 0.3, 1]))
            cols.append({"type": "BoxCollider", "center": [mx + px, yh + 2.25, mz + pz], "size": [0.3, 4.5, 0.3]})
    parts.append(box_part([15.0, 0.2, 9.6], [mx, yh + 4.6, mz], color=[0.55, 0.56, 0.58, 1], submesh=1))
    parts.append(box_part([15.0, 4.5, 0.2], [mx, yh + 2.25, mz + 4.7], color=[0.5, 0.38, 0.27, 1]))
    cols.append({"type": "BoxCollider", "center": [mx, yh + 2.25, mz + 4.7], "size": [15.0, 4.5, 0.2]})
    obj = {"name": "Farmstead", "components": [
        {"type": "MeshFilter", "Generate": {"parts": parts}},
        {"type": "MeshRenderer", "Materials": [M + "building_wall.json", M + "roof_metal.json"]}] + cols}
    pad = slab("YardPad", [bx + 2.0, yh - 0.03, bz - 19.0], [20.0, 0.1, 14.0], "materials/concrete.json", concrete())
    return [obj, pad]


def windmill():
    x, z = YARD[0] - 26.0, YARD[1] - 39.0
    yh = HEIGHT_AT(x, z)
    tower = {"name": "WindmillTower", "position": [x, yh, z], "components": [
        {"type": "MeshFilter", "Generate": {"parts": [
            box_part([0.25, 10.0, 0.25], [-0.9, 5.0, -0.9], rotation=[5, 0, -5]),
            box_part([0.25, 10.0, 0.25], [0.9, 5.0, -0.9], rotation=[5, 0, 5]),
            box_part([0.25, 10.0, 0.25], [-0.9, 5.0, 0.9], rotation=[-5, 0, -5]),
            box_part([0.25, 10.0, 0.25], [0.9, 5.0, 0.9], rotation=[-5, 0, 5]),
            box_part([1.2, 0.8, 1.6], [0, 10.2, 0]),
            box_part([0.1, 1.2, 2.2], [0, 10.4, 1.6])]}},
        {"type": "MeshRenderer", "Materials": ["materials/metal_pole.json"]},
        {"type": "BoxCollider", "center": [0, 5.0, 0], "size": [2.2, 10.0, 2.2]}],
        "children": [{"name": "Rotor", "position": [0, 10.2, -1.0], "components": [
            {"type": "MeshFilter", "Generate": {"parts": [
                {"generator": "cylinder", "radius": 0.3, "height": 0.4, "axis": "z", "segments": 10}] + [
                box_part([0.5, 2.6, 0.05], [1.5 * math.sin(math.radians(a)), 1.5 * math.cos(math.radians(a)), 0],
                         rotation=[0, 0, -a]) for a in range(0, 360, 30)]}},
            {"type": "MeshRenderer", "Materials": ["materials/metal_pole.json"]},
            {"type": "Rotate", "speed": 60, "ForwardZ": True}]}]}
    return tower


def fence_on_ground(t, name, x, z, heading):
    """A fence section whose posts both stand on the ground: pitched to follow the slope."""
    rad = math.radians(heading)
    fx, fz = math.sin(rad) * 1.45, math.cos(rad) * 1.45
    h_back = t.height(x - fx, z - fz)
    h_front = t.height(x + fx, z + fz)
    pitch = math.degrees(math.atan2(h_front - h_back, 2.9))
    y = (h_back + h_front) / 2 + 0.03
    return inst(P + "fence.json", name, [x, y, z], rot=[-pitch, heading, 0])


def slope_at(t, x, z, d=1.0):
    gx = (t.height(x + d, z) - t.height(x - d, z)) / (2 * d)
    gz = (t.height(x, z + d) - t.height(x, z - d)) / (2 * d)
    return math.degrees(math.atan(math.hypot(gx, gz)))


def fences(t):
    """A paddock of loose fence sections beside the yard, and field fences along the lane."""
    out = []
    k = 0
    x0, x1 = YARD[0] - 38.0, YARD[0] - 14.0
    z0, z1 = YARD[1] - 50.0, YARD[1] - 28.0
    for side in range(4):
        if side == 0:
            a, b, fixed, along_x = x0, x1, z0, True
        elif side == 1:
            a, b, fixed, along_x = x0, x1, z1, True
        elif side == 2:
            a, b, fixed, along_x = z0, z1, x0, False
        else:
            a, b, fixed, along_x = z0, z1, x1, False
        n = int(round((b - a) / 3.0))
        for i in range(n):
            if side == 1 and i in (3, 4):
                continue  # the paddock gate stands open
            c = a + (b - a) * (i + 0.5) / n
            x, z = (c, fixed) if along_x else (fixed, c)
            out.append(fence_on_ground(t, f"Fence_{k}", x, z, 90 if along_x else 0))
            k += 1
    # Along the lane to the road, on both sides, with gaps.
    for i in range(16):
        z = -20.0 - 5.5 * i
        for s in (-1, 1):
            x = YARD[0] + 2.0 + s * 7.5 + 0.1 * (z + 20.0) / -88.0
            if rng.random() < 0.25:
                continue
            out.append(fence_on_ground(t, f"Fence_{k}", x, z, rng.uniform(-3, 3)))
            k += 1
    return {"name": "Fences", "children": out}


def hay(t):
    out = []
    k = 0
    # Round bales dotted over the meadow east of the yard, and a line of them by the track.
    for i in range(14):
        for _ in range(50):
            x = rng.uniform(-10.0, 20.0) if i < 8 else 60.0 + 4.0 * (i - 8) + rng.uniform(-1.5, 1.5)
            z = rng.uniform(40.0, 60.0) if i < 8 else 20.0 + rng.uniform(-6.0, 6.0)
            if slope_at(t, x, z) < 8.0:
                break
        out.append(inst(P + "hay_bale_round.json", f"HayRound_{k}", [x, t.height(x, z) + 0.62, z], rng.uniform(0, 180)))
        k += 1
    # A stack of small bales in front of the barn: 4, 3, 2.
    bx, bz = YARD[0] - 10.0, YARD[1] - 4.0
    for row, count in enumerate((4, 3, 2)):
        for i in range(count):
            x = bx + (i - (count - 1) / 2) * 1.02
            out.append(inst(P + "hay_bale_square.json", f"HaySquare_{k}", [x, YARD_H + 0.25 + row * 0.46, bz]))
            k += 1
    # Drums and crates by the machine shed.
    for i in range(4):
        x, z = YARD[0] + 6.0 + 0.7 * i, YARD[1] - 26.0
        out.append(inst(P + "barrel.json", f"Barrel_{i}", [x, YARD_H + 0.47, z],
                        overrides=recolor(M + ("barrel_blue.json" if i % 2 else "barrel_yellow.json"))))
    for i in range(3):
        x, z = YARD[0] + 24.0, YARD[1] - 24.0 + 1.1 * i
        out.append(inst(P + "crate.json", f"Crate_{i}", [x, YARD_H + 0.52, z], rng.uniform(-8, 8)))
    return {"name": "Hay", "children": out}


def trees(t):
    """Trees in merged groups (one mesh per quarter) with a trunk collider each."""
    groups = {}
    placed = []
    tries = 0
    # Copses: trees gather round a few centres, with some standing alone.
    copses = [(-140, 120), (-120, -60), (150, 150), (160, -110), (40, 170), (-170, 20), (100, -170), (-60, 150)]
    while len(placed) < 150 and tries < 20000:
        tries += 1
        if rng.random() < 0.8:
            cx, cz = rng.choice(copses)
            x, z = cx + rng.gauss(0, 18), cz + rng.gauss(0, 18)
        else:
            x, z = rng.uniform(-185, 185), rng.uniform(-185, 185)
        if abs(x) > 188 or abs(z) > 188:
            continue
        if abs(x - YARD[0]) < YARD_HALF[0] + 10 and abs(z - YARD[1]) < YARD_HALF[1] + 10:
            continue
        if abs(z - ROAD_Z) < 12:
            continue
        # Clear of the paddock, the fenced lane and the hay.
        if any(x0 < x < x1 and z0 < z < z1 for x0, x1, z0, z1 in
               ((-82, -50, -34, -4), (-50, -26, -108, -14), (-14, 24, 36, 64), (52, 90, 10, 30))):
            continue
        if nearest(x, z, TRACK, True)[0] < 12:
            continue
        if any(nearest(x, z, l, False)[0] < 10 for l in LANES):
            continue
        if any(math.hypot(x - px, z - pz) < 6 for px, pz in placed):
            continue
        placed.append((x, z))
    for x, z in placed:
        q = (0 if x < 0 else 1) + (0 if z < 0 else 2)
        s = rng.uniform(0.8, 1.35)
        crown = [rng.uniform(0.16, 0.24), rng.uniform(0.3, 0.42), rng.uniform(0.1, 0.16), 1]
        groups.setdefault(q, []).append((x, t.height(x, z) - 0.2, z, s, crown))
    out = [tree_group(f"Trees_{q}", groups[q]) for q in sorted(groups)]
    return {"name": "Trees", "children": out}


def build():
    objs = header_objects(default_ground=grass())
    objs.append({"name": "Environment", "components": [{"type": "Environment", "Preset": "day",
                                                        "FogDensity": 0.0032, "FogColor": [0.76, 0.8, 0.84, 1],
                                                        "SkyHorizon": [0.78, 0.84, 0.9, 1]}]})
    objs.append(sun([38, 140, 0], 1.2, [1.0, 0.94, 0.82, 1]))
    sx, sz = YARD[0] + 14.0, YARD[1] + 4.0
    objs.append({"name": "Respawn", "tag": "Respawn", "position": [sx, YARD_H + 0.15, sz], "rotation": [0, 90, 0]})
    t = Terrain([-200, 0, -200], [400, 24, 400], 129, 128, [
        {"ColorA": [0.32, 0.47, 0.2, 1], "ColorB": [0.24, 0.37, 0.14, 1], "Tiling": 50, "NoiseScale": 8},
        {"ColorA": [0.5, 0.4, 0.27, 1], "ColorB": [0.4, 0.31, 0.2, 1], "Tiling": 60, "NoiseScale": 6},
        {"ColorA": [0.36, 0.26, 0.17, 1], "ColorB": [0.27, 0.19, 0.12, 1], "Tiling": 80, "NoiseScale": 14}])
    t.set_heights(height)
    t.paint(paint)
    objs.append(t.object([grass(), dirt(), dirt("Field", 0.6)], grass()))
    # Unseen walls on the rim keep cars in the valley.
    for w in walls_around(196.0, height=40.0):
        w["components"] = [c for c in w["components"] if c["type"] == "BoxCollider"]
        objs.append(w)
    objs.append(road(t))
    objs += farmstead(t)
    global HEIGHT_AT
    HEIGHT_AT = t.height
    objs.append(windmill())
    objs.append(fences(t))
    objs.append(hay(t))
    objs.append(trees(t))
    return {"name": "farm", "objects": objs}


if __name__ == "__main__":
    print(write("scenes/farm.json", build()))
