#!/usr/bin/python3
"""Browser test of the web build: headless chromium with software WebGL2, driven over the
DevTools protocol as phones drive it: the page as a visitor opens it (no page options),
emulated phones at the pixel ratios real ones have (2.625 and 3), touch only, an
accelerometer, portrait and landscape and a rotation between them.

On each phone, from the showroom:
  - the layout fits: every control on the screen, no control covering another or a text,
    no keyboard hints, touch targets about 9 mm, the dashboard clear of the car;
  - a tap on START opens the level list and a tap on a level loads it;
  - a finger held on the GAS pedal makes the car drive;
  - (first phone) the layout button switches to tilt steering and tilting the phone steers;
  - after a rotation the layout fits again and the pedal still drives;
  - the back button returns to the showroom.
Then, as an extra, the same page at ?dpr=1 (one pixel per CSS pixel): a key press drives,
the sound starts with the first gesture, a raw touch arrives where the finger was, and a
stored preference survives a reload, and a scene with glTF models draws them.

Prints the frame times (phone default, ?dpr=1) and writes screenshots and a JSON summary to
--out. Exit status: 0 pass, 1 fail, 77 skipped (no chromium or no build).
"""
import argparse
import base64
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "web"))
sys.path.insert(0, HERE)

from cdp_driver import Cdp, Failure, free_port, log, page_ws, png_stats, start_chromium  # noqa: E402

SKIP = 77
GRAVITY = 9.80665
# Touch targets: about 9 mm. Phones show 150-165 CSS pixels per inch, so 9 mm is 53-58 CSS
# pixels; 52 allows for rounding in the layout.
MIN_TARGET_CSS = 52
# Texts that only make sense with a keyboard.
KEY_HINTS = ("F1", "Esc")


def portrait(w, h, ratio):
    return {"width": w, "height": h, "deviceScaleFactor": ratio, "mobile": True,
            "screenOrientation": {"type": "portraitPrimary", "angle": 0}}


def landscape(w, h, ratio):
    return {"width": h, "height": w, "deviceScaleFactor": ratio, "mobile": True,
            "screenOrientation": {"type": "landscapePrimary", "angle": 90}}


# --- reading the page --------------------------------------------------------------------------

