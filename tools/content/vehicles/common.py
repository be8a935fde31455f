"""Shared builders for the vehicle templates (authoring aid; outputs JSON under content/)."""
import copy
import json
import math
import os

# The content folder read and written; WF_CONTENT_ROOT points it at a copy (the in-step test does).
ROOT = os.environ.get('WF_CONTENT_ROOT') or os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..',
                                                         'content')
SEDAN = json.load(open(os.path.join(ROOT, 'templates/vehicles/sedan.json')))['root']


class OneLine(dict):
    """A small record written on a single line, as hand-authored tables of numbers are."""


def dumps(o, ind=0):
    sp = '  ' * ind
    if isinstance(o, OneLine):
        return '{' + ', '.join(json.dumps(k) + ': ' + dumps(v) for k, v in o.items()) + '}'
    if isinstance(o, dict):
        if not o:
            return '{}'
        items = [sp + '  ' + json.dumps(k) + ': ' + dumps(v, ind + 1) for k, v in o.items()]
        return '{\n' + ',\n'.join(items) + '\n' + sp + '}'
    if isinstance(o, list):
        if all(not isinstance(x, (list, dict)) for x in o):
            s = '[' + ', '.join(dumps(x) for x in o) + ']'
            if len(s) <= 110:
                return s
        items = [sp + '  ' + dumps(x, ind + 1) for x in o]
        return '[\n' + ',\n'.join(items) + '\n' + sp + ']'
    if isinstance(o, float):
        return repr(round(o, 4))
    return json.dumps(o)


def write(path, root):
    text = dumps({'type': 'Template', 'root': root}) + '\n'
    json.loads(text)
    with open(os.path.join(ROOT, path), 'w') as f:
        f.write(text)


def r4(v):
    return [round(x, 4) for x in v]


def node(name, position=None, rotation=None, components=None, children=None, **extra):
    n = {'name': name}
    n.update(extra)
    if position is not None:
        n['position'] = r4(position)
    if rotation is not None:
        n['rotation'] = r4(rotation)
    if components:
        n['components'] = components
    if children:
        n['children'] = children
    return n


def mesh(gen):
    return {'type': 'MeshFilter', 'Generate': gen}


def renderer(*mats, shadows=None):
    c = {'type': 'MeshRenderer', 'Materials': list(mats)}
    if shadows is not None:
        c['CastShadows'] = shadows
    return c


def rbox(size, radius, segments, offset=None, rotation=None):
    g = {'generator': 'roundedBox', 'size': r4(size), 'radius': radius, 'segments': segments}
    if offset is not None:
        g['offset'] = r4(offset)
    if rotation is not None:
        g['rotation'] = r4(rotation)
    return g


def box(size, offset=None, rotation=None):
    g = {'generator': 'box', 'size': r4(size)}
    if offset is not None:
        g['offset'] = r4(offset)
    if rotation is not None:
        g['rotation'] = r4(rotation)
    return g


def cyl(radius, height, axis, segments, offset=None, rotation=None):
    g = {'generator': 'cylinder', 'radius': radius, 'height': height, 'axis': axis, 'segments': segments}
    if offset is not None:
        g['offset'] = r4(offset)
    if rotation is not None:
        g['rotation'] = r4(rotation)
    return g


def parts(*ps):
    return {'parts': list(ps)}


def boxcol(center, size):
    return {'type': 'BoxCollider', 'center': r4(center), 'size': r4(size)}


# --- sound and effects, as on the sedan ---------------------------------------------------

def sfx(engine_pos):
    s = copy.deepcopy(next(c for c in SEDAN['children'] if c['name'] == 'SFX'))
    for ch in s['children']:
        if ch['name'] == 'Engine':
            ch['position'] = r4(engine_pos)
    return s


def vfx(exhaust_pos, exhaust_rot):
    v = copy.deepcopy(next(c for c in SEDAN['children'] if c['name'] == 'VFX'))
    for ch in v['children']:
        if ch['name'] == 'ExhaustSmoke':
            ch['position'] = r4(exhaust_pos)
            ch['rotation'] = r4(exhaust_rot)
    return v


