"""Writes a sample user car: a folder holding car.gltf (its buffer embedded as base64) and
car.json, as a player would put under their data folder's wreckfield/cars/. The model is
written as any modelling tool would: right-handed, +y up, the car facing +z (so its left side
is +x), counter-clockwise front faces, metres. Its nodes are found by name: body, four
wheels, lamps, glass, two doors hinged at their front edge, a bonnet hinged at its rear edge
and the driver's seat.

    python3 tools/content/vehicles/user_car.py OUT_FOLDER      (default: ./cars/sample)
"""
import base64
import json
import math
import os
import struct
import sys


def box(lo, hi, steps=(1, 1, 1)):
    """A box from corner lo to hi, each face a grid of steps quads (so a dent has vertices to
    move), with flat normals, CCW seen from outside."""
    pos, nrm, idx = [], [], []
    for axis in range(3):
        for sign in (-1, 1):
            u, v = (axis + 1) % 3, (axis + 2) % 3
            if sign < 0:
                u, v = v, u  # keeps the winding counter-clockwise from outside
            nu, nv = steps[u], steps[v]
            base = len(pos)
            for j in range(nv + 1):
                for i in range(nu + 1):
                    p = [0.0, 0.0, 0.0]
                    p[axis] = hi[axis] if sign > 0 else lo[axis]
                    p[u] = lo[u] + (hi[u] - lo[u]) * i / nu
                    p[v] = lo[v] + (hi[v] - lo[v]) * j / nv
                    pos.append(p)
                    n = [0.0, 0.0, 0.0]
                    n[axis] = float(sign)
                    nrm.append(n)
            for j in range(nv):
                for i in range(nu):
                    a = base + j * (nu + 1) + i
                    b, c, d = a + 1, a + nu + 2, a + nu + 1
                    idx += [a, b, c, a, c, d]
    return pos, nrm, idx


def cylinder_x(radius, width, segments=24):
    """A wheel: a closed cylinder along x, centred on the origin."""
    pos, nrm, idx = [], [], []
    hw = width / 2
    for k in range(segments):  # the tread, two corners per segment edge
        a = 2 * math.pi * k / segments
        y, z = math.cos(a), math.sin(a)
        pos += [[-hw, radius * y, radius * z], [hw, radius * y, radius * z]]
        nrm += [[0, y, z], [0, y, z]]
    for k in range(segments):
        a, b = 2 * k, 2 * ((k + 1) % segments)
        idx += [a, b, a + 1, a + 1, b, b + 1]
    for side in (-1, 1):  # the two caps
        centre = len(pos)
        pos.append([side * hw, 0, 0])
        nrm.append([side, 0, 0])
        for k in range(segments):
            a = 2 * math.pi * k / segments
            pos.append([side * hw, radius * math.cos(a), radius * math.sin(a)])
            nrm.append([side, 0, 0])
        for k in range(segments):
            a, b = centre + 1 + k, centre + 1 + (k + 1) % segments
            idx += [centre, a, b] if side > 0 else [centre, b, a]
    return pos, nrm, idx


def merge(*parts):
    pos, nrm, idx = [], [], []
    for p, n, i in parts:
        base = len(pos)
        pos += p
        nrm += n
        idx += [base + k for k in i]
    return pos, nrm, idx


def around(lo, hi):
    """A box's centre and its corners relative to it (node-local geometry)."""
    c = [(lo[i] + hi[i]) / 2 for i in range(3)]
    return c, [lo[i] - c[i] for i in range(3)], [hi[i] - c[i] for i in range(3)]


class Writer:
    def __init__(self):
        self.data = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "wreckfield sample user car"},
                    "scene": 0, "scenes": [{"nodes": []}], "nodes": [], "meshes": [],
                    "accessors": [], "bufferViews": [], "materials": []}
        self.material_index = {}

    def material(self, name, rgba, emissive=None, blend=False, metallic=0.0, roughness=0.6):
        if name not in self.material_index:
            m = {"name": name, "pbrMetallicRoughness": {"baseColorFactor": rgba, "metallicFactor": metallic,
                                                        "roughnessFactor": roughness}}
            if emissive:
                m["emissiveFactor"] = emissive
            if blend:
                m["alphaMode"] = "BLEND"
            self.material_index[name] = len(self.doc["materials"])
            self.doc["materials"].append(m)
        return self.material_index[name]

    def view(self, payload, target):
        while len(self.data) % 4:
            self.data.append(0)
        self.doc["bufferViews"].append({"buffer": 0, "byteOffset": len(self.data), "byteLength": len(payload),
                                        "target": target})
        self.data += payload
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, values, kind):
        if kind == "SCALAR":
            view = self.view(struct.pack("<%dI" % len(values), *values), 34963)
            self.doc["accessors"].append({"bufferView": view, "componentType": 5125, "count": len(values),
                                          "type": "SCALAR"})
        else:
            flat = [c for v in values for c in v]
            view = self.view(struct.pack("<%df" % len(flat), *flat), 34962)
            acc = {"bufferView": view, "componentType": 5126, "count": len(values), "type": "VEC3"}
            acc["min"] = [min(v[i] for v in values) for i in range(3)]
            acc["max"] = [max(v[i] for v in values) for i in range(3)]
            self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def node(self, name, translation, mesh=None, material=None, extras=None, more=()):
        """A node; `more` adds (mesh, material) pairs drawn as further parts of its mesh."""
        n = {"name": name, "translation": translation}
        if mesh:
            prims = []
            for (pos, nrm, idx), mat in [(mesh, material)] + list(more):
                prims.append({"attributes": {"POSITION": self.accessor(pos, "VEC3"),
                                             "NORMAL": self.accessor(nrm, "VEC3")},
                              "indices": self.accessor(idx, "SCALAR"), "material": mat})
            self.doc["meshes"].append({"name": name, "primitives": prims})
            n["mesh"] = len(self.doc["meshes"]) - 1
        if extras:
            n["extras"] = extras
        self.doc["scenes"][0]["nodes"].append(len(self.doc["nodes"]))
        self.doc["nodes"].append(n)

    def boxed(self, name, lo, hi, material, steps=(1, 1, 1), extras=None):
        c, l, h = around(lo, hi)
        self.node(name, c, box(l, h, steps), material, extras)

    def finish(self):
        self.doc["buffers"] = [{"byteLength": len(self.data),
                                "uri": "data:application/octet-stream;base64," + base64.b64encode(self.data).decode()}]
        return self.doc


