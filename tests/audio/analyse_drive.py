#!/usr/bin/env python3
"""Checks a recorded drive against its telemetry: the engine's pitch follows the rpm (also
through gear changes), the tyres get louder in their squeal band while the car slides, and the
crash is heard. Plain Python (no third-party modules), so it runs anywhere the game does.

    wreckfield --headless --level test_track --input-script FILE --seconds S \
        --audio-out out.wav --telemetry t.jsonl --fixed-delta 0.02
    tests/audio/analyse_drive.py out.wav t.jsonl [--cylinders 4] [--plot pitch.csv]

Prints one line per 0.1 s window (time, gear, rpm, expected and measured pitch, squeal band
level, loudness) and a summary; exits non-zero when a check fails.
"""
import argparse
import json
import math
import struct
import sys
import wave

DECIMATE = 8  # 48 kHz -> 6 kHz for the pitch search


def read_wav(path):
    with wave.open(path, "rb") as w:
        rate, ch, width, n = w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes()
        raw = w.readframes(n)
    if width != 2:
        sys.exit(f"{path}: expected 16-bit PCM")
    ints = struct.unpack(f"<{n * ch}h", raw)
    mono = [sum(ints[i * ch:(i + 1) * ch]) / (ch * 32768.0) for i in range(n)]
    return rate, mono


def lowpass_decimate(x, factor):
    out, acc = [], 0.0
    for i in range(0, len(x) - factor + 1, factor):
        out.append(sum(x[i:i + factor]) / factor)
    return out


def fundamental(x, rate, lo=40.0, hi=300.0):
    """Shortest lag whose normalised autocorrelation peak is within 15 % of the best."""
    if not x:
        return 0.0
    m = sum(x) / len(x)
    x = [v - m for v in x]
    min_lag, max_lag = int(rate / hi), int(rate / lo) + 1
    n = len(x) - max_lag - 1
    if n < max_lag:
        return 0.0
    r = {}
    for lag in range(min_lag - 1, max_lag + 2):
        xy = xx = yy = 0.0
        for i in range(n):
            a, b = x[i], x[i + lag]
            xy += a * b
            xx += a * a
            yy += b * b
        r[lag] = xy / math.sqrt(xx * yy) if xx > 0 and yy > 0 else 0.0
    best = max(r[lag] for lag in range(min_lag, max_lag + 1))
    if best < 0.3:
        return 0.0
    for lag in range(min_lag, max_lag + 1):
        if r[lag] >= 0.85 * best and r[lag] >= r[lag - 1] and r[lag] >= r[lag + 1]:
            d = r[lag - 1] - 2 * r[lag] + r[lag + 1]
            shift = 0.5 * (r[lag - 1] - r[lag + 1]) / d if d else 0.0
            return rate / (lag + shift)
    return 0.0


def goertzel(x, hz, rate):
    w = 2 * math.pi * hz / rate
    c = 2 * math.cos(w)
    s1 = s2 = 0.0
    for v in x:
        s1, s2 = v + c * s1 - s2, s1
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / (len(x) ** 2)


def squeal_band(x, rate):
    return sum(goertzel(x, hz, rate) for hz in range(900, 1301, 20))


