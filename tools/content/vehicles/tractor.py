from common import *

PAINT = 'materials/vehicles/tractor_paint.json'
RIM = 'materials/vehicles/tractor_rim.json'
TRIM = 'materials/vehicles/trim_black.json'
WHEELS = ['WheelFL', 'WheelFR', 'WheelRL', 'WheelRR']


def wheels():
    out = []
    for name, x, z in (('WheelFL', -0.74, 1.5), ('WheelFR', 0.74, 1.5)):
        out.append(wheel(name, x, 0.52, z, 0.44, 30, 0.16, 107000, 8650,
                         friction(0.12, 1.0, 0.6, 0.75), friction(0.18, 0.95, 0.5, 0.75), 1, False, 1500, False,
                         view=dict(width=0.26, rim=0.26, spokes=6, segments=28, round=0.55, rim_mat=RIM), health=50,
                         damping=0.3))
    for name, x, z in (('WheelRL', -0.86, -0.8), ('WheelRR', 0.86, -0.8)):
        out.append(wheel(name, x, 0.85, z, 0.78, 90, 0.14, 184000, 13900,
                         friction(0.14, 1.1, 0.7, 0.85), friction(0.2, 1.0, 0.6, 0.8), 0, True, 4000, True,
                         view=dict(width=0.42, rim=0.5, spokes=8, segments=36, round=0.6, rim_mat=RIM), health=70,
                         damping=0.4))
    return out


def lamps():
    p = 'Lamps'
    L = []
    for s, sx in (('Left', -1), ('Right', 1)):
        L.append(lamp(p, 'Headlamp' + s, 'head', [0.25 * sx, 1.42, 1.89], rbox([0.18, 0.11, 0.04], 0.02, 3),
                      beam={'pitch': 6, 'range': 40}))
    for s, sx in (('Left', -1), ('Right', 1)):
        L.append(lamp(p, 'WorkLamp' + s, 'head', [0.56 * sx, 2.5, -0.12], rbox([0.16, 0.12, 0.06], 0.02, 3),
                      beam={'pitch': 14, 'range': 35, 'intensity': 7}))
    for s, sx in (('Left', -1), ('Right', 1)):
        L.append(lamp(p, 'TailLamp' + s, 'tail', [0.6 * sx, 1.55, -1.5], lamp_box(0.12, 0.12, 0.05)))
    L.append(lamp(p, 'IndicatorFrontLeft', 'left', [-0.45, 1.46, 1.8], lamp_box(0.05, 0.06, 0.1)))
    L.append(lamp(p, 'IndicatorFrontRight', 'right', [0.45, 1.46, 1.8], lamp_box(0.05, 0.06, 0.1)))
    for s, sx in (('Left', -1), ('Right', 1)):
        L.append(lamp(p, 'ReverseLamp' + s, 'reverse', [0.6 * sx, 1.41, -1.5], lamp_box(0.12, 0.09, 0.05)))
    L.append(lamp(p, 'IndicatorRearLeft', 'left', [-0.6, 1.69, -1.5], lamp_box(0.12, 0.09, 0.05), shadows=False))
    L.append(lamp(p, 'IndicatorRearRight', 'right', [0.6, 1.69, -1.5], lamp_box(0.12, 0.09, 0.05), shadows=False))
    return node('Lamps', children=L)


def glasses():
    p = 'Glass'
    return node('Glass', children=[
        glass(p, 'Windscreen', [0, 2.02, -0.2], None, box([1.13, 1.0, 0.02]), 50),
        glass(p, 'RearWindow', [0, 2.02, -1.45], None, box([1.13, 1.0, 0.02]), 50),
        glass(p, 'WindowLeft', [-0.6, 2.02, -0.825], None, box([0.02, 1.0, 1.18]), 45),
        glass(p, 'WindowRight', [0.6, 2.02, -0.825], None, box([0.02, 1.0, 1.18]), 45),
    ])


def fenders(sx):
    x = 0.88 * sx
    return [rbox([0.52, 0.05, 0.84], 0.02, 6, offset=[x, 1.66, -0.8]),
            rbox([0.52, 0.05, 0.62], 0.02, 5, offset=[x, 1.45, -0.16], rotation=[42, 0, 0]),
            rbox([0.52, 0.05, 0.62], 0.02, 5, offset=[x, 1.45, -1.44], rotation=[-42, 0, 0])]