class Page:
    """The page as the player sees it: controls by caption, positions in CSS pixels."""

    def __init__(self, cdp, out, summary):
        self.cdp, self.out, self.summary = cdp, out, summary

    def state(self):
        return self.cdp.state()

    def css_scale(self, st):
        """Screen pixels per CSS pixel, from the canvas's buffer and the page's own size
        (independent of how the game maps touches)."""
        inner = self.cdp.eval("[window.innerWidth, window.innerHeight]")
        return st["drawScreen"][0] / inner[0], inner

    def css_rect(self, st, rect):
        r, inner = self.css_scale(st)
        x, y, w, h = rect
        return {"left": x / r, "top": inner[1] - (y + h) / r, "width": w / r, "height": h / r}

    def control(self, st, label=None, name=None):
        for c in st["controls"]:
            if (label is not None and c["label"] == label) or (name is not None and c["name"] == name):
                return c
        return None

    def centre(self, st, c):
        r = self.css_rect(st, c["rect"])
        return r["left"] + r["width"] / 2, r["top"] + r["height"] / 2

    def wait_control(self, what, label=None, name=None, timeout=30):
        return self.cdp.wait_for(what, lambda s: self.control(s, label, name) is not None, timeout)

    def tap(self, what, label=None, name=None, hold=0.15):
        st = self.wait_control(f"{what} on the screen", label, name)
        x, y = self.centre(st, self.control(st, label, name))
        self.cdp.touch("touchStart", [(x, y)])
        self.cdp.pump(hold)
        self.cdp.touch("touchEnd", [])
        self.cdp.pump(0.1)
        return x, y

    def wait_screen(self, what, w, h, timeout=20):
        """Waits until the game draws at the page's new size (after a rotation)."""
        def ok(s):
            r, inner = self.css_scale(s)
            return inner == [w, h] and abs(s["drawScreen"][0] / s["drawScreen"][1] - w / h) < 0.02 \
                and s["input"]["screen"] == s["drawScreen"]
        return self.cdp.wait_for(what, ok, timeout)

    def screenshot(self, name):
        shot = base64.b64decode(self.cdp.send("Page.captureScreenshot", {"format": "png"})["data"])
        path = os.path.join(self.out, name + ".png")
        with open(path, "wb") as f:
            f.write(shot)
        w, h, colours, lit = png_stats(shot)
        if colours < 8 or lit < 0.1:
            raise Failure(f"the screenshot {path} is blank")
        return path

    def check_layout(self, what, st, dashboard=False, dialog=None):
        """Everything on the screen, nothing covering anything, targets big enough. With
        `dialog` (the name of an open panel), what lies under that panel is covered by design
        and left out; the panel's own controls and everything beside it are checked."""
        r, inner = self.css_scale(st)
        sw, sh = st["drawScreen"]
        problems = []

        def overlap(a, b, margin=1.0):
            return (a[0] + margin < b[0] + b[2] and b[0] + margin < a[0] + a[2] and
                    a[1] + margin < b[1] + b[3] and b[1] + margin < a[1] + a[3])

        panel = None
        if dialog:
            found = next((e for e in st["elements"] if e["name"] == dialog), None)
            if found is None:
                raise Failure(f"{what}: no {dialog!r} on the screen")
            panel, panel_canvas = found["rect"], found["canvas"]
        # The panel's own items belong to it on its canvas; whatever else it overlaps (the
        # driving controls under a menu) is covered by design.
        own = lambda e: e["canvas"] == panel_canvas and e.get("element") == dialog
        # A control wholly off the screen is not shown (a panel slid away); one partly off is.
        screen = [0, 0, sw, sh]
        rects = [(c["label"] or c["name"], c["rect"]) for c in st["controls"]
                 if overlap(c["rect"], screen, 0) and (not panel or own(c) or not overlap(c["rect"], panel))]
        texts = [t for t in st["texts"] if not panel or own(t) or not overlap(t["rect"], panel)]

        for name, (x, y, w, h) in rects:
            if x < -1 or y < -1 or x + w > sw + 1 or y + h > sh + 1:
                problems.append(f"{name!r} is partly off the screen")
            if min(w, h) / r < MIN_TARGET_CSS:
                problems.append(f"{name!r} is {w / r:.0f} x {h / r:.0f} CSS px (under about 9 mm)")
        for i, (a, ra) in enumerate(rects):
            for b, rb in rects[i + 1:]:
                if overlap(ra, rb):
                    problems.append(f"{a!r} and {b!r} overlap")
        for t in texts:
            if any(k in t["text"] for k in KEY_HINTS):
                problems.append(f"keyboard hint {t['text']!r} on a touch screen")
            for name, rc in rects:
                if overlap(t["rect"], rc):
                    problems.append(f"text {t['text'][:30]!r} lies under {name!r}")
        if dashboard:
            dial = next((e["rect"] for e in st["elements"] if e["name"] == "Dial"), None)
            if dial is None:
                problems.append("no dashboard")
            elif st.get("carScreen") and overlap(dial, st["carScreen"], margin=4 * r):
                problems.append("the dashboard covers the car")
            for name, rc in rects if dial else []:
                if overlap(dial, rc):
                    problems.append(f"the dashboard lies under {name!r}")
        self.summary.setdefault("layouts", {})[what] = {
            "css": inner, "scale": round(r, 3),
            "controls": {n: [round(v / r) for v in rc] for n, rc in rects}}
        if problems:
            raise Failure(f"{what}: " + "; ".join(sorted(set(problems))))
        log(f"  layout fits: {what} ({inner[0]}x{inner[1]} CSS px at {r:.3g} px each, {len(rects)} controls)")


def sensor(cdp, x, y, z):
    cdp.send("Emulation.setSensorOverrideReadings",
             {"type": "accelerometer", "reading": {"xyz": {"x": x, "y": y, "z": z}}})