# --- glass and lamps ------------------------------------------------------------------------

def glass(path, name, position, rotation, gen, health=40, material='materials/vehicles/glass_tinted.json',
          shards='templates/effects/shards_glass.json', sound='event:/Collisions/GlassBreak'):
    return node(name, position, rotation, [
        mesh(gen), renderer(material),
        {'type': 'GlassDO', 'Health': health, 'BrokenGlassMaterial': 'materials/lamps/broken.json',
         'SoundEvent': sound, 'ShardsParticles': path + '/' + name + '/Shards'}],
        [{'name': 'Shards', 'template': shards}])


LAMP = {
    # type: (off material, on material, shards)
    'head': (0, 'materials/headlamp.json', 'materials/lamps/head_soft.json', 'templates/effects/shards_lamp_clear.json'),
    'tail': (1, 'materials/lamps/tail_off.json', 'materials/lamps/brake_on.json', 'templates/effects/shards_lamp_red.json'),
    'left': (2, 'materials/vehicles/indicator.json', 'materials/lamps/indicator_on.json', 'templates/effects/shards_lamp_amber.json'),
    'right': (3, 'materials/vehicles/indicator.json', 'materials/lamps/indicator_on.json', 'templates/effects/shards_lamp_amber.json'),
    'reverse': (4, 'materials/headlamp.json', 'materials/lamps/reverse_on.json', 'templates/effects/shards_lamp_clear.json'),
}


def lamp(path, name, kind, position, gen, rotation=None, beam=None, health=30, shadows=None):
    t, off, on, shards = LAMP[kind]
    lo = {'type': 'LightObject', 'SoundEvent': 'event:/Collisions/LampBreak', 'CarLightType': t}
    children = []
    if kind == 'tail':
        # A red glow behind each tail lamp, a fifth lit with the side lights and all of it when
        # braking, as on the sedan.
        lo['TailShare'] = 0.2
        lo['LightGO'] = path + '/' + name + '/Glow'
        children.append(node('Glow', [0, 0, -0.12], None, [
            {'type': 'Light', 'Type': 2, 'Color': [1, 0.06, 0.02, 1], 'Intensity': 2, 'Range': 5, 'Shadows': False}]))
    lo.update({'OnLightMaterial': on, 'BrokenGlassMaterial': 'materials/lamps/broken.json', 'Health': health})
    if beam is not None:
        lo['LightGO'] = path + '/' + name + '/Beam'
        lo['IsSoftSwitch'] = True
        lo['Intensity'] = 3.5
        children.append(node('Beam', [0, 0, 0.05], [beam.get('pitch', 7), 0, 0], [
            {'type': 'Light', 'Type': 0, 'Color': [1, 0.93, 0.8, 1], 'Intensity': beam.get('intensity', 9),
             'Range': beam.get('range', 45), 'SpotAngle': beam.get('angle', 55), 'InnerSpotRatio': 0.45,
             'Shadows': False}]))
    lo['ShardsParticles'] = path + '/' + name + '/Shards'
    children.append({'name': 'Shards', 'template': shards})
    return node(name, position, rotation, [mesh(gen), renderer(off, shadows=shadows), lo], children)


def lamp_box(w, h, d=0.06, r=0.02):
    return rbox([w, h, d], r, 3)


# --- detachable parts -----------------------------------------------------------------------

def hinge(anchor, axis, lo, hi):
    return {'hingeAnchor': r4(anchor), 'hingeAxis': axis, 'useLimits': True, 'minLimit': lo, 'maxLimit': hi,
            'bounciness': 0.1}


def detachable(name, position, gen, material, mass, loose, brk, joints, checks, rotation=None, children=None,
               extra_components=None):
    comps = [mesh(gen), renderer(material),
             {'type': 'DetachableObject', 'Mass': mass, 'Drag': 0.05, 'AngularDrag': 0.5, 'LooseForce': loose,
              'BreakForce': brk, 'Joints': joints, 'DamageCheckPoints': [r4(c) for c in checks]}]
    comps += extra_components or []
    comps.append({'type': 'MeshCollider', 'enabled': False, 'convex': True})
    return node(name, position, rotation, comps, children)


