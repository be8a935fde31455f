#!/usr/bin/python3
"""Frame time of the web build in headless chromium (software WebGL, so the figures compare
settings with each other, not with a phone), beside the desktop build of the same commit as
the yardstick measured in the same run.

  bench/web_frame_time.py [--dir build-web] [--desktop build/wreckfield] [--level test_track]
                          [--derby N]  (a derby of N opponents on the level, e.g. --level arena)

For each page setting: the phone page as a phone opens it (412x915 CSS px at 2.625, the
drawing scale the game picks: its first second and after it settled), and the same page at
fixed scales (?dpr=2.625 every device pixel, ?dpr=2, ?dpr=1). Each figure is the mean frame
interval over a few seconds with the car standing in the level.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "web"))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))

from cdp_driver import Cdp, free_port, page_ws, start_chromium  # noqa: E402

PHONE = {"width": 412, "height": 915, "deviceScaleFactor": 2.625, "mobile": True}


def measure(cdp, seconds):
    """Mean frame interval (ms) over `seconds`, from the page's frame counter and clock."""
    f0, t0 = cdp.eval("[gameState.frame, performance.now()]")
    cdp.pump(seconds)
    f1, t1 = cdp.eval("[gameState.frame, performance.now()]")
    return (t1 - t0) / max(1, f1 - f0)


def page_figures(cdp, url, settle, seconds):
    cdp.send("Emulation.setDeviceMetricsOverride", PHONE)
    cdp.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    cdp.send("Page.navigate", {"url": url})
    cdp.wait_for("the level", lambda s: s.get("car") and s["frame"] >= 3, 120)
    first = measure(cdp, 1.0)
    cdp.pump(settle)
    settled = measure(cdp, seconds)
    scale = cdp.eval("Module.wfDrawScale")
    return first, settled, scale


def desktop_ms(exe, level, frames, derby=0):
    """Wall time per frame of the desktop build (1280x720 window) under a virtual X server:
    a long and a short run, so loading cancels out."""
    def run(n):
        t0 = time.time()
        args = [exe, "--level", level, "--frames", str(n)] + (["--derby", str(derby)] if derby else [])
        subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24"] + args,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=600)
        return time.time() - t0
    short, long_ = run(30), run(30 + frames)
    return (long_ - short) * 1000.0 / frames


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", default=os.path.join(ROOT, "build-web"))
    ap.add_argument("--desktop", default=os.path.join(ROOT, "build", "wreckfield"))
    ap.add_argument("--level", default="test_track")
    ap.add_argument("--derby", type=int, default=0, help="opponents of a derby on the level (0: none)")
    ap.add_argument("--seconds", type=float, default=5.0)
    ap.add_argument("--settle", type=float, default=6.0)
    ap.add_argument("--chromium", default="/usr/bin/chromium")
    a = ap.parse_args()

    from serve import make_server
    server = make_server(a.dir, free_port(), verbose=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/index.html?level={a.level}"
    if a.derby:
        base += f"&derby={a.derby}"
    profile = tempfile.mkdtemp(prefix="wf-bench-")
    proc = None
    rows = []
    try:
        proc, port = start_chromium(a.chromium, profile)
        cdp = Cdp(page_ws(port))
        cdp.send("Runtime.enable")
        cdp.send("Page.enable")
        for name, extra in [("phone page (the game's scale)", ""), ("?dpr=2.625 (every pixel)", "&dpr=2.625"),
                            ("?dpr=2", "&dpr=2"), ("?dpr=1", "&dpr=1")]:
            first, settled, scale = page_figures(cdp, base + extra, a.settle, a.seconds)
            rows.append((name, first, settled, scale))
    finally:
        if proc:
            proc.terminate()
            proc.wait(10)
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    desk = None
    if os.path.exists(a.desktop) and shutil.which("xvfb-run"):
        desk = desktop_ms(a.desktop, a.level, 300, a.derby)
    what = a.level + (f" derby {a.derby}" if a.derby else "")
    print(f"{'412x915 CSS px @2.625, ' + what:40s} {'first s':>9s} {'settled':>9s} {'scale':>6s}")
    for name, first, settled, scale in rows:
        ratio = f"  ({settled / desk:.1f}x desktop)" if desk else ""
        print(f"{name:40s} {first:7.1f}ms {settled:7.1f}ms {scale:6.3g}{ratio}")
    if desk:
        print(f"{'desktop build, 1280x720 window (xvfb)':40s} {'':9s} {desk:7.1f}ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