def tilt_reading(cdp, gx, until, what, timeout=10):
    """Tilts the phone sideways by gx (in g, held upright otherwise) until `until(state)`.
    Chromium sends device motion when a reading changes, so the reading is sent again,
    nudged, until the game has it."""
    x = gx * GRAVITY
    y = math.sqrt(max(0.0, GRAVITY ** 2 - x * x))
    end = time.time() + timeout
    nudge = 0.0
    while time.time() < end:
        sensor(cdp, x, y + nudge, 0.0)
        nudge = 1e-3 - nudge
        try:
            return cdp.wait_for(what, until, 0.5)
        except Failure:
            pass
    raise Failure(f"timed out waiting for {what}: {cdp.state()['input']}")


# --- the phone run -----------------------------------------------------------------------------

def open_page(cdp, url, metrics):
    cdp.send("Emulation.setDeviceMetricsOverride", metrics)
    cdp.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    # Sensor overrides only take effect when enabled before the page loads (and are enabled
    # once: the previous page's is dropped first).
    cdp.send("Emulation.setSensorOverrideEnabled", {"enabled": False, "type": "accelerometer"})
    cdp.send("Emulation.setSensorOverrideEnabled", {"enabled": True, "type": "accelerometer"})
    sensor(cdp, 0.0, GRAVITY, 0.0)
    cdp.send("Page.navigate", {"url": url})


def drive_with_pedal(page, what):
    """Holds a finger on GAS until the car goes faster than 3 m/s."""
    cdp = page.cdp
    st = page.wait_control("the GAS pedal", name="Throttle")
    v0 = st.get("speed", 0.0)
    x, y = page.centre(st, page.control(st, name="Throttle"))
    cdp.touch("touchStart", [(x, y)])
    try:
        st = cdp.wait_for(f"the car to drive with a finger on GAS ({what})",
                          lambda s: s.get("speed", 0.0) > v0 + 3.0, 30)
    finally:
        cdp.touch("touchEnd", [])
    cdp.wait_for("the pedal to let go", lambda s: "<Gamepad>/rightTrigger" not in s["input"]["virtual"], 5)
    log(f"  GAS ({what}): a finger at CSS {x:.0f},{y:.0f}: speed {v0:.1f} -> {st['speed']:.1f} m/s")
    return st


def menus_run(page, name, orient):
    """The pause menu and the settings page under a finger: every item big enough, nothing
    off the screen or covering anything; the controls page wholly on the screen."""
    cdp = page.cdp
    # The rig's "More" panel slides open over the pause button's corner.
    page.tap("the More button", name="OpenPanel")
    page.wait_control("the open panel's close button", name="ClosePanel", timeout=5)
    cdp.pump(0.8)
    st = cdp.state()
    page.check_layout(f"{name} More panel open {orient}", st, dialog="Panel")
    # A drawer over the pedals or the wheel would take them away while driving.
    panel = next(e["rect"] for e in st["elements"] if e["name"] == "Panel")
    for c in st["controls"]:
        x, y, w, h = c["rect"]
        if c["name"] in ("Throttle", "Brake", "HandBrake", "SteeringWheel") and \
                x + 1 < panel[0] + panel[2] and panel[0] + 1 < x + w and y + 1 < panel[1] + panel[3] and panel[1] + 1 < y + h:
            raise Failure(f"{name} {orient}: the open More panel covers {c['label'] or c['name']!r}")
    page.screenshot(f"{name}_more_panel_{orient}")
    page.tap("the panel's close button", name="ClosePanel")
    page.wait_control("the pause button again", name="PauseButton", timeout=5)
    page.tap("the pause button", name="PauseButton")
    st = page.wait_control("the pause menu", name="Resume", timeout=10)
    page.check_layout(f"{name} pause menu {orient}", st, dialog="Pause")
    page.screenshot(f"{name}_pause_{orient}")
    page.tap("Settings in the pause menu", name="Settings")
    st = page.wait_control("the settings page", name="Quality", timeout=10)
    page.check_layout(f"{name} settings {orient}", st, dialog="Settings")
    page.screenshot(f"{name}_settings_{orient}")
    page.tap("Back on the settings page", name="Back")
    page.wait_control("the pause menu again", name="Resume", timeout=10)
    page.tap("Controls in the pause menu", name="Controls")
    st = cdp.wait_for("the controls page", lambda s: any(e["name"] == "Controls" for e in s["elements"]
                                                           if e["canvas"] == "PauseMenus"), 10)
    panel = next(e["rect"] for e in st["elements"] if e["name"] == "Controls" and e["canvas"] == "PauseMenus")
    sw, sh = st["drawScreen"]
    if panel[0] < -1 or panel[1] < -1 or panel[0] + panel[2] > sw + 1 or panel[1] + panel[3] > sh + 1:
        raise Failure(f"{name} {orient}: the controls page {panel} runs off the {sw}x{sh} screen")
    page.screenshot(f"{name}_controls_{orient}")
    page.tap("Back on the controls page", name="Back")
    page.wait_control("the pause menu after the controls page", name="Resume", timeout=10)
    page.tap("Resume", name="Resume")
    cdp.wait_for("the game to run on", lambda s: page.control(s, name="Resume") is None, 10)
    log(f"  menus fit: the More panel, pause, settings and controls {orient}")