def build():
    body = node('Body', [0, 0, 0], None, [
        mesh(parts(rbox([0.56, 0.4, 2.8], 0.05, 7, offset=[0, 0.75, 0.45]),
                   rbox([0.86, 0.62, 1.75], 0.08, 9, offset=[0, 1.25, 1.0]),
                   rbox([1.24, 0.1, 1.3], 0.03, 6, offset=[0, 1.3, -0.85]),
                   *fenders(-1), *fenders(1))),
        renderer(PAINT), boxcol([0, 1.0, 0.5], [0.9, 1.1, 2.9])])
    cab = node('Cab', [0, 0, 0], None, [
        mesh(parts(*[box([0.07, 1.22, 0.07], offset=[0.6 * sx, 1.95, z]) for sx in (-1, 1) for z in (-0.19, -1.46)],
                   rbox([1.42, 0.1, 1.46], 0.04, 7, offset=[0, 2.6, -0.82]),
                   rbox([1.2, 0.36, 0.06], 0.02, 5, offset=[0, 1.52, -0.19]))),
        renderer(PAINT), boxcol([0, 2.0, -0.82], [1.26, 1.3, 1.32])],
        [node('Interior', [0, 0, 0], None, [
            mesh(parts(box([0.5, 0.1, 0.5], offset=[0, 1.62, -1.05]),
                       box([0.5, 0.55, 0.1], offset=[0, 1.92, -1.3], rotation=[-10, 0, 0]),
                       box([0.08, 0.5, 0.08], offset=[0, 1.62, -0.4], rotation=[-30, 0, 0]))),
            renderer('materials/vehicles/interior.json')])])
    bonnet = detachable('Bonnet', [0, 1.585, 1.0], rbox([0.88, 0.04, 1.72], 0.015, 8), PAINT, 16, 300, 1200,
                        [hinge([0, 0, -0.84], [1, 0, 0], -70, 0), hinge([0, 0, 0.84], [1, 0, 0], 0, 70)],
                        [[0, 0, 0.7], [-0.35, 0, 0.7], [0.35, 0, 0.7], [0, 0, -0.4]])
    sides = []
    for s, sx in (('Left', -1), ('Right', 1)):
        lo, hi = (-80, 0) if sx < 0 else (0, 80)
        sides.append(detachable('EnginePanel' + s, [0.45 * sx, 1.24, 1.05], rbox([0.04, 0.52, 1.5], 0.015, 6), PAINT, 10,
                                260, 1000, [hinge([0, 0.25, 0], [0, 0, 1], lo, hi)], [[0, 0, 0.5], [0, 0, -0.5]],
                                children=[node('Vents', [0.022 * sx, 0.05, 0.1], None, [
                                    mesh(parts(*[box([0.01, 0.03, 0.8], offset=[0, 0.08 * i, 0]) for i in range(-2, 3)])),
                                    renderer(TRIM)])]))
    weights = detachable('BumperFront', [0, 0.72, 2.05], rbox([0.92, 0.4, 0.3], 0.05, 7), TRIM, 60, 400, 3000,
                         [hinge([-0.4, 0, -0.12], [0, 1, 0], -40, 40), hinge([0.4, 0, -0.12], [0, 1, 0], -40, 40)],
                         [[0, 0, 0.1], [-0.35, 0, 0.1], [0.35, 0, 0.1]])
    grille = node('Grille', [0, 1.2, 1.882], None, [mesh(parts(box([0.7, 0.46, 0.02]),
                                                               *[box([0.66, 0.02, 0.03], offset=[0, 0.07 * i, 0.01])
                                                                 for i in range(-3, 4)])),
                                                    renderer(TRIM)])
    axle = node('FrontAxle', [0, 0.5, 1.5], None, [mesh(box([1.3, 0.12, 0.14])), renderer(TRIM)])
    steering = node('SteeringWheel', [0, 1.85, -0.5], [-40, 0, 0], [mesh(cyl(0.19, 0.03, 'z', 20)), renderer(TRIM)])
    exhaust = node('Exhaust', [0.28, 2.42, 1.45], [-90, 0, 0], None, [
        node('Pipe', [0, 0, -0.43], None, [mesh(parts(cyl(0.055, 0.9, 'z', 12),
                                                       cyl(0.075, 0.3, 'z', 12, offset=[0, 0, -0.05]))),
                                            renderer('materials/vehicles/chrome.json')]),
        node('Backfire', None, None, [{'type': 'ParticleSystem', 'Looping': False, 'PlayOnAwake': False,
                                       'RateOverTime': 0, 'StartLifetime': 0.15, 'StartSpeed': 3, 'StartSize': 0.25,
                                       'StartColor': [1, 0.6, 0.2, 1], 'MaxParticles': 24}])])
    hitch = node('Hitch', children=[
        node('TowBar', [0, 0.62, -1.45], None, [mesh(box([0.1, 0.1, 1.0])), renderer(TRIM)]),
        node('TowBall', [0, 0.64, -1.95], None, [mesh({'generator': 'sphere', 'radius': 0.05}),
                                                  renderer('materials/vehicles/chrome.json')]),
        node('TrailerConnector', [0, 0.64, -1.95], None, [{'type': 'SphereCollider', 'isTrigger': True, 'radius': 0.8}],
             layer=10)])
    root = {
        'name': 'Tractor', 'tag': 'Untagged',
        'components': [
            {'type': 'RigidBody', 'mass': 3500, 'drag': 0.03, 'angularDrag': 0.15, 'interpolation': 1},
            {'type': 'CarController', 'DisplayName': 'Farm Tractor', 'RollingResistance': 0.015,
             'Wheels': WHEELS, 'COM': 'COM', 'BaseViews': ['Body'],
             'TrailerConnectorMask': 512, 'TrailerConnectorPosition': 'Hitch/TrailerConnector',
             'SteerWheelMaxAngle': 540, 'SteerWheel': 'SteeringWheel',
             # A diesel that pulls hardest low down and runs out of breath at 2500 rpm.
             'Engine': {'MaxMotorTorque': 450, 'EngineBrakeTorque': 110,
                        'MotorTorqueFromRpmCurve': [[0.6, 0.78], [1.0, 0.95], [1.4, 1.0], [1.8, 0.94], [2.2, 0.8],
                                                    [2.5, 0.7]],
                        'MaxRPM': 2500, 'MinRPM': 650, 'RPMEngineToRPMWheelsFast': 2.5, 'RPMEngineToRPMWheelsSlow': 3,
                        'CutOffRPM': 2400, 'TargetCutOffRPM': 2250, 'CutOffTime': 0.15,
                        'BackFireParticles': ['Exhaust/Backfire'], 'ProbabilityBackfire': 0.02,
                        'RPMToNextGear': 2150, 'RPMToPrevGear': 1100},
             'Steer': steer_config(MaxSteerAngle=42, SteerLimitCurve=[[0, 1], [6, 0.8], [12, 0.55]],
                                   HelpDriftIntensity=0.5),
             'Gearbox': {'ChangeUpGearTime': 0.4, 'ChangeDownGearTime': 0.3, 'AutomaticGearBox': True,
                         'MaxForwardSlipToBlockChangeGear': 0.5, 'GearsRatio': [2.9, 2.0, 1.45, 1.1, 0.82],
                         'MainRatio': 21, 'ReversGearRatio': 2.9}},
            {'type': 'CarLighting', 'TurnsSwitchHalfRepeatTime': 0.4},
            damage_controller(['Cab/Interior', 'SteeringWheel'], WHEELS + ['Exhaust', 'Hitch', 'FrontAxle'],
                              DamageFactor=2.0, DeformMultiplier=0.4),
            # A heavy frame: the body gives little before the zone is spent.
            crumple_zones((900000, 2000000, 0, 0.35), (900000, 2000000, 0, 0.3), (400000, 1000000, 0, 0.25)),
        ],
        'children': [driver_seat([0, 2.15, -0.9]), node('COM', [0, 0.8, -0.35]), sfx([0, 1.2, 1.2]),
                     vfx([0.28, 2.45, 1.45], [-90, 0, 0]), body, cab, glasses(), lamps(), bonnet] + sides +
                    [weights, grille, axle, steering, exhaust, hitch] + wheels(),
    }
    write('templates/vehicles/tractor.json', root)


if __name__ == '__main__':
    build()
