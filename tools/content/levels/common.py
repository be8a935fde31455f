"""Shared helpers for authoring the level scenes and prop templates as JSON."""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "content")


def r(v, nd=4):
    """Rounds floats for compact, stable files."""
    if isinstance(v, float):
        x = round(v, nd)
        if x == int(x) and abs(x) < 1e9:
            return int(x)
        return x
    if isinstance(v, (list, tuple)):
        return [r(x, nd) for x in v]
    if isinstance(v, dict):
        return {k: r(x, nd) for k, x in v.items()}
    return v


def dumps(obj, indent=0, step=1):
    """JSON with nested objects indented and lists of plain values on one line."""
    pad = " " * indent
    inner = " " * (indent + step)
    if isinstance(obj, dict):
        if not obj:
            return "{}"
        flat = all(not isinstance(v, dict) and (not isinstance(v, list) or all(not isinstance(x, (dict, list)) for x in v))
                   for v in obj.values())
        if flat:
            one = json.dumps(obj, separators=(", ", ": "))
            if len(one) <= 150:
                return one
        parts = []
        for k, v in obj.items():
            parts.append(inner + json.dumps(k) + ": " + dumps(v, indent + step, step))
        return "{\n" + ",\n".join(parts) + "\n" + pad + "}"
    if isinstance(obj, list):
        if all(not isinstance(x, (dict, list)) for x in obj):
            return "[" + ", ".join(json.dumps(x) for x in obj) + "]"
        if all(isinstance(x, list) and all(not isinstance(y, (dict, list)) for y in x) for x in obj) and len(obj) <= 12:
            return "[" + ", ".join(dumps(x) for x in obj) + "]"
        parts = [inner + dumps(x, indent + step, step) for x in obj]
        return "[\n" + ",\n".join(parts) + "\n" + pad + "]"
    return json.dumps(obj)


def write(rel, obj):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(r(obj)) + "\n")
    return path


# Surface records, as the test track authors them.
def asphalt():
    return {"Caption": "Asphalt", "Event": "event:/Tyres/Asphalt", "WheelStiffness": 1.0,
            "SlipParticles": "SurfaceEffects/TyreSmoke"}


def concrete():
    return {"Caption": "Concrete", "Event": "event:/Tyres/Concrete", "WheelStiffness": 0.95,
            "SlipParticles": "SurfaceEffects/TyreSmoke"}


def grass():
    return {"Caption": "Grass", "Event": "event:/Tyres/Grass", "IdleParticles": "SurfaceEffects/GrassBits",
            "SlipParticles": "SurfaceEffects/DirtDust", "WheelStiffness": 0.55, "SpeedDependent": True}


def dirt(caption="Dirt", stiffness=0.7):
    return {"Caption": caption, "Event": "event:/Tyres/Dirt", "IdleParticles": "SurfaceEffects/DirtDust",
            "SlipParticles": "SurfaceEffects/DirtDust", "WheelStiffness": stiffness, "SpeedDependent": True,
            "TemperatureDependent": True}


def header_objects(default_ground=None):
    """GameController, GroundDetection and the surface particle systems every level has."""
    # The game controller (with the in-level repaint), the event system, the in-level menus
    # and the level menu (back button, Escape, F1 help) are the test track's own, so every
    # level behaves alike.
    with open(os.path.join(ROOT, "scenes/test_track.json")) as f:
        track = {o["name"]: o for o in json.load(f)["objects"]}
    return [
        track["GameController"], track["EventSystem"], track["GameMenus"], track["LevelMenu"],
        {"name": "GroundDetection", "components": [{"type": "GroundDetection", "DefaultGroundConfig": default_ground or {
            "Caption": "Default", "Event": "event:/Tyres/Asphalt", "WheelStiffness": 0.9,
            "SlipParticles": "SurfaceEffects/TyreSmoke"}}]},
        {"name": "SurfaceEffects", "children": [
            {"template": "templates/effects/tyre_smoke.json", "name": "TyreSmoke"},
            {"template": "templates/effects/grass_bits.json", "name": "GrassBits"},
            {"template": "templates/effects/dirt_dust.json", "name": "DirtDust"}]},
    ]