def phone_run(cdp, base, out, summary, name, first, second, tilt):
    """One phone: showroom, START, a level, the pedal, (tilt), a rotation, back."""
    page = Page(cdp, out, summary.setdefault(name, {}))
    log(f"{name}: {first['width']}x{first['height']} CSS px at {first['deviceScaleFactor']}")
    t0 = time.time()
    open_page(cdp, base, first)
    st = cdp.wait_for("the showroom", lambda s: s.get("scene") == "showroom" and s["frame"] >= 10
                      and page.control(s, label="START"), 90)
    page.summary["load_seconds"] = round(time.time() - t0, 2)
    if not st.get("mobileRig"):
        raise Failure("a touch-screen browser did not get the phone rig")
    orient = "portrait" if first["height"] > first["width"] else "landscape"
    page.check_layout(f"{name} showroom {orient}", st)
    page.screenshot(f"{name}_showroom_{orient}")

    page.tap("START", label="START")
    st = page.wait_control("the level list", name="Level1", timeout=10)
    page.check_layout(f"{name} level list {orient}", st, dialog="Levels")
    page.tap("the first level", name="Level1")
    st = cdp.wait_for("the level with the player's car",
                      lambda s: s.get("scene") != "showroom" and s.get("car") and s["frame"] >= 10, 90)
    level = st["scene"]
    log(f"  START and Level 1 loaded {level!r}")
    cdp.pump(1.0)
    st = page.wait_control("the phone rig's controls", name="Throttle")
    page.check_layout(f"{name} {level} {orient}", st, dashboard=True)

    cdp.pump(2.0)
    st = cdp.state()
    page.summary["frame_ms"] = round(st["frameMs"], 1)
    page.summary["draw_scale"] = cdp.eval("Module.wfDrawScale")
    log(f"  frame time {st['frameMs']:.0f} ms at {page.summary['draw_scale']:.3g} px per CSS px")
    drive_with_pedal(page, orient)
    menus_run(page, name, orient)

    if tilt:
        # The layout button cycles wheel, tilt and buttons; tilt steers with the phone.
        page.tap("the layout button", name="NextLayout")
        cdp.wait_for("the tilt layout", lambda s: (page.control(s, name="NextLayout") or {}).get("label") == "Tilt", 5)
        stick = "<Gamepad>/leftStick/x"
        st = tilt_reading(cdp, 0.5, lambda s: s["input"]["virtual"].get(stick, 0) > 0.3, "tilting right to steer right")
        right = st["input"]["virtual"][stick]
        st = tilt_reading(cdp, -0.5, lambda s: s["input"]["virtual"].get(stick, 0) < -0.3, "tilting left to steer left")
        log(f"  tilt: +0.5 g steers {right:+.2f}, -0.5 g steers {st['input']['virtual'][stick]:+.2f}")
        page.summary["tilt"] = [right, st["input"]["virtual"][stick]]
        tilt_reading(cdp, 0.0, lambda s: abs(s["input"]["virtual"].get(stick, 0)) < 0.1, "level again")
        page.tap("the layout button", name="NextLayout")  # on to the buttons, then back to the wheel
        page.tap("the layout button", name="NextLayout")
        cdp.wait_for("the wheel layout", lambda s: (page.control(s, name="NextLayout") or {}).get("label") == "Wheel", 5)

    # Rotate the phone: the page takes the other orientation's size.
    orient2 = "portrait" if second["height"] > second["width"] else "landscape"
    cdp.send("Emulation.setDeviceMetricsOverride", second)
    st = page.wait_screen(f"the game to follow the rotation to {orient2}", second["width"], second["height"])
    cdp.pump(1.0)
    st = cdp.state()
    page.check_layout(f"{name} {level} {orient2}", st, dashboard=True)
    page.screenshot(f"{name}_{level}_{orient2}")
    drive_with_pedal(page, f"{orient2}, after the rotation")
    menus_run(page, name, orient2)

    page.tap("the back button", name="BackButton")
    st = cdp.wait_for("the showroom again", lambda s: s.get("scene") == "showroom" and page.control(s, label="START"), 60)
    cdp.pump(0.5)
    page.check_layout(f"{name} showroom {orient2}", cdp.state())
    log("  back: the showroom again")


