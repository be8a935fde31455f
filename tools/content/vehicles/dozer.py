from common import *

PAINT = 'materials/vehicles/dozer_paint.json'
STEEL = 'materials/vehicles/track_steel.json'
TRIM = 'materials/vehicles/trim_black.json'
CHROME = 'materials/vehicles/chrome.json'

ROAD_Z = [1.5, 0.5, -0.5, -1.5]
WHEELS = ['Wheel%s%d' % (s, i + 1) for s in ('L', 'R') for i in range(4)]


def wheels():
    out = []
    for s, x in (('L', -1.0), ('R', 1.0)):
        for i, z in enumerate(ROAD_Z):
            # No road wheel steers: the machine turns by driving its tracks at different speeds
            # (skid steering), and little sideways grip lets the track ends slide round.
            out.append(wheel('Wheel%s%d' % (s, i + 1), x, 0.39, z, 0.35, 60, 0.1, 460000, 29000,
                             friction(0.15, 1.2, 0.8, 1.0), friction(0.2, 0.6, 0.6, 0.5), 0, True, 6000, True,
                             view=None, health=500, damping=0.5, track=True))
    return out


def arc(cz, cy, r, a0, a1, n):
    return [(cz + r * math.cos(math.radians(a0 + (a1 - a0) * i / n)), cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / n)))
            for i in range(n + 1)]


def track_profile():
    # Side view of a track run (z forward, y up): flat on the ground, round over the front idler
    # and the rear sprocket.
    pts = [(-1.8, 0.0), (-0.9, 0.0), (0.0, 0.0), (0.9, 0.0), (1.8, 0.0)]
    pts += arc(1.9, 0.45, 0.45, -77, 90, 5)[1:]
    pts += [(0.6, 0.93), (-0.7, 0.96)]
    pts += arc(-1.95, 0.52, 0.52, 90, 250, 5)
    return pts


def tracks():
    prof = [[round(z, 3), round(y, 3)] for z, y in track_profile()]
    out = []
    for s, sx in (('Left', -1), ('Right', 1)):
        hubs = [cyl(0.3, 0.04, 'x', 16, offset=[0.29 * sx, 0.45, 1.9]), cyl(0.36, 0.04, 'x', 16, offset=[0.29 * sx, 0.52, -1.95])]
        hubs += [cyl(0.14, 0.03, 'x', 12, offset=[0.29 * sx, 0.2, z]) for z in ROAD_Z]
        out.append(node('Track' + s, [1.0 * sx, 0, 0], None, [
            mesh({'generator': 'extrude', 'profile': prof, 'length': 0.56, 'rotation': [0, -90, 0]}), renderer(STEEL)],
            [node('Hubs', None, None, [mesh(parts(*hubs)), renderer(PAINT)])]))
    return node('Tracks', children=out)


def blade_profile():
    # Side view of the moldboard: a curved plate leaning back, cutting edge at the bottom front.
    front = [(0.12, 0.1), (0.0, 0.32), (-0.06, 0.6), (-0.05, 0.9), (0.02, 1.15), (0.1, 1.3)]
    back = [(-0.06, 1.32), (-0.2, 1.1), (-0.26, 0.65), (-0.2, 0.25), (-0.04, 0.08)]
    return [[z, y] for z, y in front + back]


def blade():
    arms = [box([0.12, 0.16, 2.2], offset=[1.36 * sx, 0.55, -1.2]) for sx in (-1, 1)]
    return node('Blade', [0, 0, 2.75], None, [
        mesh({'generator': 'extrude', 'profile': blade_profile(), 'length': 3.0, 'rotation': [0, -90, 0]}),
        renderer(PAINT), boxcol([0, 0.8, -0.08], [3.0, 1.2, 0.3])], [
        node('Edge', [0, 0.12, 0.12], None, [mesh(box([3.0, 0.08, 0.06])), renderer(CHROME)]),
        node('Arms', None, None, [mesh(parts(*arms)), renderer(PAINT)]),
        node('Rams', None, None, [mesh(parts(*[cyl(0.07, 1.1, 'z', 12, offset=[0.55 * sx, 1.45, -0.6], rotation=[28, 0, 0])
                                               for sx in (-1, 1)])), renderer(CHROME)]),
    ])


