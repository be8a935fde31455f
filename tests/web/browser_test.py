#!/usr/bin/python3
"""Browser test of the web build: headless chromium with software WebGL2, driven over the
DevTools protocol, in phone emulation (412x915, touch, accelerometer).

Checks, in one page session and a reload:
  - the test level loads and the player's car exists, with the phone rig (touch screen);
  - holding throttle (the W key) makes the car's speed rise;
  - device-motion readings reach the accelerometer device the game reads, and changing them
    changes the tilt the game sees;
  - a touch on the canvas reaches the touchscreen device (id, phase, position, delta) and
    the virtual device controls on-screen controls write into;
  - a finger on the phone rig's throttle pedal holds the virtual control it writes;
  - a preference stored by the game (the camera view) survives a reload;
  - a screenshot of the canvas is not blank.
Prints the frame time of the level and writes screenshots and a JSON summary to --out.

Exit status: 0 pass, 1 fail, 77 skipped (no chromium or no build).
"""
import argparse
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "web"))

SKIP = 77
PHONE = {"width": 412, "height": 915, "deviceScaleFactor": 2.625, "mobile": True}


class Failure(Exception):
    pass


def log(msg):
    print(msg, flush=True)


# --- DevTools protocol -------------------------------------------------------------------------

class Cdp:
    def __init__(self, ws_url):
        import websocket  # python3-websocket

        self.ws = websocket.create_connection(ws_url, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.console = []      # (level, text)
        self.exceptions = []   # text
        self.lock = threading.Lock()

    def _event(self, msg):
        method = msg.get("method")
        p = msg.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in p.get("args", []))
            self.console.append((p.get("type"), text))
        elif method == "Runtime.exceptionThrown":
            d = p.get("exceptionDetails", {})
            self.exceptions.append(d.get("exception", {}).get("description") or d.get("text", ""))
        elif method == "Log.entryAdded":
            e = p.get("entry", {})
            self.console.append((e.get("level"), e.get("text", "")))

    def send(self, method, params=None, timeout=60):
        self.next_id += 1
        mid = self.next_id
        self.ws.send(json.dumps({"id": mid, "method": method, "params": params or {}}))
        end = time.time() + timeout
        while time.time() < end:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == mid:
                if "error" in msg:
                    raise Failure(f"{method}: {msg['error'].get('message')}")
                return msg.get("result", {})
            self._event(msg)
        raise Failure(f"{method}: no answer in {timeout} s")

    def pump(self, seconds):
        """Keeps reading events for a while (the page runs on its own meanwhile)."""
        end = time.time() + seconds
        self.ws.settimeout(0.05)
        try:
            while time.time() < end:
                try:
                    self._event(json.loads(self.ws.recv()))
                except Exception:
                    pass
        finally:
            self.ws.settimeout(60)

    def eval(self, expr):
        r = self.send("Runtime.evaluate", {"expression": expr, "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in r:
            raise Failure(f"evaluate {expr!r}: {r['exceptionDetails'].get('text')}")
        return r.get("result", {}).get("value")

    def state(self):
        return self.eval("window.gameState || null")

    def wait_for(self, what, predicate, timeout=60.0, expr="window.gameState || null"):
        end = time.time() + timeout
        last = None
        while time.time() < end:
            try:
                last = self.eval(expr)
                err = self.eval("window.gameError || window.gameExit || null")
            except Failure as e:
                # The page is between documents (a reload in progress): ask again.
                if "navigated" in str(e) or "context" in str(e).lower():
                    self.pump(0.2)
                    continue
                raise
            if last is not None and predicate(last):
                return last
            if err:
                raise Failure(f"the game stopped while waiting for {what}: {err}")
            self.pump(0.1)
        raise Failure(f"timed out waiting for {what}; last state: {json.dumps(last)[:600]}")

    def key(self, kind, key, code, vk):
        self.send("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                             "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk})

    def touch(self, kind, points):
        self.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [
            {"x": x, "y": y, "id": 1, "radiusX": 4, "radiusY": 4, "force": 1} for x, y in points]})


# --- PNG check ---------------------------------------------------------------------------------