# --- the extra run at one pixel per CSS pixel --------------------------------------------------

def dpr1_run(cdp, base, out, summary, level):
    s = summary.setdefault("dpr1", {})
    metrics = portrait(412, 915, 2.625)
    log("extra: ?dpr=1")
    open_page(cdp, f"{base}?dpr=1", metrics)
    st = cdp.wait_for("the showroom at ?dpr=1", lambda x: x.get("scene") == "showroom" and x["frame"] >= 10, 90)
    page = Page(cdp, out, s)
    page.tap("START", label="START")
    page.tap("the first level", name="Level1")
    st = cdp.wait_for("the level at ?dpr=1", lambda x: x.get("scene") != "showroom" and x.get("car") and x["frame"] >= 10, 90)
    cdp.pump(3.0)
    st = cdp.state()
    s["frame_ms"] = round(st["frameMs"], 1)
    s["draw_scale"] = cdp.eval("Module.wfDrawScale")
    log(f"  frame time {st['frameMs']:.0f} ms at {s['draw_scale']} px per CSS px")
    if st["drawScreen"][0] != 412:
        raise Failure(f"?dpr=1 draws {st['drawScreen']} pixels for a 412 CSS px wide page")

    # A raw touch arrives where the finger is (screen pixels, origin bottom left).
    began = st["input"].get("touchesBegan", 0)
    cdp.touch("touchStart", [(200, 300)])
    cdp.wait_for("the touch to arrive", lambda x: x["input"].get("touchesBegan", 0) > began, 5)
    for i in range(1, 4):
        cdp.touch("touchMove", [(200 + 10 * i, 300)])
        cdp.pump(0.05)
    t = cdp.state()["input"]["lastTouch"]
    cdp.touch("touchEnd", [])
    if abs(t["x"] - 230) > 2 or abs(t["y"] - (915 - 300)) > 2:
        raise Failure(f"touch at {t['x']},{t['y']} is not the finger's 230,{915 - 300}")

    # A key press (a keyboard on the phone) drives and is the first gesture that starts sound.
    v0 = st.get("speed", 0.0)
    cdp.key("keyDown", "w", "KeyW", 87)
    try:
        cdp.wait_for("the car's speed to rise while W is held", lambda x: x.get("speed", 0.0) > v0 + 3.0, 30)
    finally:
        cdp.key("keyUp", "w", "KeyW", 87)
    audio = cdp.eval("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'")
    if audio != "running":
        raise Failure(f"the sound did not start with the first gestures (audio context {audio})")

    # Preferences: change the camera view (C), which the game stores, then reload.
    cam0 = cdp.state()["cameraIndex"]
    cdp.key("keyDown", "c", "KeyC", 67)
    cdp.pump(0.2)
    cdp.key("keyUp", "c", "KeyC", 67)
    cam1 = cdp.wait_for("the camera view to change", lambda x: x["cameraIndex"] != cam0, 10)["cameraIndex"]
    cdp.wait_for("the preferences to reach IndexedDB",
                 lambda x: (cdp.eval("Module.wfPrefs ? Module.wfPrefs.synced : 0") or 0) > 0, 10)
    cdp.eval("window.wfBeforeReload = true")
    cdp.send("Page.reload", {"ignoreCache": True})
    cdp.pump(1.0)
    st = cdp.wait_for("the showroom after the reload", lambda x: not x.get("oldPage") and x["frame"] >= 5, 90,
                      expr="window.gameState ? Object.assign({oldPage: !!window.wfBeforeReload}, window.gameState) : null")
    if st["cameraIndex"] != cam1:
        raise Failure(f"after the reload the game reads camera view {st['cameraIndex']}, stored {cam1}")
    log(f"  keys drive, sound runs, touch lands at {t['x']:.0f},{t['y']:.0f}, camera view {cam1} kept over a reload")

    # glTF models load as on a desktop: the model scene draws its two kiosks from the file.
    cdp.send("Page.navigate", {"url": f"{base}?dpr=1&scene=scenes/model_demo.json"})
    st = cdp.wait_for("the glTF model scene", lambda x: x.get("scene") == "model_demo" and x["frame"] >= 5, 60)
    if st.get("gltfRenderers", 0) < 2:
        errors = [t for lvl, t in cdp.console if lvl == "error" and "glTF" in t]
        raise Failure(f"the model scene draws {st.get('gltfRenderers', 0)} glTF models, not 2: {errors[-3:]}")
    page.screenshot("gltf_models")
    log(f"  glTF: {st['gltfRenderers']} renderers draw models read from the scene's .gltf file")


