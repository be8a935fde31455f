from common import *

PAINT = 'materials/vehicles/sport_paint.json'
TRIM = 'materials/vehicles/trim_black.json'

body_half = [(0, 0), (0.3, 0), (0.6, 0), (0.82, 0), (0.92, 0.06), (0.96, 0.2), (0.965, 0.4), (0.955, 0.6),
             (0.93, 0.75), (0.88, 0.87), (0.8, 0.95), (0.68, 0.99), (0.5, 1.0), (0.3, 1.0), (0.1, 1.0), (0, 1.0)]
body_stations = [(2.20, 0.84, 0.20, 0.40), (2.02, 0.95, 0.27, 0.40), (1.55, 1.0, 0.33, 0.40), (0.75, 1.0, 0.37, 0.40),
                 (-0.2, 1.0, 0.39, 0.40), (-1.2, 1.02, 0.45, 0.40), (-1.85, 1.0, 0.43, 0.40), (-2.17, 0.94, 0.36, 0.42)]
cabin_half = [(0, 0), (0.4, 0), (0.76, 0), (0.74, 0.3), (0.69, 0.62), (0.61, 0.88), (0.5, 1.0), (0.25, 1.0), (0, 1.0)]
cabin_stations = [(0.80, 0.95, 0.02, 0.76), (0.55, 0.97, 0.16, 0.765), (0.20, 0.98, 0.33, 0.77), (-0.20, 1.0, 0.40, 0.78),
                  (-0.65, 0.99, 0.38, 0.79), (-1.15, 0.97, 0.22, 0.80), (-1.40, 0.95, 0.05, 0.805), (-1.50, 0.94, 0.01, 0.805)]

WHEELS = ['WheelFL', 'WheelFR', 'WheelRL', 'WheelRR']


def wheels():
    out = []
    for name, x, z, front in (('WheelFL', -0.8, 1.32, True), ('WheelFR', 0.8, 1.32, True),
                              ('WheelRL', -0.8, -1.22, False), ('WheelRR', 0.8, -1.22, False)):
        if front:
            fwd, side = friction(0.12, 1.1, 0.6, 0.8), friction(0.17, 1.1, 0.5, 0.8)
            spring, damper, view = 50000, 4000, dict(width=0.245, rim=0.245, spokes=10, segments=30, round=0.3)
        else:
            fwd, side = friction(0.12, 1.35, 0.6, 0.95), friction(0.17, 1.25, 0.5, 0.95)
            spring, damper, view = 60000, 4400, dict(width=0.285, rim=0.245, spokes=10, segments=30, round=0.3)
        out.append(wheel(name, x, 0.40, z, 0.33, 20, 0.14, spring, damper, fwd, side,
                         1 if front else 0, not front, 2000, not front, view=view))
    return out


def lamps():
    p = 'Lamps'
    L = []
    for s, sx in (('Left', -1), ('Right', 1)):
        L.append(lamp(p, 'Headlamp' + s, 'head', [0.6 * sx, 0.635, 2.1], rbox([0.42, 0.06, 0.14], 0.025, 3),
                      rotation=[20, 0, 0], beam={'pitch': -13}))
    for s, sx in (('Left', -1), ('Right', 1)):
        L.append(lamp(p, 'TailLamp' + s, 'tail', [0.55 * sx, 0.7, -2.185], lamp_box(0.5, 0.07, 0.05)))
    L.append(lamp(p, 'IndicatorFrontLeft', 'left', [-0.86, 0.5, 2.03], lamp_box(0.1, 0.05, 0.1)))
    L.append(lamp(p, 'IndicatorFrontRight', 'right', [0.86, 0.5, 2.03], lamp_box(0.1, 0.05, 0.1)))
    for s, sx in (('Left', -1), ('Right', 1)):
        L.append(lamp(p, 'ReverseLamp' + s, 'reverse', [0.2 * sx, 0.7, -2.185], lamp_box(0.16, 0.06, 0.05)))
    L.append(lamp(p, 'IndicatorRearLeft', 'left', [-0.86, 0.7, -2.16], lamp_box(0.1, 0.07, 0.05), shadows=False))
    L.append(lamp(p, 'IndicatorRearRight', 'right', [0.86, 0.7, -2.16], lamp_box(0.1, 0.07, 0.05), shadows=False))
    return node('Lamps', children=L)


