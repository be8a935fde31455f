from common import *

PAINT = ['materials/vehicles/paint/drift_body_%d.json' % i for i in range(5)]
BODY, BONNET, DOORS, BOOT, BUMPERS = PAINT
RIM = 'materials/vehicles/paint/drift_rim.json'
TRIM = 'materials/vehicles/trim_black.json'
WHEELS = ['WheelFL', 'WheelFR', 'WheelRL', 'WheelRR']


def wheels():
    out = []
    for name, x, z, front in (('WheelFL', -0.75, 1.3, True), ('WheelFR', 0.75, 1.3, True),
                              ('WheelRL', -0.76, -1.2, False), ('WheelRR', 0.76, -1.2, False)):
        if front:
            fwd, side = friction(0.12, 1.05, 0.6, 0.8), friction(0.17, 1.1, 0.5, 0.85)
            spring, damper, width = 46000, 3800, 0.225
        else:
            # Little sideways grip at the back, so the tail steps out under power or the hand brake.
            fwd, side = friction(0.12, 1.1, 0.6, 0.8), friction(0.16, 0.95, 0.45, 0.75)
            spring, damper, width = 42000, 3600, 0.245
        view = dict(width=width, rim=0.215, spokes=6, segments=28, round=0.35, rim_mat=RIM)
        out.append(wheel(name, x, 0.39, z, 0.31, 18, 0.16, spring, damper, fwd, side,
                         1 if front else 0, not front, 1900 if front else 1600, not front, view=view))
    return out


def lamps():
    p = 'Lamps'
    L = []
    for s, sx in (('Left', -1), ('Right', 1)):
        L.append(lamp(p, 'Headlamp' + s, 'head', [0.56 * sx, 0.65, 2.215], rbox([0.42, 0.13, 0.05], 0.02, 3), beam={}))
    for s, sx in (('Left', -1), ('Right', 1)):
        L.append(lamp(p, 'TailLamp' + s, 'tail', [0.56 * sx, 0.66, -2.17], lamp_box(0.44, 0.13, 0.05)))
    L.append(lamp(p, 'IndicatorFrontLeft', 'left', [-0.8, 0.5, 2.21], lamp_box(0.1, 0.06, 0.05)))
    L.append(lamp(p, 'IndicatorFrontRight', 'right', [0.8, 0.5, 2.21], lamp_box(0.1, 0.06, 0.05)))
    for s, sx in (('Left', -1), ('Right', 1)):
        L.append(lamp(p, 'ReverseLamp' + s, 'reverse', [0.26 * sx, 0.66, -2.17], lamp_box(0.12, 0.1, 0.05)))
    L.append(lamp(p, 'IndicatorRearLeft', 'left', [-0.81, 0.66, -2.165], lamp_box(0.1, 0.13, 0.05), shadows=False))
    L.append(lamp(p, 'IndicatorRearRight', 'right', [0.81, 0.66, -2.165], lamp_box(0.1, 0.13, 0.05), shadows=False))
    return node('Lamps', children=L)


def glasses():
    p = 'Glass'
    return node('Glass', children=[
        glass(p, 'Windscreen', [0, 1.01, 0.63], [34, 0, 0], box([1.38, 0.02, 0.7]), 45),
        glass(p, 'RearWindow', [0, 1.01, -0.755], [-36, 0, 0], box([1.38, 0.02, 0.62]), 45),
        glass(p, 'WindowLeft', [-0.762, 0.99, -0.07], None, box([0.02, 0.3, 0.95]), 35),
        glass(p, 'WindowRight', [0.762, 0.99, -0.07], None, box([0.02, 0.3, 0.95]), 35),
    ])