def run(cdp, base, out, summary, level):
    cdp.send("Runtime.enable")
    cdp.send("Log.enable")
    cdp.send("Page.enable")
    # A phone with ratio 2.625 starting in portrait, one with ratio 3 starting in landscape.
    phone_run(cdp, base, out, summary, "phone2.625", portrait(412, 915, 2.625), landscape(412, 915, 2.625), tilt=True)
    phone_run(cdp, base, out, summary, "phone3", landscape(393, 852, 3.0), portrait(393, 852, 3.0), tilt=False)
    dpr1_run(cdp, base, out, summary, level)
    log(f"frame time: phone default {summary['phone2.625']['frame_ms']} ms "
        f"(at {summary['phone2.625']['draw_scale']:.3g} px per CSS px), ?dpr=1 {summary['dpr1']['frame_ms']} ms")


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
    base = f"http://127.0.0.1:{server.server_address[1]}/index.html"

    profile = tempfile.mkdtemp(prefix="wf-chromium-")
    proc = None
    summary = {"url": base}
    status = 1
    t0 = time.time()
    cdp = None
    try:
        proc, port = start_chromium(a.chromium, profile)
        cdp = Cdp(page_ws(port))
        run(cdp, base, out, summary, a.level)
        if cdp.exceptions:
            raise Failure("uncaught exceptions on the page: " + " | ".join(cdp.exceptions[:3]))
        # The browser drops a draw its GL refuses: what it refused is missing from the picture.
        refused = [t for _, t in cdp.console if "GL_INVALID" in t]
        if refused:
            raise Failure("the browser's GL refused calls: " + " | ".join(refused[:3]))
        status = 0
    except Failure as e:
        log(f"FAIL: {e}")
        summary["failure"] = str(e)
        if cdp:
            try:
                Page(cdp, out, {}).screenshot("failure")
                log(f"  the screen at the failure: {os.path.join(out, 'failure.png')}")
            except Exception:
                pass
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