def sun(rotation, intensity, color=None):
    c = {"type": "Light", "Type": 1, "Intensity": intensity}
    if color:
        c["Color"] = color
    return {"name": "Sun", "rotation": rotation, "components": [c]}


def box_part(size, offset, color=None, rotation=None, submesh=0, gen="box"):
    p = {"generator": gen, "size": r(list(size), 3), "offset": r(list(offset), 3)}
    if rotation:
        p["rotation"] = rotation
    if color:
        p["color"] = color
    if submesh:
        p["submesh"] = submesh
    return p


def slab(name, pos, size, material, ground=None, rotation=None, collider=True):
    """A box that is drawn, collides and (optionally) declares its surface."""
    o = {"name": name, "position": pos}
    if rotation:
        o["rotation"] = rotation
    comps = [{"type": "MeshFilter", "Generate": {"generator": "box", "size": size}},
             {"type": "MeshRenderer", "Materials": [material]}]
    if collider:
        comps.append({"type": "BoxCollider", "size": size})
    if ground:
        comps.append({"type": "ObjectGroundEntity", "GroundConfig": ground})
    o["components"] = comps
    return o


def tiles(prefix, center, length_axis, length, width, material, ground, max_tile=20.0, thickness=0.1, y=0.0,
          rotation_y=0.0):
    """A strip split into tiles of at most max_tile metres along its length; returns children."""
    n = max(1, int(math.ceil(length / max_tile - 1e-6)))
    seg = length / n
    out = []
    cy = math.cos(math.radians(rotation_y))
    sy = math.sin(math.radians(rotation_y))
    for i in range(n):
        t = -length / 2 + seg * (i + 0.5)
        if length_axis == "x":
            lx, lz = t, 0.0
            size = [seg, thickness, width]
        else:
            lx, lz = 0.0, t
            size = [width, thickness, seg]
        # rotation about +y turns forward (+z) towards +x
        wx = center[0] + lx * cy + lz * sy
        wz = center[2] - lx * sy + lz * cy
        out.append(slab(f"{prefix}_{i}", [wx, y, wz], size, material, ground,
                        rotation=[0, rotation_y, 0] if rotation_y else None))
    return out


def walls_around(half, height=2.4, thick=1.0, material="materials/concrete.json"):
    """Four walls at the edge of a square play area of half-size `half`."""
    objs = []
    for name, pos, size in (("WallNorth", [0, height / 2, half], [2 * half + thick, height, thick]),
                            ("WallSouth", [0, height / 2, -half], [2 * half + thick, height, thick]),
                            ("WallEast", [half, height / 2, 0], [thick, height, 2 * half + thick]),
                            ("WallWest", [-half, height / 2, 0], [thick, height, 2 * half + thick])):
        objs.append(slab(name, pos, size, material))
    return objs


def inst(template, name, pos, rot_y=0.0, overrides=None, rot=None):
    o = {"template": template, "name": name, "position": pos, "rotation": rot or [0, rot_y, 0]}
    if overrides:
        o["overrides"] = overrides
    return o


def recolor(material, path="", type_="MeshRenderer"):
    return [{"path": path, "type": type_, "fields": {"Materials": material if isinstance(material, list) else [material]}}]


