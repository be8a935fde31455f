"""Prop templates (content/templates/props), their shared meshes and the level materials."""
from common import write, box_part

M = "materials/track/"
P = "templates/props/"
MESH = "templates/props/meshes/"


def material(name, **fields):
    d = {"type": "Material"}
    d.update(fields)
    write(M + name + ".json", d)


def mesh(name, desc):
    d = {"type": "Mesh"}
    d.update(desc)
    write(MESH + name + ".json", d)
    return MESH + name + ".json"


def template(name, root):
    write(P + name + ".json", {"type": "Template", "root": root})


# Street lamp: a post whose head shines down the street. Lamps are static, so a level merges
# the posts of a street into one mesh and keeps a collider and a light per lamp.
STREET_LAMP_PARTS = [
    {"generator": "cylinder", "radius": 0.16, "height": 0.5, "segments": 10, "offset": [0, 0.25, 0]},
    {"generator": "cylinder", "radius": 0.08, "height": 6.2, "segments": 10, "offset": [0, 3.1, 0]},
    box_part([0.08, 0.08, 1.6], [0, 6.15, 0.75]),
    box_part([0.34, 0.14, 0.7], [0, 6.12, 1.45]),
    box_part([0.28, 0.03, 0.6], [0, 6.04, 1.45], submesh=1)]
STREET_LAMP_MATERIALS = ["materials/metal_pole.json", M + "street_glow.json"]
STREET_LAMP_COLLIDER = {"type": "CapsuleCollider", "center": [0, 3.1, 0], "radius": 0.12, "height": 6.2}
STREET_LAMP_LIGHT = {"name": "Light", "position": [0, 5.9, 1.45], "rotation": [90, 0, 0], "components": [
    {"type": "Light", "Type": 0, "Color": [1.0, 0.78, 0.5, 1], "Intensity": 8.0, "Range": 20, "SpotAngle": 125,
     "InnerSpotRatio": 0.5}]}


def materials():
    material("hay", Color=[0.82, 0.7, 0.45, 1], Texture=M + "straw.json", Tiling=[2, 2], Smoothness=0.05)
    write(M + "straw.json", {"type": "Texture", "generator": "noise", "size": 64, "colorA": [0.92, 0.8, 0.5, 1],
                             "colorB": [0.72, 0.58, 0.3, 1], "scale": 16, "contrast": 1.3, "seed": 11})
    material("wood", Color=[0.55, 0.42, 0.3, 1], Smoothness=0.1)
    material("roof_metal", Color=[0.85, 0.85, 0.87, 1], Metallic=0.25, Smoothness=0.4)
    material("barrel_red", Color=[0.72, 0.1, 0.06, 1], Metallic=0.5, Smoothness=0.55)
    material("barrel_blue", Color=[0.1, 0.28, 0.65, 1], Metallic=0.5, Smoothness=0.55)
    material("barrel_yellow", Color=[0.9, 0.7, 0.08, 1], Metallic=0.5, Smoothness=0.55)
    # Walls take their tint from vertex colours so one material serves every building.
    material("building_wall", Color=[1, 1, 1, 1], Texture="textures/concrete.json", Tiling=[6, 6], Smoothness=0.1)
    # Lit and unlit windows are vertex colours on one unlit material: one draw for all of a block.
    material("window_glow", Color=[1, 1, 1, 1], Unlit=True, CastShadows=False)
    material("sidewalk", Color=[0.82, 0.8, 0.76, 1], Texture="textures/concrete.json", Tiling=[10, 10],
             Smoothness=0.1)
    material("painted", Color=[1, 1, 1, 1], Smoothness=0.3)
    material("floodlight_glow", Color=[1, 1, 1, 1], EmissionColor=[6, 6, 5.5, 1], Unlit=True, CastShadows=False)
    material("street_glow", Color=[1, 0.85, 0.6, 1], EmissionColor=[4, 3, 1.6, 1], Unlit=True, CastShadows=False)
    material("arena_concrete", Color=[0.6, 0.6, 0.62, 1], Texture="textures/concrete.json", Tiling=[12, 12],
             Smoothness=0.2)
    material("hazard_stripes", Color=[1, 1, 1, 1], Texture=M + "stripes_hazard.json", Tiling=[4, 1],
             Smoothness=0.3)
    # Boards that glow by their vertex colours (advertising panels round the arena wall).
    material("hazard_glow", Color=[0.8, 0.8, 0.8, 1], Texture=M + "stripes_hazard.json", Tiling=[4, 1], Unlit=True,
             CastShadows=False)
    write(M + "stripes_hazard.json", {"type": "Texture", "generator": "stripes", "size": 64,
                                       "colorA": [0.95, 0.75, 0.05, 1], "colorB": [0.08, 0.08, 0.08, 1],
                                       "scale": 4})