def build():
    w = Writer()
    paint = w.material("Paint", [0.05, 0.25, 0.8, 1], metallic=0.3, roughness=0.35)
    trim = w.material("Trim", [0.03, 0.03, 0.03, 1])
    tyre = w.material("Tyre", [0.02, 0.02, 0.02, 1], roughness=0.9)
    rim = w.material("Rim", [0.75, 0.75, 0.78, 1], metallic=0.5, roughness=0.35)
    glass = w.material("Glass", [0.2, 0.28, 0.32, 0.45], blend=True, roughness=0.1)
    head = w.material("Headlamp", [0.95, 0.95, 0.9, 1], roughness=0.2)
    tail = w.material("Taillamp", [0.6, 0.02, 0.02, 1], roughness=0.2)
    amber = w.material("Indicator", [0.9, 0.45, 0.02, 1], roughness=0.2)

    # The body: a lower tub and a cabin, fine enough on every face for dents to show.
    w.node("body", [0, 0, 0],
           merge(box([-0.88, 0.3, -2.15], [0.88, 0.9, 2.15], (8, 4, 20)),
                 box([-0.72, 0.9, -1.05], [0.72, 1.32, 0.65], (6, 3, 8))), paint)
    for axle, z in (("F", 1.35), ("R", -1.3)):
        for side, x in (("L", 0.8), ("R", -0.8)):
            # The rim: a disc just proud of the tyre's walls, so both sides show it.
            w.node("wheel." + axle + side, [x, 0.33, z], cylinder_x(0.33, 0.22), tyre,
                   more=[(cylinder_x(0.21, 0.222), rim)])
    for side, x in (("L", 1), ("R", -1)):
        w.boxed("headlamp." + side, [x * 0.5, 0.7, 2.15], [x * 0.8, 0.82, 2.19], head)
        w.boxed("taillamp." + side, [x * 0.52, 0.72, -2.19], [x * 0.8, 0.84, -2.15], tail)
        w.boxed("brakelamp." + side, [x * 0.3, 0.72, -2.19], [x * 0.48, 0.8, -2.15], tail)
    for corner, x, z in (("FL", 0.84, 2.12), ("FR", -0.84, 2.12), ("RL", 0.84, -2.12), ("RR", -0.84, -2.12)):
        w.boxed("indicator." + corner, [x - 0.05, 0.6, z - 0.05], [x + 0.05, 0.66, z + 0.05], amber)
    w.boxed("glass.windscreen", [-0.66, 0.94, 0.66], [0.66, 1.28, 0.7], glass)
    w.boxed("glass.rear", [-0.66, 0.94, -1.09], [0.66, 1.28, -1.05], glass)
    w.boxed("glass.left", [0.72, 0.96, -0.9], [0.74, 1.26, 0.5], glass)
    w.boxed("glass.right", [-0.74, 0.96, -0.9], [-0.72, 1.26, 0.5], glass)
    w.boxed("part.door_left", [0.88, 0.36, -0.55], [0.92, 0.88, 0.55], paint, (1, 3, 6), {"hinge": "front"})
    w.boxed("part.door_right", [-0.92, 0.36, -0.55], [-0.88, 0.88, 0.55], paint, (1, 3, 6), {"hinge": "front"})
    w.boxed("part.bonnet", [-0.82, 0.9, 1.0], [0.82, 0.93, 2.1], paint, (6, 1, 6), {"hinge": "rear"})
    w.boxed("part.bumper_front", [-0.86, 0.3, 2.15], [0.86, 0.5, 2.3], trim, (6, 1, 1))
    w.node("seat.driver", [0.38, 1.05, -0.2])
    return w.finish()


CAR_JSON = {
    "mass": 1400,
    "engine": {"maxTorque": 300, "maxRpm": 7000,
               "torqueCurve": [[1000, 0.6], [2500, 0.85], [4500, 1.0], [6000, 0.92], [7000, 0.8]]},
    "gearbox": {"ratios": [3.4, 2.1, 1.45, 1.1, 0.88, 0.72], "final": 3.7, "automatic": True},
    "driveAxles": ["R"],
    "steerAxles": ["F"],
    "tyreGrip": 1.0,
    "lampColours": {"head": [1.0, 0.95, 0.85], "tail": [1.0, 0.05, 0.03], "indicator": [1.0, 0.55, 0.0]},
    "paintSlots": ["Paint"],
    "rimPaintSlots": ["Rim"],
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join("cars", "sample")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "car.gltf"), "w") as f:
        json.dump(build(), f, separators=(",", ":"))
    with open(os.path.join(out, "car.json"), "w") as f:
        json.dump(CAR_JSON, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
