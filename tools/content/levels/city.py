"""The city level: a few blocks at dusk around a roundabout."""
import math
import random

import props
from common import (Terrain, asphalt, concrete, dirt, grass, header_objects, inst, recolor, slab, sun, tiles,
                    walls_around, write, box_part, tree_group)

M = "materials/track/"
P = "templates/props/"
rng = random.Random(4)

ROAD_HALF = 6.0
SIDEWALK = 3.5
LINES = [-84.0, 0.0, 84.0]
RB_HALF = 18.0      # asphalt square of the roundabout
RB_OUTER = 17.0     # outer edge of the ring road
RB_ISLAND = 8.0
SIDEWALK_TOP = 0.2

WALL_TINTS = [[0.78, 0.72, 0.62, 1], [0.62, 0.6, 0.58, 1], [0.7, 0.52, 0.42, 1], [0.55, 0.6, 0.66, 1],
              [0.85, 0.82, 0.74, 1], [0.5, 0.46, 0.44, 1], [0.74, 0.64, 0.5, 1]]
LIT = [[1.0, 0.78, 0.42, 1], [0.95, 0.86, 0.62, 1], [0.8, 0.85, 0.95, 1], [1.0, 0.66, 0.35, 1]]
DARK = [[0.06, 0.08, 0.11, 1], [0.1, 0.12, 0.16, 1]]


def split_rect(x0, x1, z0, z1, max_size=36.0):
    nx = max(1, math.ceil((x1 - x0) / max_size - 1e-6))
    nz = max(1, math.ceil((z1 - z0) / max_size - 1e-6))
    out = []
    for i in range(nx):
        for j in range(nz):
            out.append((x0 + (x1 - x0) * i / nx, x0 + (x1 - x0) * (i + 1) / nx,
                        z0 + (z1 - z0) * j / nz, z0 + (z1 - z0) * (j + 1) / nz))
    return out


def sidewalk_slabs(name, rects):
    """Raised pavement over rectangles: one object per piece, each its own surface."""
    objs = []
    for k, (x0, x1, z0, z1) in enumerate(rects):
        for m, piece in enumerate(split_rect(x0, x1, z0, z1)):
            a, b, c, d = piece
            objs.append(slab(f"{name}_{k}_{m}", [(a + b) / 2, SIDEWALK_TOP / 2, (c + d) / 2],
                             [b - a, SIDEWALK_TOP, d - c], M + "sidewalk.json", concrete()))
    return objs