def lamps():
    p = 'Lamps'
    L = []
    for s, sx in (('Left', -1), ('Right', 1)):
        L.append(lamp(p, 'Headlamp' + s, 'head', [0.5 * sx, 2.0, 1.92], rbox([0.2, 0.14, 0.05], 0.02, 3),
                      beam={'pitch': 10, 'range': 35}))
    for s, sx in (('Left', -1), ('Right', 1)):
        L.append(lamp(p, 'WorkLamp' + s, 'head', [0.62 * sx, 2.98, -0.14], rbox([0.18, 0.14, 0.07], 0.02, 3),
                      beam={'pitch': 16, 'range': 30, 'intensity': 7}))
    for s, sx in (('Left', -1), ('Right', 1)):
        L.append(lamp(p, 'TailLamp' + s, 'tail', [0.75 * sx, 1.15, -2.435], lamp_box(0.16, 0.12, 0.05)))
    L.append(lamp(p, 'IndicatorFrontLeft', 'left', [-1.2, 1.16, 2.0], lamp_box(0.1, 0.06, 0.08)))
    L.append(lamp(p, 'IndicatorFrontRight', 'right', [1.2, 1.16, 2.0], lamp_box(0.1, 0.06, 0.08)))
    for s, sx in (('Left', -1), ('Right', 1)):
        L.append(lamp(p, 'ReverseLamp' + s, 'reverse', [0.45 * sx, 1.15, -2.435], lamp_box(0.14, 0.1, 0.05)))
    L.append(lamp(p, 'IndicatorRearLeft', 'left', [-0.92, 1.15, -2.435], lamp_box(0.1, 0.1, 0.05), shadows=False))
    L.append(lamp(p, 'IndicatorRearRight', 'right', [0.92, 1.15, -2.435], lamp_box(0.1, 0.1, 0.05), shadows=False))
    return node('Lamps', children=L)


def glasses():
    p = 'Glass'
    return node('Glass', children=[
        glass(p, 'Windscreen', [0, 2.2, -0.16], None, box([1.36, 1.3, 0.02]), 60),
        glass(p, 'RearWindow', [0, 2.2, -1.84], None, box([1.36, 1.3, 0.02]), 60),
        glass(p, 'WindowLeft', [-0.72, 2.2, -1.0], None, box([0.02, 1.3, 1.6]), 55),
        glass(p, 'WindowRight', [0.72, 2.2, -1.0], None, box([0.02, 1.3, 1.6]), 55),
    ])