def glasses():
    p = 'Glass'
    return node('Glass', children=[
        glass(p, 'Windscreen', [0, 0.965, 0.48], [28, 0, 0], box([1.3, 0.02, 0.66]), 45),
        glass(p, 'RearWindow', [0, 1.045, -1.0], [-19, 0, 0], box([1.2, 0.02, 0.8]), 45),
        glass(p, 'WindowLeft', [-0.728, 0.96, -0.15], [0, 0, -18], box([0.02, 0.2, 0.9]), 35),
        glass(p, 'WindowRight', [0.728, 0.96, -0.15], [0, 0, 18], box([0.02, 0.2, 0.9]), 35),
    ])


def doors():
    out = []
    for s, sx in (('Left', -1), ('Right', 1)):
        lo, hi = (0, 75) if sx < 0 else (-75, 0)
        out.append(detachable('Door' + s, [0.985 * sx, 0.6, 0.2], rbox([0.04, 0.34, 1.12], 0.015, 3), PAINT, 24, 320, 2500,
                              [hinge([0, 0, 0.55], [0, 1, 0], lo, hi)], [[0, 0, 0.35], [0, 0, -0.35]]))
    return out


def build():
    p = mirror_profile(body_half)
    body = node('Body', [0, 0, 0], None, [
        mesh(parts(loft(p, body_stations, 5),
                   rbox([0.12, 0.24, 1.76], 0.04, 3, offset=[-0.9, 0.29, 0.05]),
                   rbox([0.12, 0.24, 1.76], 0.04, 3, offset=[0.9, 0.29, 0.05]),
                   box([1.6, 0.08, 3.4], offset=[0, 0.22, 0.0]),
                   rbox([1.5, 0.04, 0.22], 0.015, 3, offset=[0, 0.855, -2.05], rotation=[-8, 0, 0]))),
        renderer(PAINT), boxcol([0, 0.52, 0.02], [1.9, 0.6, 4.42])])
    cabin = node('Cabin', [0, 0, 0], None, [
        mesh(loft(mirror_profile(cabin_half), cabin_stations, 4)), renderer(PAINT),
        boxcol([0, 0.98, -0.3], [1.5, 0.4, 1.8])])
    bonnet = detachable('Bonnet', [0, 0.748, 1.5], rbox([1.46, 0.035, 1.15], 0.015, 3), PAINT, 12, 260, 900,
                        [hinge([0, 0, -0.56], [1, 0, 0], -70, 0), hinge([0, 0, 0.56], [1, 0, 0], 0, 70)],
                        [[0, 0, 0.45], [-0.55, 0, 0.45], [0.55, 0, 0.45], [0, 0, -0.3]], rotation=[4.9, 0, 0])
    boot = detachable('BootLid', [0, 0.848, -1.8], rbox([1.4, 0.035, 0.6], 0.015, 3), PAINT, 8, 260, 900,
                      [hinge([0, 0, 0.29], [1, 0, 0], 0, 70), hinge([0, 0, -0.29], [1, 0, 0], -70, 0)],
                      [[0, 0, -0.25], [-0.55, 0, -0.25], [0.55, 0, -0.25]], rotation=[-2, 0, 0])
    bumper_f = detachable('BumperFront', [0, 0.31, 2.06], rbox([1.8, 0.2, 0.28], 0.08, 3), PAINT, 6, 140, 500,
                          [hinge([-0.85, 0, 0], [0, 1, 0], -60, 60), hinge([0.85, 0, 0], [0, 1, 0], -60, 60),
                           hinge([0, 0.1, -0.05], [1, 0, 0], -80, 10)],
                          [[0, 0, 0], [-0.7, 0, 0], [0.7, 0, 0]],
                          children=[node('Intake', [0, 0.0, 0.135], None, [mesh(box([1.0, 0.1, 0.02])), renderer(TRIM)]),
                                    node('Splitter', [0, -0.1, 0.06], None, [mesh(box([1.7, 0.02, 0.22])), renderer(TRIM)])])
    refl = []
    for s, sx in (('Left', -1), ('Right', 1)):
        refl.append(glass('BumperRear', 'Reflector' + s, [0.72 * sx, 0.03, -0.143], None, box([0.16, 0.04, 0.01]), 25,
                          material='materials/tail_lamp.json', shards='templates/effects/shards_lamp_red.json',
                          sound='event:/Collisions/LampBreak'))
    bumper_r = detachable('BumperRear', [0, 0.32, -2.02], rbox([1.82, 0.22, 0.28], 0.08, 3), PAINT, 6, 140, 500,
                          [hinge([-0.85, 0, 0], [0, 1, 0], -60, 60), hinge([0.85, 0, 0], [0, 1, 0], -60, 60)],
                          [[0, 0, 0], [-0.7, 0, 0], [0.7, 0, 0]],
                          children=refl + [node('Diffuser', [0, -0.1, -0.05], None, [mesh(box([1.3, 0.05, 0.24])), renderer(TRIM)])])
    mirrors = [node('Mirror' + s, [0.86 * sx, 0.9, 0.42], None, [mesh(rbox([0.14, 0.08, 0.1], 0.03, 3)), renderer(PAINT)])
               for s, sx in (('Left', -1), ('Right', 1))]
    steering = node('SteeringWheel', [-0.36, 0.98, 0.2], [-25, 0, 0], [mesh(cyl(0.17, 0.03, 'z', 20)), renderer(TRIM)])
    exhaust = node('Exhaust', [0, 0.24, -2.2], [0, 180, 0], None, [
        node('Pipes', [0, 0, 0.04], None, [mesh(parts(cyl(0.045, 0.14, 'z', 12, offset=[-0.35, 0, 0]),
                                                      cyl(0.045, 0.14, 'z', 12, offset=[0.35, 0, 0]))),
                                           renderer('materials/vehicles/chrome.json')]),
        node('Backfire', [0.35, 0, 0.08], None, [{'type': 'ParticleSystem', 'Looping': False, 'PlayOnAwake': False,
                                                   'RateOverTime': 0, 'StartLifetime': 0.12, 'StartSpeed': 4,
                                                   'StartSize': 0.2, 'StartColor': [1, 0.6, 0.2, 1], 'MaxParticles': 32}])])

    root = {
        'name': 'Sport', 'tag': 'Untagged',
        'components': [
            {'type': 'RigidBody', 'mass': 1250, 'drag': 0.01, 'angularDrag': 0.1, 'interpolation': 1},
            {'type': 'CarController', 'DisplayName': 'Sports Car', 'RollingResistance': 0.015,
             'AntiLockBrakes': True, 'Wheels': WHEELS, 'COM': 'COM', 'BaseViews': ['Body'],
             'SteerWheelMaxAngle': 360, 'SteerWheel': 'SteeringWheel',
             'Engine': {'MaxMotorTorque': 400, 'EngineBrakeTorque': 60,
                        'MotorTorqueFromRpmCurve': [[0.8, 0.55], [2.0, 0.76], [3.5, 0.93], [5.0, 1.0], [6.5, 0.97],
                                                    [7.5, 0.87], [8.0, 0.8]],
                        'MaxRPM': 8000, 'MinRPM': 900, 'RPMEngineToRPMWheelsFast': 3.5, 'RPMEngineToRPMWheelsSlow': 4,
                        'CutOffRPM': 7800, 'TargetCutOffRPM': 7400, 'CutOffTime': 0.08,
                        'BackFireParticles': ['Exhaust/Backfire'], 'ProbabilityBackfire': 0.3,
                        'RPMToNextGear': 7200, 'RPMToPrevGear': 3600},
             'Steer': steer_config(MaxSteerAngle=32, SteerLimitCurve=[[0, 1], [8, 0.8], [16, 0.45], [28, 0.26], [50, 0.15]],
                                   HelpDriftIntensity=0.6),
             'Gearbox': {'ChangeUpGearTime': 0.15, 'ChangeDownGearTime': 0.12, 'AutomaticGearBox': True,
                         'MaxForwardSlipToBlockChangeGear': 0.5, 'GearsRatio': [3.1, 2.15, 1.65, 1.3, 1.06, 0.87],
                         'MainRatio': 3.6, 'ReversGearRatio': 3.0}},
            {'type': 'CarLighting', 'TurnsSwitchHalfRepeatTime': 0.4},
            damage_controller(['SteeringWheel'], WHEELS + ['Exhaust']),
            crumple_zones((225000, 90000, 550000, 1.05), (200000, 90000, 550000, 0.85), (85000, 230000, 0, 0.55)),
        ],
        'children': [driver_seat([-0.36, 1.1, -0.25]), node('COM', [0, 0.36, -0.08]), sfx([0, 0.6, 1.5]), vfx([-0.35, 0.24, -2.28], [0, 180, 0]),
                     body, cabin, glasses(), lamps(), bonnet, boot] + doors() +
                    [bumper_f, bumper_r] + mirrors + [steering, exhaust] + wheels(),
    }
    write('templates/vehicles/sport.json', root)


if __name__ == '__main__':
    build()
