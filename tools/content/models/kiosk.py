"""Writes the sample player model content/models/kiosk.gltf (a wooden booth with a red roof,
its buffer and plank texture embedded as base64), the prop template that draws it and the
small scene that shows it. The model is written as any modelling tool would: right-handed,
+y up, front towards +z, counter-clockwise front faces; the roof has no normals (drawn flat)."""
import base64
import json
import os
import struct
import zlib

# The content folder read and written; WF_CONTENT_ROOT points it at a copy (the in-step test does).
ROOT = os.environ.get("WF_CONTENT_ROOT") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                                         "content")


def png(width, height, pixel):
    """An RGBA PNG of pixel(x, y) -> (r, g, b, a), rows from the top."""
    raw = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def planks(x, y):
    """Vertical planks with dark seams and a little grain."""
    seam = x % 8 == 0
    grain = ((x * 7 + y * 3) % 5) * 4 + (y % 16 == x % 16) * 10
    base = (150, 104, 62) if (x // 8) % 2 else (138, 94, 54)
    if seam:
        return (70, 46, 26, 255)
    return (min(255, base[0] + grain), min(255, base[1] + grain), min(255, base[2] + grain // 2), 255)


def box(sx, sy, sz):
    """Box from y=0 up, centred in x and z: 24 corners with normals and UVs, CCW from outside."""
    hx, hz = sx / 2, sz / 2
    faces = [  # normal, right, up (as seen from outside)
        ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0)),
        ((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
        ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
    ]
    half = (hx, sy / 2, hz)
    centre = (0, sy / 2, 0)
    pos, nrm, uv, idx = [], [], [], []
    for n, r, u in faces:
        base = len(pos)
        for cu, cv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            p = [centre[i] + n[i] * half[i] + r[i] * cu * half[i] + u[i] * cv * half[i] for i in range(3)]
            pos.append(p)
            nrm.append(n)
            uv.append(((cu + 1) / 2 * 2, (1 - cv) / 2 * 2))  # the planks repeat twice per face
        idx += [base, base + 1, base + 2, base, base + 2, base + 3]
    return pos, nrm, uv, idx


def roof(size, base_y, height, overhang):
    """A pyramid roof: four sloping triangles and a flat underside, corners repeated per face, no
    normals."""
    h = size / 2 + overhang
    c = [(-h, base_y, h), (h, base_y, h), (h, base_y, -h), (-h, base_y, -h)]
    apex = (0, base_y + height, 0)
    pos, idx = [], []
    for i in range(4):
        a, b = c[i], c[(i + 1) % 4]
        base = len(pos)
        pos += [a, b, apex]
        idx += [base, base + 1, base + 2]
    # The underside of the overhang, facing down.
    base = len(pos)
    pos += c
    idx += [base, base + 2, base + 1, base, base + 3, base + 2]
    return pos, idx


def main():
    bpos, bnrm, buv, bidx = box(1.6, 2.0, 1.6)
    rpos, ridx = roof(1.6, 2.0, 0.9, 0.25)
    blob = bytearray()
    views, accessors = [], []

    def add(values, fmt, count, type_, ctype, minmax=False):
        while len(blob) % 4:
            blob.append(0)
        data = b"".join(struct.pack("<" + fmt, *v) if isinstance(v, (list, tuple)) else struct.pack("<" + fmt, v)
                        for v in values)
        views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data)})
        blob.extend(data)
        acc = {"bufferView": len(views) - 1, "componentType": ctype, "count": count, "type": type_}
        if minmax:
            acc["min"] = [min(v[i] for v in values) for i in range(3)]
            acc["max"] = [max(v[i] for v in values) for i in range(3)]
        accessors.append(acc)
        return len(accessors) - 1

    FLOAT, USHORT = 5126, 5123
    box_prim = {"attributes": {"POSITION": add(bpos, "3f", len(bpos), "VEC3", FLOAT, True),
                               "NORMAL": add(bnrm, "3f", len(bnrm), "VEC3", FLOAT),
                               "TEXCOORD_0": add(buv, "2f", len(buv), "VEC2", FLOAT)},
                "indices": add(bidx, "H", len(bidx), "SCALAR", USHORT), "material": 0}
    roof_prim = {"attributes": {"POSITION": add(rpos, "3f", len(rpos), "VEC3", FLOAT, True)},
                 "indices": add(ridx, "H", len(ridx), "SCALAR", USHORT), "material": 1}
    texture = png(16, 16, planks)
    model = {
        "asset": {"version": "2.0", "generator": "tools/content/models/kiosk.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "Kiosk", "children": [1, 2]},
                  {"name": "Booth", "mesh": 0},
                  {"name": "Roof", "mesh": 1}],
        "meshes": [{"name": "Booth", "primitives": [box_prim]}, {"name": "Roof", "primitives": [roof_prim]}],
        "materials": [
            {"name": "Planks", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "metallicFactor": 0,
                                                        "roughnessFactor": 0.85}},
            {"name": "RoofPaint", "pbrMetallicRoughness": {"baseColorFactor": [0.6, 0.04, 0.03, 1],
                                                           "metallicFactor": 0.1, "roughnessFactor": 0.5}},
        ],
        "textures": [{"source": 0}],
        "images": [{"uri": "data:image/png;base64," + base64.b64encode(texture).decode()}],
        "buffers": [{"byteLength": len(blob),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(blob)).decode()}],
        "bufferViews": views,
        "accessors": accessors,
    }
    write("models/kiosk.gltf", json.dumps(model, indent=1))

    template = {"type": "Template", "root": {"name": "Kiosk", "components": [
        {"type": "MeshFilter", "Mesh": "models/kiosk.gltf"},
        {"type": "MeshRenderer", "Materials": ["models/kiosk.gltf#material0", "models/kiosk.gltf#material1"]},
        {"type": "MeshCollider", "convex": True},
        {"type": "RigidBody", "mass": 250}]}}
    write("templates/props/kiosk.json", json.dumps(template, indent=1))

    scene = {"name": "model_demo", "objects": [
        {"name": "Environment", "components": [{"type": "Environment", "Preset": "day"}]},
        {"name": "Sun", "rotation": [40, -30, 0],
         "components": [{"type": "Light", "Type": 1, "Intensity": 1.2, "Shadows": True}]},
        {"name": "Main Camera", "position": [2.5, 2.4, 5.5], "rotation": [12, 200, 0],
         "components": [{"type": "Camera", "FieldOfView": 50, "NearClipPlane": 0.1, "FarClipPlane": 200}]},
        {"name": "Ground", "position": [0, -0.5, 0],
         "components": [{"type": "MeshFilter", "Generate": {"generator": "box", "size": [40, 1, 40]}},
                        {"type": "MeshRenderer", "Materials": ["materials/concrete.json"]},
                        {"type": "BoxCollider", "size": [40, 1, 40]}]},
        {"name": "Kiosk", "template": "templates/props/kiosk.json", "position": [0, 0, 0], "rotation": [0, 0, 0]},
        {"name": "Kiosk Turned", "template": "templates/props/kiosk.json", "position": [-3, 0, -2.5],
         "rotation": [0, 45, 0]},
    ]}
    write("scenes/model_demo.json", json.dumps(scene, indent=1))


def write(rel, text):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text + "\n")


if __name__ == "__main__":
    main()