# --- wheels ---------------------------------------------------------------------------------

def friction(ext_slip, ext, asym_slip, asym, stiff=1.0):
    return {'extremumSlip': ext_slip, 'extremumValue': ext, 'asymptoteSlip': asym_slip, 'asymptoteValue': asym,
            'stiffness': stiff}


def wheel(name, x, y, z, radius, mass, susp, spring, damper, fwd, side, steer, drive, brake, handbrake,
          view=None, health=40, damping=0.25, app=None, visual_angle=None, track=False):
    """`view`: dict(width, rim, spokes, segments, tyre, rim_mat) or None for a wheel hidden under a cover.
    `track`: a road wheel under a crawler track, which scrubs without tyre smoke, skid marks or squeal."""
    pw = {'type': 'PhysicsWheel', 'radius': radius, 'mass': mass, 'wheelDampingRate': damping,
          'suspensionDistance': susp, 'forceAppPointDistance': app if app is not None else round(radius * 0.37, 3),
          'suspensionSpring': {'spring': spring, 'damper': damper, 'targetPosition': 0.5},
          'forwardFriction': fwd, 'sidewaysFriction': side}
    w = {'type': 'Wheel', 'Health': health}
    if view is not None:
        w['WheelView'] = name + '/View'
    w.update({'SteerPercent': steer, 'DriveWheel': drive, 'MaxBrakeTorque': brake, 'HandBrakeWheel': handbrake})
    if track:
        w['Track'] = True
    if visual_angle is not None:
        w['MaxVisualDamageAngle'] = visual_angle
    children = None
    if view is not None:
        tyre = node('Tyre', [0, 0, 0], [0, 180 if x < 0 else 0, 0], [
            mesh({'generator': 'wheel', 'radius': radius, 'width': view['width'], 'rimRadius': view['rim'],
                  'spokes': view.get('spokes', 5), 'segments': view.get('segments', 28),
                  **({'sidewallRound': view['round']} if 'round' in view else {})}),
            renderer(view.get('tyre', 'materials/tyre.json'), view.get('rim_mat', 'materials/rim.json'))],
            view.get('extra'))
        children = [node('View', children=[tyre])]
    return node(name, [x, y, z], None, [pw, w], children)


def steer_config(**kw):
    s = copy.deepcopy(SEDAN['components'][1]['Steer'])
    s.update(kw)
    return s


def damage_controller(ignore_deform, ignore_find, **kw):
    d = copy.deepcopy(SEDAN['components'][3])
    d['IgnoreDeformMeshes'] = ignore_deform
    d['IgnoreFindInChildsMeshesAndColliders'] = ignore_find
    d.update(kw)
    return d


def crumple_zones(front, rear, side):
    """Each zone as (strength, stiffness, hardening, depth)."""
    def zone(z):
        return OneLine(zip(('Strength', 'Stiffness', 'Hardening', 'Depth'), z))
    return {'type': 'CrumpleZones', 'FrontZone': zone(front), 'RearZone': zone(rear), 'SideZone': zone(side)}


def driver_seat(position):
    """Where the driver sits: the eye point of the cockpit camera."""
    return node('DriverSeat', position)


def loft(profile, stations, subdivisions, offset=None, rotation=None, smooth=True):
    g = {'generator': 'loft', 'profile': [r4(p) for p in profile],
         'stations': [dict(zip(('z', 'scaleX', 'scaleY', 'offsetY'), [round(v, 4) for v in s])) for s in stations],
         'subdivisions': subdivisions}
    if not smooth:
        g['smooth'] = False
    if offset is not None:
        g['offset'] = r4(offset)
    if rotation is not None:
        g['rotation'] = r4(rotation)
    return g


def mirror_profile(right_half):
    """Closed profile from its right half listed bottom centre to top centre (x >= 0)."""
    left = [(-x, y) for (x, y) in reversed(right_half) if x > 1e-9]
    return list(right_half) + left