def building(out, colliders, cx, cz, w, d, h):
    """A box building with rows of windows, a roof and rooftop plant. Its parts are nested (a
    group per building and per floor) so the mesh is merged in small pieces at load."""
    parts = []
    out.append({"parts": parts})
    tint = rng.choice(WALL_TINTS)
    y0 = SIDEWALK_TOP
    parts.append(box_part([w, h, d], [cx, y0 + h / 2, cz], color=tint))
    roof = [c * 0.55 for c in tint[:3]] + [1]
    parts.append(box_part([w - 0.6, 0.5, d - 0.6], [cx, y0 + h + 0.25, cz], color=roof))
    if h > 14 and rng.random() < 0.7:
        parts.append(box_part([w * 0.3, 2.2, d * 0.3], [cx + w * 0.15, y0 + h + 1.1, cz - d * 0.1],
                              color=[0.45, 0.45, 0.46, 1]))
    colliders.append({"type": "BoxCollider", "center": [cx, y0 + h / 2, cz], "size": [w, h, d]})
    floors = max(1, int((h - 1.0) // 3.3))
    inset = 1.0
    for f in range(floors):
        y = y0 + 1.0 + f * 3.3 + 1.2
        floor = []
        parts.append({"parts": floor})
        for side in range(4):
            span = (w if side < 2 else d) - 2 * inset
            k = max(1, int(round(span / 5.5)))
            seg = span / k
            for s in range(k):
                lit = rng.random() < (0.5 if f > 0 else 0.85)
                col = rng.choice(LIT) if lit else rng.choice(DARK)
                t = -span / 2 + seg * (s + 0.5)
                L = seg - 0.9
                if side == 0:
                    floor.append(box_part([L, 1.4, 0.06], [cx + t, y, cz + d / 2 + 0.03], color=col, submesh=1))
                elif side == 1:
                    floor.append(box_part([L, 1.4, 0.06], [cx + t, y, cz - d / 2 - 0.03], color=col, submesh=1))
                elif side == 2:
                    floor.append(box_part([0.06, 1.4, L], [cx + w / 2 + 0.03, y, cz + t], color=col, submesh=1))
                else:
                    floor.append(box_part([0.06, 1.4, L], [cx - w / 2 - 0.03, y, cz + t], color=col, submesh=1))


def block_object(name, lots):
    parts, colliders = [], []
    for (cx, cz, w, d, h) in lots:
        building(parts, colliders, cx, cz, w, d, h)
    return {"name": name, "components": [
        {"type": "MeshFilter", "Generate": {"parts": parts}},
        {"type": "MeshRenderer", "Materials": [M + "building_wall.json", M + "window_glow.json"]}] + colliders}


def lots_in(x0, x1, z0, z1, skip, n=3):
    """Building lots on an n x n grid inside the rectangle; `skip(i, j)` leaves a lot empty."""
    out = []
    lw = (x1 - x0) / n
    ld = (z1 - z0) / n
    for i in range(n):
        for j in range(n):
            if skip(i, j):
                continue
            w = lw - rng.uniform(2.5, 5.0)
            d = ld - rng.uniform(2.5, 5.0)
            h = rng.choice([9.0, 12.0, 15.0, 18.0, 22.0, 26.0, 32.0, 38.0])
            cx = x0 + lw * (i + 0.5)
            cz = z0 + ld * (j + 0.5)
            # Keep the street front in line; the back gives way.
            if i == 0:
                cx = x0 + w / 2 + 0.5
            if i == n - 1:
                cx = x1 - w / 2 - 0.5
            if j == 0:
                cz = z0 + d / 2 + 0.5
            if j == n - 1:
                cz = z1 - d / 2 - 0.5
            out.append((cx, cz, w, d, h))
    return out


def markings():
    """Centre dashes, stop lines and crossings, one mesh per street."""
    objs = []
    dash, gap, lw = 3.0, 3.0, 0.15
    y = 0.053

    def line_parts(a, b, fixed, along_x):
        parts = []
        t = a + 1.5
        while t + dash <= b - 1.5:
            c = t + dash / 2
            if along_x:
                parts.append(box_part([dash, 0.006, lw], [c, y, fixed]))
            else:
                parts.append(box_part([lw, 0.006, dash], [fixed, y, c]))
            t += dash + gap
        return parts

    def crossing(parts, at, fixed, along_x):
        # Zebra stripes across the road, 4 m deep, just before a junction.
        for k in range(6):
            off = -ROAD_HALF + 1.0 + k * 1.9 + 0.3
            if along_x:
                parts.append(box_part([3.5, 0.006, 0.55], [at, y, fixed + off]))
            else:
                parts.append(box_part([0.55, 0.006, 3.5], [fixed + off, y, at]))

    k = 0
    for fixed in LINES:
        for along_x in (True, False):
            parts = []
            for a, b in ((-84.0, 0.0), (0.0, 84.0)):
                lo = a + (RB_HALF if a == 0.0 and fixed == 0.0 else ROAD_HALF)
                hi = b - (RB_HALF if b == 0.0 and fixed == 0.0 else ROAD_HALF)
                parts += line_parts(lo, hi, fixed, along_x)
                crossing(parts, lo + 2.5, fixed, along_x)
                crossing(parts, hi - 2.5, fixed, along_x)
            objs.append({"name": f"Markings_{k}", "components": [
                {"type": "MeshFilter", "Generate": {"parts": parts}},
                {"type": "MeshRenderer", "Materials": ["materials/track/road_line.json"]}]})
            k += 1
    return objs


def roads():
    out = []
    ground = asphalt()
    mat = "materials/asphalt.json"
    n = 0
    for fixed in LINES:
        for along_x in (True, False):
            for a, b in ((-84.0, 0.0), (0.0, 84.0)):
                lo = a + (RB_HALF if a == 0.0 and fixed == 0.0 else ROAD_HALF)
                hi = b - (RB_HALF if b == 0.0 and fixed == 0.0 else ROAD_HALF)
                c = (lo + hi) / 2
                center = [c, 0, fixed] if along_x else [fixed, 0, c]
                out += tiles(f"Road_{n}", center, "x" if along_x else "z", hi - lo, 2 * ROAD_HALF, mat, ground)
                n += 1
    # Junction squares (the centre one is the roundabout's).
    j = 0
    for x in LINES:
        for z in LINES:
            if x == 0.0 and z == 0.0:
                continue
            out.append(slab(f"Junction_{j}", [x, 0, z], [12, 0.1, 12], mat, ground))
            j += 1
    for i, (x, z) in enumerate(((-9, -9), (9, -9), (-9, 9), (9, 9))):
        out.append(slab(f"Roundabout_{i}", [x, 0, z], [18, 0.1, 18], mat, ground))
    return {"name": "Roads", "children": out}


def pavements():
    rects = []
    # Inner blocks, each with its corner at the roundabout cut away.
    for sx in (-1, 1):
        for sz in (-1, 1):
            x0, x1 = sorted((sx * 6.0, sx * 78.0))
            z0, z1 = sorted((sz * 6.0, sz * 78.0))
            cut = RB_HALF
            # Two rectangles: the part away from the centre along x, and the strip beside it.
            if sx < 0:
                ax0, ax1, bx0, bx1 = x0, -cut, -cut, x1
            else:
                ax0, ax1, bx0, bx1 = cut, x1, x0, cut
            rects.append((ax0, ax1, z0, z1))
            if sz < 0:
                rects.append((bx0, bx1, z0, -cut))
            else:
                rects.append((bx0, bx1, cut, z1))
    # The outer pavement round the ring road.
    o0, o1 = 90.0, 94.0
    rects += [(-o1, o1, o0, o1), (-o1, o1, -o1, -o0), (o0, o1, -o0, o0), (-o1, -o0, -o0, o0)]
    return {"name": "Pavements", "children": sidewalk_slabs("Pavement", rects)}


def buildings():
    objs = []
    margin = 6.0 + SIDEWALK
    k = 0
    for sx in (-1, 1):
        for sz in (-1, 1):
            x0, x1 = sorted((sx * margin, sx * (84 - margin)))
            z0, z1 = sorted((sz * margin, sz * (84 - margin)))
            ci = 0 if sx > 0 else 2   # lot index nearest the centre
            cj = 0 if sz > 0 else 2
            lots = lots_in(x0, x1, z0, z1, lambda i, j: (i == 1 and j == 1) or (i == ci and j == cj))
            objs.append(block_object(f"Block_{k}", lots))
            k += 1
    # Outer ring: a row of buildings along each side, with one gap leading out to the fields.
    for side in range(4):
        lots = []
        n = 8
        span = 188.0
        gap = rng.randrange(2, 6)
        for i in range(n):
            if i == gap:
                continue
            lw = span / n
            w = lw - rng.uniform(1.0, 3.0)
            dpt = rng.uniform(14.0, 20.0)
            h = rng.choice([8.0, 11.0, 14.0, 18.0, 24.0, 30.0])
            t = -94.0 + lw * (i + 0.5)
            near = 94.5 + dpt / 2
            if side == 0:
                lots.append((t, near, w, dpt, h))
            elif side == 1:
                lots.append((t, -near, w, dpt, h))
            elif side == 2:
                lots.append((near, t, dpt, w, h))
            else:
                lots.append((-near, t, dpt, w, h))
        objs.append(block_object(f"Outer_{side}", lots))
    return {"name": "Buildings", "children": objs}


def roundabout():
    parts = [
        {"generator": "cylinder", "radius": RB_ISLAND + 0.3, "height": 0.25, "segments": 32,
         "offset": [0, 0.125, 0], "color": [0.7, 0.7, 0.68, 1]},
        {"generator": "cylinder", "radius": RB_ISLAND, "height": 0.3, "segments": 32, "offset": [0, 0.15, 0],
         "color": [0.22, 0.4, 0.16, 1]},
    ]
    island = {"name": "RoundaboutIsland", "components": [
        {"type": "MeshFilter", "Generate": {"parts": parts}},
        {"type": "MeshRenderer", "Materials": [M + "painted.json"]},
        {"type": "MeshCollider"},
        {"type": "ObjectGroundEntity", "GroundConfig": grass()}]}
    monument = {"name": "Monument", "components": [
        {"type": "MeshFilter", "Generate": {"parts": [
            box_part([3.0, 1.2, 3.0], [0, 0.9, 0], color=[0.62, 0.6, 0.56, 1]),
            box_part([1.6, 0.4, 1.6], [0, 1.7, 0], color=[0.55, 0.53, 0.5, 1]),
            box_part([0.9, 7.0, 0.9], [0, 5.4, 0], color=[0.7, 0.68, 0.64, 1]),
            box_part([0.5, 1.0, 0.5], [0, 9.4, 0], color=[0.75, 0.6, 0.3, 1])]}},
        {"type": "MeshRenderer", "Materials": [M + "building_wall.json"]},
        {"type": "BoxCollider", "center": [0, 0.9, 0], "size": [3.0, 1.2, 3.0]},
        {"type": "BoxCollider", "center": [0, 5.4, 0], "size": [0.9, 7.0, 0.9]}]}
    return {"name": "Roundabout", "children": [island, monument]}


def place(part, pos, heading):
    """A mesh part moved from a prop's own space into the level: turned by heading, then moved."""
    q = dict(part)
    h = math.radians(heading)
    lx, ly, lz = part.get("offset", [0, 0, 0])
    q["offset"] = [round(pos[0] + lx * math.cos(h) + lz * math.sin(h), 3), round(pos[1] + ly, 3),
                   round(pos[2] - lx * math.sin(h) + lz * math.cos(h), 3)]
    rx, ry, rz = part.get("rotation", [0, 0, 0])
    q["rotation"] = [rx, ry + heading, rz]
    return q


def lamp_row(name, lamps):
    """Street lamps of one street: their posts merged in one mesh, a collider and a light each."""
    parts = [place(p, pos, h) for pos, h in lamps for p in props.STREET_LAMP_PARTS]
    children = [{"name": f"Lamp_{i}", "position": pos, "rotation": [0, h, 0],
                 "components": [props.STREET_LAMP_COLLIDER], "children": [props.STREET_LAMP_LIGHT]}
                for i, (pos, h) in enumerate(lamps)]
    return {"name": name, "components": [
        {"type": "MeshFilter", "Generate": {"parts": parts}},
        {"type": "MeshRenderer", "Materials": props.STREET_LAMP_MATERIALS}], "children": children}


def lamps():
    rows = []
    off = ROAD_HALF + 0.8
    for fixed in LINES:
        for along_x in (True, False):
            row = []
            for a, b in ((-84.0, 0.0), (0.0, 84.0)):
                lo = a + (RB_HALF if a == 0.0 and fixed == 0.0 else ROAD_HALF) + 4
                hi = b - (RB_HALF if b == 0.0 and fixed == 0.0 else ROAD_HALF) - 4
                count = 3 if hi - lo > 50 else 2
                for i in range(count):
                    t = lo + (hi - lo) * (i + 0.5) / count
                    s = 1 if (i + int(fixed) // 84) % 2 == 0 else -1
                    if along_x:
                        # The arm (the lamp's +z) reaches out over the road.
                        row.append(([t, SIDEWALK_TOP, fixed + s * off], 180 if s > 0 else 0))
                    else:
                        row.append(([fixed + s * off, SIDEWALK_TOP, t], -90 if s > 0 else 90))
            rows.append(lamp_row(f"StreetLamps_{len(rows)}", row))
    ring = []
    for a in (45, 135, 225, 315):
        rad = math.radians(a)
        ring.append(([26.9 * math.sin(rad), SIDEWALK_TOP, 26.9 * math.cos(rad)], a + 180))
    # Lamps on the island light the ring road.
    for a in (0, 90, 180, 270):
        rad = math.radians(a)
        ring.append(([6.2 * math.sin(rad), 0.3, 6.2 * math.cos(rad)], a))
    rows.append(lamp_row("StreetLamps_Roundabout", ring))
    return {"name": "StreetLamps", "children": rows}


def parked_cars():
    paints = ["materials/car_paint_blue.json", "materials/car_paint_red.json",
              "materials/vehicles/paint/drift_body_1.json", "materials/vehicles/paint/drift_body_2.json",
              "materials/vehicles/paint/drift_body_3.json", "materials/vehicles/paint/truck_body_0.json",
              "materials/vehicles/paint/truck_body_2.json", "materials/vehicles/paint_grey.json"]
    spots = []
    # Along the ring road's outer kerbs and the centre streets, nose to tail in the parking lane.
    for t in (-60.0, -52.0, -30.0, 26.0, 34.0, 58.0):
        spots.append((t, 84.0 + 4.5, 90.0))
        spots.append((84.0 - 4.5, t + 3.0, 0.0))
    for t in (-60.0, -40.0, 44.0):
        spots.append((0.0 - 4.5, t, 0.0))
        spots.append((t + 2.0, -4.5, 90.0))
    spots.append((-84.0 + 4.5, -20.0, 180.0))
    spots.append((-84.0 + 4.5, -12.0, 180.0))
    out = []
    for i, (x, z, h) in enumerate(spots):
        mat = paints[i % len(paints)]
        out.append(inst(P + "parked_car.json", f"ParkedCar_{i}", [x, 0.06, z], h + rng.uniform(-2, 2),
                        overrides=recolor([mat, "materials/car_glass.json", "materials/tyre.json"])))
    return {"name": "ParkedCars", "children": out}


def street_props():
    out = []
    # Roadworks on the east centre street: cones and a barrier line closing one lane.
    for i in range(7):
        out.append(inst(P + "cone.json", f"Cone_{i}", [1.5 + 0.35 * i, 0.35, 40.0 + 3.0 * i]))
    for i in range(4):
        out.append(inst(P + "barrier.json", f"Barrier_{i}", [3.6, 0.45, 48.0 + 1.9 * i],
                        overrides=recolor("materials/track/barrier_white.json") if i % 2 else None))
    # A delivery's crates and drums on the pavement by the south ring road.
    for i, (x, z, y) in enumerate(((-40.0, -92.0, 0.7), (-38.9, -92.0, 0.7), (-39.45, -92.0, 1.71),
                                   (-36.5, -92.4, 0.7))):
        out.append(inst(P + "crate.json", f"Crate_{i}", [x, y, z], rng.uniform(-6, 6)))
    for i, (x, z) in enumerate(((-34.5, -92.1), (-33.8, -91.4), (-33.6, -92.7))):
        out.append(inst(P + "barrel.json", f"Barrel_{i}", [x, 0.65, z],
                        overrides=recolor(M + ("barrel_blue.json" if i % 2 else "barrel_red.json"))))
    # Bollards guarding the roundabout's pavement corners.
    k = 0
    for sx in (-1, 1):
        for sz in (-1, 1):
            for d in (0.0, 2.0, 4.0):
                out.append(inst(P + "bollard.json", f"Bollard_{k}",
                                [sx * (RB_HALF + 0.6 + d), SIDEWALK_TOP + 0.5, sz * (RB_HALF + 0.6)]))
                k += 1
    # Traffic lights on the corners of every junction, each facing the traffic that comes at
    # it on the right: green along the north-south streets, red across them.
    k = 0
    for x in LINES:
        for z in LINES:
            if x == 0.0 and z == 0.0:
                continue
            c = ROAD_HALF + 0.8
            for (dx, dz, heading) in ((c, -c, 180), (-c, c, 0), (c, c, 90), (-c, -c, -90)):
                green = heading in (0, 180)
                out.append(inst(P + ("traffic_light_green.json" if green else "traffic_light_red.json"),
                                f"TrafficLight_{k}", [x + dx, SIDEWALK_TOP, z + dz], heading))
                k += 1
    return {"name": "StreetProps", "children": out}


def trees():
    """Plane trees on the island and on the open corners by the roundabout, in one mesh."""
    crown = [0.2, 0.34, 0.14, 1]
    ts = [(5.2 * math.cos(a), 0.3, 5.2 * math.sin(a), 0.85, crown)
          for a in [math.radians(45 + 90 * k) for k in range(4)]]
    for sx in (-1, 1):
        for sz in (-1, 1):
            for (a, b) in ((24.0, 12.5), (12.5, 24.0), (26.0, 26.0)):
                ts.append((sx * a, SIDEWALK_TOP, sz * b, rng.uniform(0.8, 1.0), crown))
    return tree_group("Trees", ts)


def build():
    objs = header_objects()
    objs.append({"name": "Environment", "components": [{"type": "Environment", "Preset": "dusk",
                                                        "FogDensity": 0.0045, "AmbientIntensity": 0.8}]})
    objs.append(sun([9, 62, 0], 0.75, [1.0, 0.62, 0.38, 1]))
    objs.append({"name": "Respawn", "tag": "Respawn", "position": [2.8, 0.1, -70], "rotation": [0, 0, 0]})
    t = Terrain([-200, 0, -200], [400, 10, 400], 17, 32, [
        {"ColorA": [0.27, 0.4, 0.18, 1], "ColorB": [0.2, 0.31, 0.13, 1], "Tiling": 40, "NoiseScale": 8},
        {"ColorA": [0.44, 0.36, 0.26, 1], "ColorB": [0.34, 0.28, 0.2, 1], "Tiling": 40, "NoiseScale": 6}])
    t.set_heights(lambda x, z: 0.0)

    def paint(x, z):
        # Worn dirt verges right behind the outer buildings, grass beyond.
        edge = max(abs(x), abs(z))
        return [0.0, 1.0] if 112 < edge < 125 else [1.0, 0.0]
    t.paint(paint)
    objs.append(t.object([grass(), dirt()], grass()))
    objs += walls_around(196.0)
    objs.append(roads())
    objs += markings()
    objs.append(pavements())
    objs.append(buildings())
    objs.append(roundabout())
    objs.append(lamps())
    objs.append(parked_cars())
    objs.append(street_props())
    objs.append(trees())
    # After dark the player drives with the headlamps on.
    objs.append({"name": "HeadlampsAfterDark", "components": [{"type": "HeadlampsAfterDark"}]})
    return {"name": "city", "objects": objs}


if __name__ == "__main__":
    p = write("scenes/city.json", build())
    print(p)
