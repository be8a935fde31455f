#!/usr/bin/python3
"""Browser test of the installable, offline page: headless chromium over the DevTools protocol.

Checks, as a visitor would meet them:
  - the page has a web app manifest with its name, icons (192 and 512 px) and display mode,
    and the browser finds it installable (no installability errors);
  - a service worker takes over on the first visit and caches one build whole;
  - with the server gone, a reload still starts the game (the showroom runs);
  - a newer build on the server is fetched whole beside the old one, the running page keeps the
    old one until the player takes the offer to switch, and afterwards the page is the new build
    and only its cache is left.

Exit status: 0 pass, 1 fail, 77 skipped (no chromium or no build).
"""
import argparse
import os
import re
import shutil
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "web"))
sys.path.insert(0, HERE)

from browser_test import SKIP, Cdp, Failure, page_ws, start_chromium  # noqa: E402

T0 = time.time()


def log(msg):
    print(f"[{time.time() - T0:5.1f} s] {msg}", flush=True)


class Site:
    """The build served on one port for the whole test: it can go offline (every connection
    dropped unanswered, as with no network) and come back serving another folder, keeping the
    page's origin and with it the service worker and its caches."""

    def __init__(self, directory):
        import serve

        site = self

        class Handler(serve.Handler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=site.directory, **kwargs)

            def handle(self):
                if site.offline:
                    self.connection.close()
                    return
                super().handle()

        self.directory, self.offline = directory, False
        self.server = serve.Server(("127.0.0.1", 0), Handler)
        self.server.verbose = False
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def serve(self, directory):
        self.directory, self.offline = directory, False

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def game_running(cdp, what, timeout=90):
    # Frames counted past the first few: the showroom is up and drawing.
    return cdp.wait_for(what, lambda s: s.get("frame", 0) > 30, timeout)


def reload_and_wait(cdp, what):
    """A plain reload, as a player's (a forced reload would pass the service worker by), and the
    game running in the new document."""
    cdp.eval("window.wfOldDocument = true")
    cdp.send("Page.reload")
    cdp.wait_for(what, lambda v: v is True, 90,
                 expr="!window.wfOldDocument && !!window.gameState && window.gameState.frame > 30")


def cache_names(cdp):
    return sorted(cdp.eval("caches.keys()") or [])