def props():
    # Wooden crate, 1 m.
    m = mesh("crate", {"generator": "box", "size": [1.0, 1.0, 1.0]})
    template("crate", {"name": "Crate", "components": [
        {"type": "MeshFilter", "Mesh": m},
        {"type": "MeshRenderer", "Materials": ["materials/crate.json"]},
        {"type": "BoxCollider", "size": [1.0, 1.0, 1.0]},
        {"type": "RigidBody", "mass": 40}]})

    # Steel drum: the hull of its own mesh, so it stands, tips and rolls like a drum.
    m = mesh("barrel", {"parts": [
        {"generator": "cylinder", "radius": 0.29, "height": 0.88, "segments": 16},
        {"generator": "cylinder", "radius": 0.3, "height": 0.04, "segments": 16, "offset": [0, 0.22, 0]},
        {"generator": "cylinder", "radius": 0.3, "height": 0.04, "segments": 16, "offset": [0, -0.22, 0]}]})
    template("barrel", {"name": "Barrel", "components": [
        {"type": "MeshFilter", "Mesh": m},
        {"type": "MeshRenderer", "Materials": [M + "barrel_red.json"]},
        {"type": "MeshCollider", "convex": True},
        {"type": "RigidBody", "mass": 30}]})

    # Traffic cone.
    m = mesh("cone", {"parts": [
        {"generator": "box", "size": [0.4, 0.04, 0.4], "offset": [0, -0.28, 0]},
        {"generator": "cylinder", "radius": 0.14, "height": 0.56, "segments": 12}]})
    template("cone", {"name": "Cone", "components": [
        {"type": "MeshFilter", "Mesh": m},
        {"type": "MeshRenderer", "Materials": ["materials/track/cone.json"]},
        {"type": "BoxCollider", "size": [0.36, 0.6, 0.36]},
        {"type": "RigidBody", "mass": 4}]})

    # Plastic road barrier, water-filled.
    m = mesh("barrier", {"parts": [
        {"generator": "roundedBox", "size": [0.5, 0.55, 1.8], "radius": 0.08, "segments": 2, "offset": [0, -0.12, 0]},
        {"generator": "roundedBox", "size": [0.3, 0.3, 1.7], "radius": 0.06, "segments": 2, "offset": [0, 0.28, 0]}]})
    template("barrier", {"name": "Barrier", "components": [
        {"type": "MeshFilter", "Mesh": m},
        {"type": "MeshRenderer", "Materials": ["materials/track/barrier_red.json"]},
        {"type": "BoxCollider", "size": [0.5, 0.8, 1.8]},
        {"type": "RigidBody", "mass": 90}]})

    # Stack of three old tyres.
    m = mesh("tyre_stack", {"parts": [
        {"generator": "cylinder", "radius": 0.36, "height": 0.24, "segments": 14, "offset": [0, -0.25, 0]},
        {"generator": "cylinder", "radius": 0.36, "height": 0.24, "segments": 14, "offset": [0, 0.0, 0]},
        {"generator": "cylinder", "radius": 0.36, "height": 0.24, "segments": 14, "offset": [0, 0.25, 0]}]})
    template("tyre_stack", {"name": "TyreStack", "components": [
        {"type": "MeshFilter", "Mesh": m},
        {"type": "MeshRenderer", "Materials": ["materials/tyre.json"]},
        {"type": "MeshCollider", "convex": True},
        {"type": "RigidBody", "mass": 36}]})

    # Round hay bale standing on end (so it stays put on a slope), and a small square bale for stacks.
    m = mesh("hay_round", {"generator": "cylinder", "radius": 0.75, "height": 1.2, "segments": 16})
    template("hay_bale_round", {"name": "HayBaleRound", "components": [
        {"type": "MeshFilter", "Mesh": m},
        {"type": "MeshRenderer", "Materials": [M + "hay.json"]},
        {"type": "MeshCollider", "convex": True},
        {"type": "RigidBody", "mass": 250}]})
    m = mesh("hay_square", {"generator": "roundedBox", "size": [1.0, 0.45, 0.5], "radius": 0.05, "segments": 2})
    template("hay_bale_square", {"name": "HayBaleSquare", "components": [
        {"type": "MeshFilter", "Mesh": m},
        {"type": "MeshRenderer", "Materials": [M + "hay.json"]},
        {"type": "BoxCollider", "size": [1.0, 0.45, 0.5]},
        {"type": "RigidBody", "mass": 22}]})

    # A 3 m section of post-and-rail fence: its posts hold it upright until a hit snaps them.
    m = mesh("fence", {"parts": [
        box_part([0.12, 1.2, 0.12], [0, 0.6, -1.45]),
        box_part([0.12, 1.2, 0.12], [0, 0.6, 1.45]),
        box_part([0.05, 0.14, 3.0], [0, 1.0, 0]),
        box_part([0.05, 0.14, 3.0], [0, 0.55, 0])]})
    template("fence", {"name": "Fence", "components": [
        {"type": "MeshFilter", "Mesh": m},
        {"type": "MeshRenderer", "Materials": [M + "wood.json"]},
        {"type": "BoxCollider", "center": [0, 0.6, 0], "size": [0.14, 1.2, 3.0]},
        {"type": "RigidBody", "mass": 45, "continuousCollision": True},
        {"type": "ConfigurableJoint", "anchor": [0, 0, 0], "breakForce": 5000, "breakTorque": 2500,
         "xMotion": 0, "yMotion": 0, "zMotion": 0, "angularXMotion": 0, "angularYMotion": 0, "angularZMotion": 0}]})

    # Parked car: a car-shaped body to crash into (no engine, no damage model), paint by override.
    m = mesh("parked_car", {"parts": [
        {"generator": "roundedBox", "size": [1.76, 0.62, 4.3], "radius": 0.12, "segments": 3, "offset": [0, 0.62, 0]},
        {"generator": "roundedBox", "size": [1.56, 0.5, 2.1], "radius": 0.14, "segments": 3, "offset": [0, 1.15, -0.2]},
        {"generator": "box", "size": [1.6, 0.4, 0.05], "offset": [0, 1.15, 0.87], "rotation": [-28, 0, 0], "submesh": 1},
        {"generator": "box", "size": [1.6, 0.36, 0.05], "offset": [0, 1.15, -1.27], "rotation": [25, 0, 0], "submesh": 1},
        {"generator": "box", "size": [1.58, 0.34, 1.8], "offset": [0, 1.17, -0.2], "submesh": 1},
        {"generator": "cylinder", "radius": 0.33, "height": 0.22, "segments": 14, "axis": "x", "offset": [-0.78, 0.33, 1.35], "submesh": 2},
        {"generator": "cylinder", "radius": 0.33, "height": 0.22, "segments": 14, "axis": "x", "offset": [0.78, 0.33, 1.35], "submesh": 2},
        {"generator": "cylinder", "radius": 0.33, "height": 0.22, "segments": 14, "axis": "x", "offset": [-0.78, 0.33, -1.35], "submesh": 2},
        {"generator": "cylinder", "radius": 0.33, "height": 0.22, "segments": 14, "axis": "x", "offset": [0.78, 0.33, -1.35], "submesh": 2}]})
    template("parked_car", {"name": "ParkedCar", "components": [
        {"type": "MeshFilter", "Mesh": m},
        {"type": "MeshRenderer", "Materials": ["materials/car_paint_blue.json", "materials/car_glass.json",
                                               "materials/tyre.json"]},
        {"type": "BoxCollider", "center": [0, 0.62, 0], "size": [1.76, 0.62, 4.3]},
        {"type": "BoxCollider", "center": [0, 1.15, -0.2], "size": [1.56, 0.5, 2.1]},
        {"type": "BoxCollider", "center": [0, 0.33, 0], "size": [1.7, 0.66, 3.0]},
        {"type": "RigidBody", "mass": 1150, "angularDrag": 0.3}]})

    # Floodlight mast: a lattice-like post with a bank of lamps aimed down at the floor.
    m = mesh("floodlight", {"parts": [
        box_part([0.9, 0.6, 0.9], [0, 0.3, 0]),
        {"generator": "cylinder", "radius": 0.22, "height": 16, "segments": 10, "offset": [0, 8, 0]},
        box_part([3.2, 1.4, 0.3], [0, 16.4, 0.3], rotation=[35, 0, 0]),
        box_part([3.0, 1.2, 0.05], [0, 16.3, 0.48], rotation=[35, 0, 0], submesh=1)]})
    template("floodlight", {"name": "Floodlight", "components": [
        {"type": "MeshFilter", "Mesh": m},
        {"type": "MeshRenderer", "Materials": ["materials/metal_pole.json", M + "floodlight_glow.json"]},
        {"type": "CapsuleCollider", "center": [0, 8, 0], "radius": 0.3, "height": 16}],
        "children": [
            {"name": "BeamLeft", "position": [-1.0, 16.2, 0.7], "rotation": [38, -8, 0], "components": [
                {"type": "Light", "Type": 0, "Color": [0.95, 0.97, 1.0, 1], "Intensity": 4.5, "Range": 100,
                 "SpotAngle": 70, "InnerSpotRatio": 0.45}]},
            {"name": "BeamRight", "position": [1.0, 16.2, 0.7], "rotation": [38, 8, 0], "components": [
                {"type": "Light", "Type": 0, "Color": [0.95, 0.97, 1.0, 1], "Intensity": 4.5, "Range": 100,
                 "SpotAngle": 70, "InnerSpotRatio": 0.45}]}]})

    # Steel bollard held upright by a joint that snaps in a real hit.
    m = mesh("bollard", {"parts": [
        {"generator": "cylinder", "radius": 0.11, "height": 1.0, "segments": 12},
        {"generator": "cylinder", "radius": 0.115, "height": 0.12, "segments": 12, "offset": [0, 0.3, 0],
         "color": [0.95, 0.75, 0.1, 1]}]})
    template("bollard", {"name": "Bollard", "components": [
        {"type": "MeshFilter", "Mesh": m},
        {"type": "MeshRenderer", "Materials": ["materials/metal_pole.json"]},
        {"type": "CapsuleCollider", "radius": 0.11, "height": 1.0},
        {"type": "RigidBody", "mass": 35},
        {"type": "ConfigurableJoint", "anchor": [0, -0.5, 0], "breakForce": 9000, "breakTorque": 4000,
         "xMotion": 0, "yMotion": 0, "zMotion": 0, "angularXMotion": 0, "angularYMotion": 0, "angularZMotion": 0}]})

    # Traffic lights: a post with a signal head; the post snaps off in a hit like a bollard.
    # Two variants, showing red or green, so crossing streets can show opposite signals.
    for name, lit in (("traffic_light_red", 0), ("traffic_light_green", 2)):
        glow = []
        for k, (on, off) in enumerate(((([1.0, 0.1, 0.05, 1]), [0.18, 0.03, 0.02, 1]),
                                       ([1.0, 0.6, 0.05, 1], [0.18, 0.11, 0.02, 1]),
                                       ([0.15, 1.0, 0.35, 1], [0.03, 0.16, 0.06, 1]))):
            glow.append(box_part([0.2, 0.2, 0.03], [0, 3.55 - 0.28 * k, 0.17], color=on if k == lit else off,
                                 submesh=1))
        m = mesh(name, {"parts": [
            {"generator": "cylinder", "radius": 0.07, "height": 3.2, "segments": 10, "offset": [0, 1.6, 0]},
            box_part([0.32, 0.95, 0.3], [0, 3.28, 0])] + glow})
        template(name, {"name": "TrafficLight", "components": [
            {"type": "MeshFilter", "Mesh": m},
            {"type": "MeshRenderer", "Materials": ["materials/metal_pole.json", M + "window_glow.json"]},
            {"type": "CapsuleCollider", "center": [0, 1.9, 0], "radius": 0.16, "height": 3.8},
            {"type": "RigidBody", "mass": 80, "continuousCollision": True},
            {"type": "ConfigurableJoint", "anchor": [0, 0, 0], "breakForce": 12000, "breakTorque": 6000,
             "xMotion": 0, "yMotion": 0, "zMotion": 0, "angularXMotion": 0, "angularYMotion": 0,
             "angularZMotion": 0}]})


if __name__ == "__main__":
    materials()
    props()