def build():
    body = node('Body', [0, 0, 0], None, [
        mesh(parts(rbox([1.72, 0.5, 1.9], 0.06, 3, offset=[0, 0.53, 0.05]),
                   rbox([1.72, 0.2, 1.2], 0.05, 3, offset=[0, 0.68, 1.6]),
                   rbox([1.72, 0.3, 0.54], 0.08, 3, offset=[0, 0.45, 1.93]),
                   rbox([1.72, 0.2, 1.25], 0.05, 3, offset=[0, 0.68, -1.52]),
                   rbox([1.72, 0.3, 0.5], 0.08, 3, offset=[0, 0.45, -1.9]),
                   # wide arches over the wheels
                   rbox([0.1, 0.14, 0.82], 0.04, 3, offset=[-0.88, 0.6, 1.3]),
                   rbox([0.1, 0.14, 0.82], 0.04, 3, offset=[0.88, 0.6, 1.3]),
                   rbox([0.12, 0.16, 0.88], 0.05, 3, offset=[-0.88, 0.6, -1.2]),
                   rbox([0.12, 0.16, 0.88], 0.05, 3, offset=[0.88, 0.6, -1.2]),
                   # rear wing on two stands
                   rbox([1.62, 0.04, 0.3], 0.015, 3, offset=[0, 0.99, -1.98], rotation=[-6, 0, 0]),
                   box([0.05, 0.2, 0.14], offset=[-0.6, 0.88, -1.96]),
                   box([0.05, 0.2, 0.14], offset=[0.6, 0.88, -1.96]))),
        renderer(BODY), boxcol([0, 0.54, 0.02], [1.76, 0.56, 4.56])])
    cabin = node('Cabin', [0, 0.78, 0], None, [
        mesh({'generator': 'extrude', 'profile': [[-1.05, 0.0], [-0.45, 0.44], [0.3, 0.44], [0.95, 0.0]],
              'length': 1.5, 'rotation': [0, -90, 0]}),
        renderer(BODY), boxcol([0, 0.22, -0.05], [1.5, 0.44, 1.8])],
        [node('Interior', [0, 0.02, -0.1], None, [
            mesh(parts(box([1.4, 0.24, 1.7]),
                       box([0.46, 0.3, 0.1], offset=[-0.36, 0.17, -0.35], rotation=[-12, 0, 0]),
                       box([0.46, 0.3, 0.1], offset=[0.36, 0.17, -0.35], rotation=[-12, 0, 0]))),
            renderer('materials/vehicles/interior.json')])])
    bonnet = detachable('Bonnet', [0, 0.8, 1.6], rbox([1.62, 0.04, 1.16], 0.015, 3), BONNET, 13, 260, 900,
                        [hinge([0, 0, -0.57], [1, 0, 0], -70, 0), hinge([0, 0, 0.57], [1, 0, 0], 0, 70)],
                        [[0, 0, 0.45], [-0.6, 0, 0.45], [0.6, 0, 0.45], [0, 0, -0.3]])
    boot = detachable('BootLid', [0, 0.8, -1.6], rbox([1.62, 0.04, 1.0], 0.015, 3), BOOT, 10, 260, 900,
                      [hinge([0, 0, 0.48], [1, 0, 0], 0, 70), hinge([0, 0, -0.48], [1, 0, 0], -70, 0)],
                      [[0, 0, -0.4], [-0.6, 0, -0.4], [0.6, 0, -0.4]])
    doors = []
    for s, sx in (('Left', -1), ('Right', 1)):
        lo, hi = (0, 75) if sx < 0 else (-75, 0)
        doors.append(detachable('Door' + s, [0.88 * sx, 0.55, 0.05], rbox([0.04, 0.46, 1.2], 0.015, 3), DOORS, 24, 320,
                                2500, [hinge([0, 0, 0.59], [0, 1, 0], lo, hi)], [[0, 0, 0.4], [0, 0, -0.4]]))
    bumper_f = detachable('BumperFront', [0, 0.37, 2.28], rbox([1.78, 0.22, 0.18], 0.06, 3), BUMPERS, 6, 140, 500,
                          [hinge([-0.85, 0, 0], [0, 1, 0], -60, 60), hinge([0.85, 0, 0], [0, 1, 0], -60, 60),
                           hinge([0, 0.1, -0.05], [1, 0, 0], -80, 10)],
                          [[0, 0, 0], [-0.7, 0, 0], [0.7, 0, 0]],
                          children=[node('Lip', [0, -0.115, 0.03], None, [mesh(box([1.6, 0.02, 0.2])), renderer(TRIM)]),
                                    node('Intake', [0, 0.0, 0.091], None, [mesh(box([0.9, 0.1, 0.01])), renderer(TRIM)])])
    refl = []
    for s, sx in (('Left', -1), ('Right', 1)):
        refl.append(glass('BumperRear', 'Reflector' + s, [0.7 * sx, 0.02, -0.092], None, box([0.16, 0.04, 0.01]), 25,
                          material='materials/tail_lamp.json', shards='templates/effects/shards_lamp_red.json',
                          sound='event:/Collisions/LampBreak'))
    bumper_r = detachable('BumperRear', [0, 0.37, -2.24], rbox([1.78, 0.22, 0.18], 0.06, 3), BUMPERS, 6, 140, 500,
                          [hinge([-0.85, 0, 0], [0, 1, 0], -60, 60), hinge([0.85, 0, 0], [0, 1, 0], -60, 60)],
                          [[0, 0, 0], [-0.7, 0, 0], [0.7, 0, 0]], children=refl)
    grille = node('Grille', [0, 0.6, 2.205], None, [mesh(box([0.6, 0.12, 0.02])), renderer(TRIM)])
    mirrors = [node('Mirror' + s, [0.84 * sx, 0.95, 0.62], None, [mesh(rbox([0.14, 0.09, 0.09], 0.03, 3)), renderer(BODY)])
               for s, sx in (('Left', -1), ('Right', 1))]
    steering = node('SteeringWheel', [-0.36, 1.02, 0.35], [-22, 0, 0], [mesh(cyl(0.17, 0.03, 'z', 20)), renderer(TRIM)])
    exhaust = node('Exhaust', [0.55, 0.26, -2.35], [0, 180, 0], None, [
        node('Pipe', [0, 0, 0.03], None, [mesh(cyl(0.055, 0.16, 'z', 12)), renderer('materials/vehicles/chrome.json')]),
        node('Backfire', None, None, [{'type': 'ParticleSystem', 'Looping': False, 'PlayOnAwake': False,
                                       'RateOverTime': 0, 'StartLifetime': 0.14, 'StartSpeed': 4, 'StartSize': 0.24,
                                       'StartColor': [1, 0.6, 0.2, 1], 'MaxParticles': 32}])])
    root = {
        'name': 'DriftCoupe', 'tag': 'Untagged',
        'components': [
            {'type': 'RigidBody', 'mass': 1200, 'drag': 0.01, 'angularDrag': 0.1, 'interpolation': 1},
            {'type': 'CarController', 'DisplayName': 'Drift Coupe', 'RollingResistance': 0.015,
             'AntiLockBrakes': True, 'Wheels': WHEELS, 'COM': 'COM', 'BaseViews': ['Body'],
             'SteerWheelMaxAngle': 450, 'SteerWheel': 'SteeringWheel',
             'Engine': {'MaxMotorTorque': 330, 'EngineBrakeTorque': 60,
                        'MotorTorqueFromRpmCurve': [[0.8, 0.5], [2.0, 0.7], [3.0, 0.9], [4.0, 1.0], [5.5, 1.0],
                                                    [6.5, 0.9], [7.5, 0.8]],
                        'MaxRPM': 7500, 'MinRPM': 850, 'RPMEngineToRPMWheelsFast': 3.5, 'RPMEngineToRPMWheelsSlow': 4,
                        'CutOffRPM': 7300, 'TargetCutOffRPM': 6900, 'CutOffTime': 0.1,
                        'BackFireParticles': ['Exhaust/Backfire'], 'ProbabilityBackfire': 0.35,
                        'RPMToNextGear': 6600, 'RPMToPrevGear': 3200},
             # A big steering lock, and drift aids turned up: more counter-steer and a stronger
             # yaw nudge, with the hand brake giving the most.
             'Steer': steer_config(MaxSteerAngle=52,
                                   SteerLimitCurve=[[0, 1], [8, 0.8], [16, 0.55], [28, 0.4], [50, 0.3]],
                                   HelpDriftIntensity=1.0, MaxVelocityAngleForHelp=130, HandBrakeAngularHelp=0.35,
                                   AngularHelperCurve=[[0, 0], [10, 0], [30, 0.03], [90, 0.05]],
                                   PositiveChangeIntensity=[[0, 1.2], [1.5, 0.6], [3, 0]],
                                   OppositeChangeIntensity=[[0, 1.2], [3, 1.8]]),
             'Gearbox': {'ChangeUpGearTime': 0.2, 'ChangeDownGearTime': 0.15, 'AutomaticGearBox': True,
                         'MaxForwardSlipToBlockChangeGear': 0.5, 'GearsRatio': [3.3, 2.1, 1.5, 1.15, 0.92],
                         'MainRatio': 3.9, 'ReversGearRatio': 3.2}},
            {'type': 'CarLighting', 'TurnsSwitchHalfRepeatTime': 0.4},
            damage_controller(['Cabin/Interior', 'SteeringWheel'], WHEELS + ['Exhaust']),
            crumple_zones((215000, 85000, 520000, 1.0), (195000, 85000, 520000, 0.85), (80000, 220000, 0, 0.55)),
        ],
        'children': [driver_seat([-0.36, 1.15, -0.08]), node('COM', [0, 0.4, 0.05]), sfx([0, 0.6, 1.4]),
                     vfx([0.55, 0.26, -2.42], [0, 180, 0]),
                     body, cabin, glasses(), lamps(), bonnet, boot] + doors +
                    [bumper_f, bumper_r, grille] + mirrors + [steering, exhaust] + wheels(),
    }
    write('templates/vehicles/drift_coupe.json', root)


if __name__ == '__main__':
    build()