def run(cdp, site, build_dir, work):
    base = f"http://127.0.0.1:{site.port}/"
    cdp.send("Page.enable")
    cdp.send("Runtime.enable")
    cdp.send("Page.navigate", {"url": base})
    game_running(cdp, "the game on the first visit")

    manifest = cdp.send("Page.getAppManifest")
    if manifest.get("errors"):
        raise Failure(f"manifest errors: {manifest['errors']}")
    import json
    data = json.loads(manifest.get("data") or "{}")
    sizes = sorted(i.get("sizes") for i in data.get("icons", []))
    if data.get("name") != "Wreckfield" or sizes != ["192x192", "512x512"] or data.get("display") != "fullscreen":
        raise Failure(f"manifest: {data}")
    log(f"manifest: {data['name']}, icons {sizes}, display {data['display']}")

    # The worker takes over this very page (clients.claim) once it has cached the build.
    cdp.wait_for("the service worker in control", lambda v: v is True, 60,
                 expr="!!navigator.serviceWorker.controller")
    errors = cdp.send("Page.getInstallabilityErrors").get("installabilityErrors", [])
    if errors:
        raise Failure(f"not installable: {errors}")
    log("installable: no installability errors")
    first = cache_names(cdp)
    if len(first) != 1 or not first[0].startswith("wreckfield-"):
        raise Failure(f"caches after the first visit: {first}")
    build_id = first[0][len("wreckfield-"):]
    with open(os.path.join(build_dir, "sw.js")) as f:
        if f"'{build_id}'" not in f.read():
            raise Failure(f"the cache {first[0]} is not the served build's")

    # A new build appears on the server: the same files with another page and another id.
    newer = os.path.join(work, "newer")
    os.makedirs(os.path.join(newer, "icons"))
    # Every file the worker caches (its own list), and the worker.
    with open(os.path.join(build_dir, "sw.js")) as f:
        cached = json.loads(re.search(r"const FILES = (\[.*?\]);", f.read()).group(1))
    for name in [n for n in cached if n != "./"] + ["sw.js"]:
        shutil.copy(os.path.join(build_dir, name), os.path.join(newer, name))
    with open(os.path.join(newer, "index.html")) as f:
        html = f.read().replace("<title>", '<meta name="test-build" content="newer"><title>', 1)
    with open(os.path.join(newer, "index.html"), "w") as f:
        f.write(html)
    with open(os.path.join(newer, "sw.js")) as f:
        sw = f.read().replace(f"'{build_id}'", "'newerbuild0000000'", 1)
    with open(os.path.join(newer, "sw.js"), "w") as f:
        f.write(sw)
    site.serve(newer)
    updated = cdp.eval("navigator.serviceWorker.getRegistration().then(r => r.update()).then(() => true, e => String(e))")
    if updated is not True:
        raise Failure(f"the page could not look for a newer build: {updated}")
    # The worker fetches the new build beside a game drawing in software, which can take a while
    # on a loaded machine.
    cdp.wait_for("the newer build cached and waiting", lambda v: v is True, 240,
                 expr="navigator.serviceWorker.getRegistration().then(r => !!r.waiting)")
    both = cache_names(cdp)
    marker = cdp.eval("!!document.querySelector('meta[name=test-build]')")
    if marker or both != sorted([first[0], "wreckfield-newerbuild0000000"]):
        raise Failure(f"while the newer build waits: marker {marker}, caches {both}")
    cdp.wait_for("the offer to switch", lambda v: v is True, 20, expr="!!document.getElementById('update')")
    log("newer build: cached whole beside the running one, offered to the player")
    cdp.eval("document.getElementById('update').click(), true")
    cdp.wait_for("the newer build running", lambda v: v is True, 90,
                 expr="!!document.querySelector('meta[name=test-build]') && !!window.gameState && window.gameState.frame > 30")
    cdp.wait_for("the older cache dropped", lambda v: v == ["wreckfield-newerbuild0000000"], 30,
                 expr="caches.keys()")
    after = cache_names(cdp)
    if after != ["wreckfield-newerbuild0000000"]:
        raise Failure(f"caches after the switch: {after}")
    log("switched: the page is the newer build, the older cache is gone")
    # Offline: nothing answers.
    site.offline = True
    reload_and_wait(cdp, "the game after an offline reload")
    if not cdp.eval("!!navigator.serviceWorker.controller"):
        raise Failure("the offline page is not the service worker's")
    log("offline reload: the game runs from cache wreckfield-newerbuild0000000")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", default=os.path.join(ROOT, "build-web"))
    ap.add_argument("--chromium", default="/usr/bin/chromium")
    a = ap.parse_args()
    if not (os.path.exists(a.chromium) and os.access(a.chromium, os.X_OK)):
        log(f"SKIP: no chromium at {a.chromium}")
        return SKIP
    if not os.path.exists(os.path.join(a.dir, "sw.js")):
        log(f"SKIP: no web build with its offline files in {a.dir}")
        return SKIP
    work = tempfile.mkdtemp(prefix="wf-pwa-")
    profile = os.path.join(work, "profile")
    os.makedirs(profile)
    site = Site(a.dir)
    proc, cdp, status, t0 = None, None, 1, time.time()
    try:
        proc, port = start_chromium(a.chromium, profile)
        cdp = Cdp(page_ws(port))
        run(cdp, site, a.dir, work)
        if cdp.exceptions:
            raise Failure("uncaught exceptions on the page: " + " | ".join(cdp.exceptions[:3]))
        status = 0
    except Failure as e:
        log(f"FAIL: {e}")
        if cdp:
            errors = [t for lvl, t in cdp.console if lvl in ("error", "warning")]
            if errors:
                log("page errors and warnings:\n  " + "\n  ".join(errors[:20]))
    finally:
        if proc:
            proc.terminate()
            try:
                proc.wait(10)
            except Exception:
                proc.kill()
        site.stop()
        shutil.rmtree(work, ignore_errors=True)
    log(("PASS" if status == 0 else "FAILED") + f" in {time.time() - t0:.1f} s")
    return status


if __name__ == "__main__":
    sys.exit(main())
