#!/usr/bin/python3
"""Screenshots of the web build as phones show it: the showroom and every level, in portrait
and landscape at a phone's pixel ratio, written to --out for a person to look at.

  tests/web/phone_shots.py --dir build-web --out /tmp/shots [--sizes 412x915@2.625,915x412@2.625]
"""
import argparse
import base64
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

from cdp_driver import Cdp, Failure, free_port, log, page_ws, start_chromium  # noqa: E402
from browser_test import Page  # noqa: E402

LEVELS = ["test_track", "test_track_night", "city", "farm", "arena"]


def parse_size(text):
    dims, _, ratio = text.partition("@")
    w, h = (int(v) for v in dims.split("x"))
    return {"width": w, "height": h, "deviceScaleFactor": float(ratio or 1), "mobile": True}


def shoot(cdp, url, path, ready, settle):
    if url:
        cdp.send("Page.navigate", {"url": url})
    cdp.wait_for(os.path.basename(path), ready, 120)
    cdp.pump(settle)
    data = base64.b64decode(cdp.send("Page.captureScreenshot", {"format": "png"})["data"])
    with open(path, "wb") as f:
        f.write(data)
    log(f"{path}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", default=os.path.join(ROOT, "build-web"))
    ap.add_argument("--out", required=True)
    ap.add_argument("--chromium", default="/usr/bin/chromium")
    ap.add_argument("--sizes", default="412x915@2.625,915x412@2.625")
    ap.add_argument("--levels", default=",".join(LEVELS))
    ap.add_argument("--settle", type=float, default=3.0)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    from serve import make_server
    server = make_server(a.dir, free_port(), verbose=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    profile = tempfile.mkdtemp(prefix="wf-shots-")
    proc = None
    try:
        proc, port = start_chromium(a.chromium, profile)
        cdp = Cdp(page_ws(port))
        cdp.send("Runtime.enable")
        cdp.send("Page.enable")
        cdp.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        for size in a.sizes.split(","):
            metrics = parse_size(size)
            cdp.send("Emulation.setDeviceMetricsOverride", metrics)
            tag = f"{metrics['width']}x{metrics['height']}"
            shoot(cdp, base, os.path.join(a.out, f"showroom_{tag}.png"),
                  lambda s: s.get("frame", 0) >= 30, a.settle)
            # The next car (one that can be repainted) with its body colours open, then the
            # level list.
            page = Page(cdp, a.out, {})
            page.tap("next car", label=">")
            cdp.pump(0.5)
            page.tap("body colour", label="Body colour")
            shoot(cdp, None, os.path.join(a.out, f"showroom_paint_{tag}.png"), lambda s: True, 1.0)
            page.tap("START", label="START")
            shoot(cdp, None, os.path.join(a.out, f"showroom_levels_{tag}.png"), lambda s: True, 1.0)
            for level in a.levels.split(","):
                shoot(cdp, f"{base}?level={level}", os.path.join(a.out, f"{level}_{tag}.png"),
                      lambda s: s.get("car") and s.get("frame", 0) >= 30, a.settle)
    except Failure as e:
        log(f"FAIL: {e}")
        return 1
    finally:
        if proc:
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