class Terrain:
    """Height field and splat weights authored in Python, sampled the way the engine samples them."""

    def __init__(self, origin, size, res, alpha_res, layers):
        self.origin = origin
        self.size = size  # [x, maxHeight, z]
        self.res = res
        self.alpha_res = alpha_res
        self.layers = layers
        self.heights = [0.0] * (res * res)  # 0..1, index z * res + x
        self.alpha = [0.0] * (alpha_res * alpha_res * len(layers))

    def set_heights(self, fn):
        """fn(world x, world z) -> metres above the terrain origin."""
        for z in range(self.res):
            for x in range(self.res):
                wx = self.origin[0] + x / (self.res - 1) * self.size[0]
                wz = self.origin[2] + z / (self.res - 1) * self.size[2]
                h = fn(wx, wz) / self.size[1]
                self.heights[z * self.res + x] = min(1.0, max(0.0, h))

    def height(self, wx, wz):
        """World height at a point (bilinear, as the collider samples it)."""
        n = self.res
        fx = (wx - self.origin[0]) / self.size[0] * (n - 1)
        fz = (wz - self.origin[2]) / self.size[2] * (n - 1)
        fx = min(max(fx, 0), n - 1)
        fz = min(max(fz, 0), n - 1)
        x0 = min(int(fx), n - 2)
        z0 = min(int(fz), n - 2)
        tx, tz = fx - x0, fz - z0
        h = lambda x, z: self.heights[z * n + x]
        a = h(x0, z0) + (h(x0 + 1, z0) - h(x0, z0)) * tx
        b = h(x0, z0 + 1) + (h(x0 + 1, z0 + 1) - h(x0, z0 + 1)) * tx
        return self.origin[1] + (a + (b - a) * tz) * self.size[1]

    def paint(self, fn):
        """fn(world x, world z) -> list of layer weights for the alpha cell centred there."""
        L = len(self.layers)
        n = self.alpha_res
        for z in range(n):
            for x in range(n):
                wx = self.origin[0] + (x + 0.5) * self.size[0] / n
                wz = self.origin[2] + (z + 0.5) * self.size[2] / n
                w = fn(wx, wz)
                s = sum(w) or 1.0
                for l in range(L):
                    self.alpha[(z * n + x) * L + l] = round(w[l] / s, 2)

    def dominant(self):
        """One byte per cell: the heaviest layer, lowest index on ties; x-major order."""
        L = len(self.layers)
        n = self.alpha_res
        out = [0] * (n * n)
        for x in range(n):
            for z in range(n):
                w = self.alpha[(z * n + x) * L:(z * n + x) * L + L]
                best, bi = 0.0, 0
                for i, v in enumerate(w):
                    if v > best:
                        best, bi = v, i
                out[n * x + z] = bi
        return out

    def object(self, ground_configs, default_config):
        return {"name": "Terrain", "position": self.origin, "components": [
            {"type": "Terrain", "Size": self.size, "HeightmapResolution": self.res,
             "Heights": [round(h, 4) for h in self.heights], "NoiseAmplitude": 0,
             "AlphamapResolution": self.alpha_res, "Alphamaps": [round(a, 2) for a in self.alpha],
             "Layers": self.layers},
            {"type": "TerrainCollider"},
            {"type": "TerrainGroundEntity", "DefaultConfig": default_config,
             "GroundConfigs": [{"Caption": g["Caption"], "TextureIndex": i, "GroundConfig": g}
                               for i, g in enumerate(ground_configs)],
             "DominateTextures": self.dominant(), "StepX": self.size[0] / self.alpha_res,
             "StepZ": self.size[2] / self.alpha_res}]}


def tree_group(name, trees, material="materials/track/painted.json"):
    """Static trees merged into one mesh (trunks, then crowns), with a trunk collider each.
    trees: (x, ground y, z, scale, crown colour)."""
    parts, cols = [], []
    for i, (x, y, z, s, crown) in enumerate(trees):
        parts.append({"parts": [
            {"generator": "cylinder", "radius": 0.25 * s, "height": 3.4 * s, "segments": 7,
             "offset": [x, y + 1.7 * s, z], "color": [0.32, 0.24, 0.17, 1]},
            {"generator": "sphere", "radius": 2.4 * s, "segments": 9, "rings": 6,
             "offset": [x, y + 4.8 * s, z], "color": crown, "submesh": 1},
            {"generator": "sphere", "radius": 1.7 * s, "segments": 9, "rings": 6,
             "offset": [x + 0.7 * s, y + 6.2 * s, z + 0.3 * s], "color": crown, "submesh": 1}]})
        cols.append({"name": f"Trunk_{i}", "position": [x, y + 1.7 * s, z], "components": [
            {"type": "CapsuleCollider", "radius": 0.3 * s, "height": 3.4 * s}]})
    return {"name": name, "components": [
        {"type": "MeshFilter", "Generate": {"parts": parts}},
        {"type": "MeshRenderer", "Materials": [material, material]}], "children": cols}