def rms(x):
    return math.sqrt(sum(v * v for v in x) / len(x)) if x else 0.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("wav")
    ap.add_argument("telemetry")
    ap.add_argument("--cylinders", type=float, default=4)
    ap.add_argument("--vehicle", help="vehicle name in the telemetry (default: the first car)")
    ap.add_argument("--plot", help="write time,rpm,expected_hz,measured_hz,squeal,rms as CSV")
    args = ap.parse_args()

    rate, mono = read_wav(args.wav)
    low = lowpass_decimate(mono, DECIMATE)
    low_rate = rate / DECIMATE
    steps = [json.loads(line) for line in open(args.telemetry) if line.strip()]
    car = args.vehicle or next((s["vehicle"] for s in steps if s.get("rpm") is not None), None)
    if car is None:
        sys.exit("no car in the telemetry")
    steps = [s for s in steps if s["vehicle"] == car]

    def audio(t0, t1, hi_rate=False):
        if hi_rate:
            return mono[max(0, int(t0 * rate)):int(t1 * rate)]
        return low[max(0, int(t0 * low_rate)):int(t1 * low_rate)]

    rows, ok_pitch, pitch_windows = [], 0, 0
    for i in range(5, len(steps) - 5, 5):
        s = steps[i]
        t, rpm = s["t"], s["rpm"] or 0.0
        slip = max((w["slipNormalized"] for w in s["wheels"]), default=0.0)
        steady = abs(steps[i + 2]["rpm"] - steps[i - 3]["rpm"]) <= 150
        expected = rpm / 60.0 * args.cylinders / 2
        f = fundamental(audio(t - 0.05, t + 0.05), low_rate) if rpm >= 1400 and steady else 0.0
        sq = squeal_band(audio(t - 0.05, t + 0.05, True), rate)
        loud = rms(audio(t - 0.05, t + 0.05, True))
        if rpm >= 1400 and steady and s["speed"] > 0.5:
            pitch_windows += 1
            ok_pitch += 1 if f > 0 and abs(f / expected - 1) < 0.06 else 0
        rows.append((t, s["gear"], rpm, expected, f, sq, loud, slip, s["speed"]))

    print(f"{'t':>6} {'gear':>4} {'rpm':>6} {'exp Hz':>7} {'got Hz':>7} {'squeal':>9} {'rms':>6} {'slip':>5} {'m/s':>5}")
    for t, g, rpm, e, f, sq, loud, slip, v in rows:
        print(f"{t:6.2f} {g:4d} {rpm:6.0f} {e:7.1f} {f:7.1f} {sq * 1e6:9.2f} {loud:6.3f} {slip:5.2f} {v:5.1f}")
    if args.plot:
        with open(args.plot, "w") as out:
            out.write("t,gear,rpm,expected_hz,measured_hz,squeal,rms,slip,speed\n")
            for r in rows:
                out.write(",".join(str(v) for v in r) + "\n")

    failures = []
    share = ok_pitch / pitch_windows if pitch_windows else 0.0
    print(f"pitch within 6 % of rpm/30 in {ok_pitch} of {pitch_windows} steady windows ({share:.0%})")
    if share < 0.8:
        failures.append("engine pitch does not follow rpm")

    # Up-shifts: the pitch heard after the rpm has settled is lower than before the shift.
    shifts = drops = 0
    for i in range(10, len(steps) - 10):
        if steps[i]["gear"] > steps[i - 1]["gear"] >= 1:
            j = i
            while j + 1 < len(steps) and steps[j]["rpm"] > steps[j + 1]["rpm"] + 1:
                j += 1
            b, a = steps[i - 3], steps[min(j + 3, len(steps) - 1)]
            if a["speed"] < b["speed"] - 1:
                continue
            fb = fundamental(audio(b["t"] - 0.06, b["t"]), low_rate)
            fa = fundamental(audio(a["t"], a["t"] + 0.06), low_rate)
            shifts += 1
            drops += 1 if 0 < fa < fb * 0.92 else 0
            print(f"shift to gear {steps[i]['gear']} at {steps[i]['t']:.2f} s: rpm {b['rpm']:.0f} -> {a['rpm']:.0f}, "
                  f"pitch {fb:.1f} -> {fa:.1f} Hz")
    if shifts and drops < shifts:
        failures.append("a gear change did not lower the pitch")

    # Sliding: squeal band while the largest slip is high against while it is low.
    slide = [r[5] for r in rows if r[7] > 0.6]
    grip = [r[5] for r in rows if r[7] < 0.3 and r[8] > 3]
    if slide and grip:
        ratio = (sum(slide) / len(slide)) / max(1e-12, sum(grip) / len(grip))
        print(f"squeal band sliding / gripping: {ratio:.1f}x ({len(slide)} and {len(grip)} windows)")
        if ratio < 3:
            failures.append("no squeal while sliding")

    # The crash: the first step whose speed falls by more than 2 m/s.
    for i in range(1, len(steps)):
        if steps[i]["speed"] < steps[i - 1]["speed"] - 2.0:
            tc = steps[i]["t"]
            before = rms(audio(tc - 0.3, tc - 0.05, True))
            at = rms(audio(tc - 0.02, tc + 0.06, True))
            print(f"crash at {tc:.2f} s ({steps[i - 1]['speed']:.1f} -> {steps[i]['speed']:.1f} m/s): "
                  f"rms {before:.3f} before, {at:.3f} at the impact ({at / max(before, 1e-9):.1f}x)")
            if at < 1.6 * before:
                failures.append("crash not heard")
            break

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