def build():
    body = node('Body', [0, 0, 0], None, [
        mesh(parts(rbox([1.44, 0.9, 4.0], 0.06, 9, offset=[0, 0.95, -0.1]),
                   rbox([1.3, 0.75, 2.0], 0.08, 9, offset=[0, 1.78, 0.9]),
                   rbox([1.9, 0.5, 0.35], 0.06, 7, offset=[0, 1.05, -2.25]),
                   rbox([0.6, 0.05, 4.1], 0.02, 7, offset=[-1.0, 1.1, 0.0]),
                   rbox([0.6, 0.05, 4.1], 0.02, 7, offset=[1.0, 1.1, 0.0]),
                   rbox([1.46, 0.1, 1.72], 0.03, 6, offset=[0, 1.42, -1.0]))),
        renderer(PAINT), boxcol([0, 0.95, -0.15], [2.56, 1.1, 4.5]), boxcol([0, 1.78, 0.9], [1.3, 0.75, 2.0])])
    cab = node('Cab', [0, 0, 0], None, [
        mesh(parts(*[box([0.08, 1.5, 0.08], offset=[0.72 * sx, 2.15, z]) for sx in (-1, 1) for z in (-0.15, -1.85)],
                   rbox([1.62, 0.12, 1.84], 0.04, 8, offset=[0, 2.95, -1.0]))),
        renderer(PAINT), boxcol([0, 2.2, -1.0], [1.44, 1.5, 1.7])],
        [node('Interior', [0, 0, 0], None, [
            mesh(parts(box([0.55, 0.12, 0.55], offset=[0, 1.72, -1.25]),
                       box([0.55, 0.6, 0.12], offset=[0, 2.05, -1.55], rotation=[-10, 0, 0]),
                       box([0.9, 0.5, 0.3], offset=[0, 1.72, -0.4]))),
            renderer('materials/vehicles/interior.json')])])
    bonnet = detachable('Bonnet', [0, 2.175, 0.9], rbox([1.2, 0.04, 1.8], 0.015, 8), PAINT, 40, 500, 2500,
                        [hinge([0, 0, -0.88], [1, 0, 0], -70, 0), hinge([0, 0, 0.88], [1, 0, 0], 0, 70)],
                        [[0, 0, 0.7], [-0.45, 0, 0.7], [0.45, 0, 0.7], [0, 0, -0.5]])
    sides = []
    for s, sx in (('Left', -1), ('Right', 1)):
        lo, hi = (-80, 0) if sx < 0 else (0, 80)
        sides.append(detachable('EnginePanel' + s, [0.665 * sx, 1.78, 0.85], rbox([0.04, 0.6, 1.6], 0.015, 6), PAINT, 25,
                                400, 2000, [hinge([0, 0.29, 0], [0, 0, 1], lo, hi)], [[0, 0, 0.6], [0, 0, -0.6]],
                                children=[node('Vents', [0.022 * sx, 0.0, 0.2], None, [
                                    mesh(parts(*[box([0.01, 0.035, 0.9], offset=[0, 0.09 * i, 0]) for i in range(-2, 3)])),
                                    renderer(TRIM)])]))
    bumper_r = detachable('BumperRear', [0, 0.62, -2.2], rbox([1.7, 0.2, 0.16], 0.05, 7), TRIM, 30, 500, 3000,
                          [hinge([-0.8, 0, 0.06], [0, 1, 0], -45, 45), hinge([0.8, 0, 0.06], [0, 1, 0], -45, 45)],
                          [[0, 0, -0.05], [-0.7, 0, -0.05], [0.7, 0, -0.05]])
    grille = node('Grille', [0, 1.72, 1.905], None, [mesh(parts(box([1.0, 0.52, 0.02]),
                                                                *[box([0.96, 0.025, 0.03], offset=[0, 0.08 * i, 0.01])
                                                                  for i in range(-3, 4)])), renderer(TRIM)])
    steering = node('SteeringWheel', [0, 2.0, -0.75], [-35, 0, 0], [mesh(cyl(0.16, 0.03, 'z', 18)), renderer(TRIM)])
    exhaust = node('Exhaust', [0.35, 2.85, 1.3], [-90, 0, 0], None, [
        node('Pipe', [0, 0, -0.36], None, [mesh(parts(cyl(0.07, 0.74, 'z', 12), cyl(0.1, 0.25, 'z', 12, offset=[0, 0, -0.1]))),
                                            renderer(TRIM)]),
        node('Backfire', None, None, [{'type': 'ParticleSystem', 'Looping': False, 'PlayOnAwake': False,
                                       'RateOverTime': 0, 'StartLifetime': 0.15, 'StartSpeed': 3, 'StartSize': 0.3,
                                       'StartColor': [1, 0.6, 0.2, 1], 'MaxParticles': 24}])])
    root = {
        'name': 'Bulldozer', 'tag': 'Untagged',
        'components': [
            {'type': 'RigidBody', 'mass': 15000, 'drag': 0.05, 'angularDrag': 0.3, 'interpolation': 1},
            {'type': 'CarController', 'DisplayName': 'Bulldozer', 'Wheels': WHEELS, 'COM': 'COM', 'BaseViews': ['Body'],
             'SteerWheelMaxAngle': 300, 'SteerWheel': 'SteeringWheel',
             'Engine': {'MaxMotorTorque': 700, 'EngineBrakeTorque': 150,
                        'MotorTorqueFromRpmCurve': [[0.6, 0.8], [1.0, 0.95], [1.4, 1.0], [1.8, 0.9], [2.1, 0.8]],
                        'MaxRPM': 2100, 'MinRPM': 650, 'RPMEngineToRPMWheelsFast': 2, 'RPMEngineToRPMWheelsSlow': 2.5,
                        'CutOffRPM': 2000, 'TargetCutOffRPM': 1880, 'CutOffTime': 0.2,
                        'BackFireParticles': ['Exhaust/Backfire'], 'ProbabilityBackfire': 0.01,
                        'RPMToNextGear': 1800, 'RPMToPrevGear': 1000},
             # Full lock at every speed it can reach; both pedals at a standstill pivot it.
             'Steer': steer_config(MaxSteerAngle=35, SteerLimitCurve=[[0, 1], [5, 1]], HelpDriftIntensity=0,
                                   HandBrakeAngularHelp=0.4, Mode=1, SkidTurnRate=0.8, SkidMinRadius=1.0,
                                   SkidSteerTorque=6000),
             'Gearbox': {'ChangeUpGearTime': 0.5, 'ChangeDownGearTime': 0.4, 'AutomaticGearBox': True,
                         'MaxForwardSlipToBlockChangeGear': 0.6, 'GearsRatio': [2.4, 1.55, 1.0],
                         'MainRatio': 22, 'ReversGearRatio': 2.4}},
            {'type': 'CarLighting', 'TurnsSwitchHalfRepeatTime': 0.4},
            damage_controller(['Cab/Interior', 'SteeringWheel'], WHEELS + ['Exhaust', 'Blade', 'Tracks'],
                              DamageFactor=1.2, DeformMultiplier=0.5, MaxDeformRadiusInMaxMag=1.4),
            # Steel plate all round: barely dents.
            crumple_zones((4000000, 8000000, 0, 0.2), (4000000, 8000000, 0, 0.2), (2500000, 6000000, 0, 0.15)),
        ],
        'children': [driver_seat([0, 2.35, -1.15]), node('COM', [0, 0.75, 0.2]), sfx([0, 1.6, 1.0]),
                     vfx([0.35, 2.9, 1.3], [-90, 0, 0]), body, cab, tracks(), blade(), glasses(), lamps(), bonnet] + sides +
                    [bumper_r, grille, steering, exhaust] + wheels(),
    }
    write('templates/vehicles/bulldozer.json', root)


if __name__ == '__main__':
    build()