def png_stats(data):
    """(width, height, distinct colours of a sample grid, fraction of non-black samples)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, w, h, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype not in (2, 6):
                raise Failure(f"unexpected PNG format depth={depth} type={ctype}")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    i = 0
    for _ in range(h):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    colours, lit, total = set(), 0, 0
    for y in range(0, h, max(1, h // 60)):
        for x in range(0, w, max(1, w // 40)):
            px = rows[y][x * bpp:x * bpp + 3]
            colours.add(px)
            lit += 1 if sum(px) > 30 else 0
            total += 1
    return w, h, len(colours), lit / max(1, total)


# --- browser and server ------------------------------------------------------------------------

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_chromium(exe, profile):
    args = [exe, "--headless=new", "--enable-unsafe-swiftshader", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic",
            "--no-default-browser-check", "--disable-extensions", "--mute-audio",
            f"--user-data-dir={profile}",
            "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1", "about:blank"]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    port_file = os.path.join(profile, "DevToolsActivePort")
    end = time.time() + 30
    while time.time() < end:
        if os.path.exists(port_file):
            with open(port_file) as f:
                lines = f.read().split()
            if lines:
                return proc, int(lines[0])
        if proc.poll() is not None:
            raise Failure("chromium exited at start")
        time.sleep(0.1)
    raise Failure("chromium did not open its DevTools port")


def page_ws(port):
    end = time.time() + 20
    while time.time() < end:
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5) as r:
                for t in json.load(r):
                    if t.get("type") == "page":
                        return t["webSocketDebuggerUrl"]
        except OSError:
            pass
        time.sleep(0.2)
    raise Failure("no page target")


# --- the test ----------------------------------------------------------------------------------

def sensor(cdp, x, y, z):
    cdp.send("Emulation.setSensorOverrideReadings",
             {"type": "accelerometer", "reading": {"xyz": {"x": x, "y": y, "z": z}}})


def tilt(cdp, gx):
    """Tilts the phone sideways by gx (in g, held upright otherwise) and waits for the game's
    accelerometer to read it. Chromium sends device motion when a reading changes, so the
    reading is sent again, nudged, until the game has it."""
    import math
    x = gx * 9.80665
    y = math.sqrt(max(0.0, 9.80665 ** 2 - x * x))
    end = time.time() + 10
    nudge = 0.0
    while time.time() < end:
        sensor(cdp, x, y + nudge, 0.0)
        nudge = 1e-3 - nudge
        try:
            return cdp.wait_for(f"a tilt of {gx:+.1f} g", lambda s: abs(s["input"]["accel"][0] - gx) < 0.02, 0.5)
        except Failure:
            pass
    raise Failure(f"the game's accelerometer never read a tilt of {gx:+.1f} g: {cdp.state()['input']}")


def run(cdp, url, out, summary):
    cdp.send("Runtime.enable")
    cdp.send("Log.enable")
    cdp.send("Page.enable")
    cdp.send("Emulation.setDeviceMetricsOverride", PHONE)
    cdp.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    # Sensor overrides only take effect when enabled before the page loads.
    cdp.send("Emulation.setSensorOverrideEnabled", {"enabled": True, "type": "accelerometer"})
    sensor(cdp, 0.0, 9.80665, 0.0)

    t0 = time.time()
    cdp.send("Page.navigate", {"url": url})
    st = cdp.wait_for("the test level with the player's car", lambda s: s.get("car") and s["frame"] >= 20, 90)
    summary["load_seconds"] = round(time.time() - t0, 2)
    log(f"loaded in {summary['load_seconds']} s: frame {st['frame']}, screen {st['input']['screen']}")
    if not st.get("mobileRig"):
        raise Failure("a touch-screen browser did not get the phone rig")
    if not st["input"].get("keyboard"):
        raise Failure("no keyboard device in the browser")

    # Settle, then measure frame times while the car stands.
    cdp.pump(3.0)
    st = cdp.state()
    summary["frame_ms_idle"] = round(st["frameMs"], 2)
    summary["work_ms_idle"] = round(st["workMs"], 2)
    log(f"frame time (standing): {st['frameMs']:.1f} ms between frames, {st['workMs']:.1f} ms of work")

    # Throttle: hold W. The key press is also the page's first gesture, which starts the sound.
    audio_before = cdp.eval("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'")
    v0 = st.get("speed", 0.0)
    cdp.key("keyDown", "w", "KeyW", 87)
    try:
        st = cdp.wait_for("the car's speed to rise while W is held", lambda s: s.get("speed", 0.0) > v0 + 3.0, 30)
        cdp.pump(1.0)
        st = cdp.state()
    finally:
        cdp.key("keyUp", "w", "KeyW", 87)
    audio_after = cdp.eval("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'")
    summary["audio"] = [audio_before, audio_after]
    log(f"audio context: {audio_before} before the first gesture, {audio_after} after it")
    if audio_after != "running":
        raise Failure(f"the sound did not start with the first gesture (audio context {audio_after})")
    summary["speed_after_throttle"] = round(st.get("speed", 0.0), 2)
    summary["frame_ms_driving"] = round(st["frameMs"], 2)
    summary["work_ms_driving"] = round(st["workMs"], 2)
    log(f"throttle: speed {v0:.2f} -> {st['speed']:.2f} m/s; frame {st['frameMs']:.1f} ms, work {st['workMs']:.1f} ms")

    # Tilt: the game's tilt control enables the sensor; here the page's switch does.
    if not st["input"].get("accelerometer"):
        raise Failure("no accelerometer device in a browser with device motion")
    if cdp.eval("Module._wf_web_enable_accelerometer(1)") != 1:
        raise Failure("the accelerometer could not be enabled")
    # The game starts listening at its next input update; then the readings it sees follow.
    f0 = st["frame"]
    cdp.wait_for("the sensor to be listened to", lambda s: s["frame"] >= f0 + 2 and s["input"]["accelEnabled"], 10)
    st = tilt(cdp, -0.5)
    st = tilt(cdp, 0.3)
    summary["tilt_seen"] = st["input"]["accel"]
    log(f"tilt: accelerometer reads {st['input']['accel']} after {st['input'].get('motionEvents')} motion events")

    # Touch: press, drag and lift on the canvas.
    began = st["input"].get("touchesBegan", 0)
    cdp.touch("touchStart", [(300, 500)])
    cdp.pump(0.15)
    st_down = cdp.wait_for("the touch to arrive", lambda s: s["input"].get("touchesBegan", 0) > began, 5)
    for i in range(1, 6):
        cdp.touch("touchMove", [(300 + 8 * i, 500 - 6 * i)])
        cdp.pump(0.05)
    st_move = cdp.state()
    cdp.touch("touchEnd", [])
    st = cdp.wait_for("the touch to end", lambda s: s["input"]["lastTouch"]["phase"] in ("ended", "none") or
                      s["input"].get("touchesInProgress", 1) == 0, 5)
    t = st_move["input"]["lastTouch"]
    h = st_move["input"]["screen"][1]
    if not st_down["input"].get("touchscreen"):
        raise Failure("the touch did not create the touchscreen device")
    if abs(t["x"] - 340) > 3 or abs(t["y"] - (h - 470)) > 3:
        raise Failure(f"touch position {t['x']},{t['y']} is not the finger's 340,{h - 470} (origin bottom left)")
    summary["touch"] = t
    summary["virtual_controls"] = st_move["input"]["virtual"]
    log(f"touch: id {t['id']} {t['phase']} at {t['x']:.0f},{t['y']:.0f}; virtual controls {st_move['input']['virtual']}")

    # On-screen control: a finger on the phone rig's throttle pedal (bottom right, 58 x 100
    # pixels in from the corner at this size) holds the virtual trigger the pedal writes,
    # and lifting it lets go.
    w, h = st["input"]["screen"]
    pedal = (w - 58, 100)  # origin bottom left
    trigger = "<Gamepad>/rightTrigger"
    cdp.touch("touchStart", [(pedal[0], h - pedal[1])])
    try:
        st = cdp.wait_for("the throttle pedal to press its virtual control",
                          lambda s: s["input"]["virtual"].get(trigger, 0) >= 0.99, 5)
        cdp.pump(0.3)
        st = cdp.state()
        if st["input"]["virtual"].get(trigger, 0) < 0.99:
            raise Failure(f"the throttle pedal let go while the finger was still on it: {st['input']['virtual']}")
    finally:
        cdp.touch("touchEnd", [])
    st = cdp.wait_for("the throttle pedal to release", lambda s: trigger not in s["input"]["virtual"], 5)
    summary["pedal_touch"] = {"at": pedal, "control": trigger}
    log(f"on-screen pedal: a touch at {pedal[0]},{pedal[1]} held {trigger} at 1; released on lift")

    # Preferences: change the camera view (C), which the game stores, then reload.
    cam0 = st["cameraIndex"]
    cdp.key("keyDown", "c", "KeyC", 67)
    cdp.pump(0.2)
    cdp.key("keyUp", "c", "KeyC", 67)
    st = cdp.wait_for("the camera view to change", lambda s: s["cameraIndex"] != cam0, 10)
    cam1 = st["cameraIndex"]
    cdp.wait_for("the preferences to reach IndexedDB",
                 lambda s: (cdp.eval("Module.wfPrefs ? Module.wfPrefs.synced : 0") or 0) > 0, 10)
    stored = cdp.eval("new TextDecoder().decode(FS.readFile('/prefs/prefs.json'))")
    log(f"prefs: camera view {cam0} -> {cam1}; stored {stored.strip()!r}")

    # Screenshot before the reload (the car after its drive).
    shot = base64.b64decode(cdp.send("Page.captureScreenshot", {"format": "png"})["data"])
    path = os.path.join(out, "phone.png")
    with open(path, "wb") as f:
        f.write(shot)
    w, hh, colours, lit = png_stats(shot)
    summary["screenshot"] = {"path": path, "size": [w, hh], "colours": colours, "lit": round(lit, 3)}
    log(f"screenshot {path}: {w}x{hh}, {colours} colours in the sample grid, {lit:.0%} lit")
    if colours < 8 or lit < 0.2:
        raise Failure("the screenshot is blank")

    # A mark on the old document tells its state apart from the new one's.
    cdp.eval("window.wfBeforeReload = true")
    cdp.send("Page.reload", {"ignoreCache": True})
    cdp.pump(1.0)
    st = cdp.wait_for("the level after the reload",
                      lambda s: not s.get("oldPage") and s.get("car") and s["frame"] >= 10, 90,
                      expr="window.gameState ? Object.assign({oldPage: !!window.wfBeforeReload}, window.gameState) : null")
    if st["cameraIndex"] != cam1:
        raise Failure(f"after the reload the game reads camera view {st['cameraIndex']}, stored {cam1}")
    summary["pref_after_reload"] = st["cameraIndex"]
    log(f"reload: the game reads camera view {st['cameraIndex']} again")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", default=os.path.join(ROOT, "build-web"))
    ap.add_argument("--out", default=None)
    ap.add_argument("--chromium", default="/usr/bin/chromium")
    ap.add_argument("--level", default="test_track")
    a = ap.parse_args()
    if not (os.path.exists(a.chromium) and os.access(a.chromium, os.X_OK)):
        log(f"SKIP: no chromium at {a.chromium}")
        return SKIP
    if not os.path.exists(os.path.join(a.dir, "wreckfield.wasm")):
        log(f"SKIP: no web build in {a.dir}")
        return SKIP
    try:
        import websocket  # noqa: F401
    except ImportError:
        log("SKIP: python3-websocket is not installed")
        return SKIP
    out = a.out or os.path.join(a.dir, "test-output")
    os.makedirs(out, exist_ok=True)

    from serve import make_server
    server = make_server(a.dir, free_port(), verbose=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html?level={a.level}&dpr=1"

    profile = tempfile.mkdtemp(prefix="wf-chromium-")
    proc = None
    summary = {"url": url}
    status = 1
    t0 = time.time()
    cdp = None
    try:
        proc, port = start_chromium(a.chromium, profile)
        cdp = Cdp(page_ws(port))
        run(cdp, url, out, summary)
        if cdp.exceptions:
            raise Failure("uncaught exceptions on the page: " + " | ".join(cdp.exceptions[:3]))
        status = 0
    except Failure as e:
        log(f"FAIL: {e}")
        summary["failure"] = str(e)
    finally:
        summary["seconds"] = round(time.time() - t0, 1)
        if cdp:
            errors = [t for lvl, t in cdp.console if lvl in ("error", "warning")]
            summary["console_errors"] = errors[:40]
            if errors:
                log("page errors and warnings:\n  " + "\n  ".join(errors[:20]))
        if proc:
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
        with open(os.path.join(out, "summary.json"), "w") as f:
            json.dump(summary, f, indent=2)
    log(("PASS" if status == 0 else "FAILED") + f" in {summary['seconds']} s")
    return status


if __name__ == "__main__":
    sys.exit(main())
