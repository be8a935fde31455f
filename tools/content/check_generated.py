#!/usr/bin/env python3
"""Runs every content generator against a copy of content/ and compares what it writes with the
committed files, so that running a generator never undoes a change made to its output.

Usage: check_generated.py [CONTENT_DIR]   (default: the repository's content/)
Prints one line per file that differs (its name and the first differing line) and exits 1;
prints "PASS" and exits 0 when every generator writes exactly the committed files."""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATORS = [
    "levels/props.py", "levels/city.py", "levels/arena.py", "levels/farm.py",
    "vehicles/sport.py", "vehicles/drift.py", "vehicles/tractor.py", "vehicles/dozer.py",
    "models/kiosk.py",
]


def first_difference(written, committed):
    """The first line (1-based) where the two files differ, with both versions of it."""
    with open(written, encoding="utf-8", errors="replace") as f:
        a = f.read().split("\n")
    with open(committed, encoding="utf-8", errors="replace") as f:
        b = f.read().split("\n")
    for i in range(max(len(a), len(b))):
        la = a[i] if i < len(a) else "<end of file>"
        lb = b[i] if i < len(b) else "<end of file>"
        if la != lb:
            return i + 1, la, lb
    return None


def snapshot(root):
    """Each file under root with its size and modification time, to see what a run touched."""
    out = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            st = os.stat(path)
            out[os.path.relpath(path, root)] = (st.st_size, st.st_mtime_ns)
    return out


def main():
    content = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "content"))
    faults = 0
    with tempfile.TemporaryDirectory(prefix="wf-generated-") as tmp:
        copy = os.path.join(tmp, "content")
        shutil.copytree(content, copy)
        # No byte-code caches left in the source tree by a test run.
        env = dict(os.environ, WF_CONTENT_ROOT=copy, PYTHONDONTWRITEBYTECODE="1")
        written = set()
        for rel in GENERATORS:
            before = snapshot(copy)
            script = os.path.join(HERE, rel)
            # Run as the README says: from the script's folder, so its own imports resolve.
            run = subprocess.run([sys.executable, os.path.basename(script)], cwd=os.path.dirname(script), env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            touched = {k for k, v in snapshot(copy).items() if before.get(k) != v}
            if run.returncode != 0:
                last = run.stderr.strip().splitlines()[-1:] or ["no message"]
                print(f"tools/content/{rel}: exited with {run.returncode}: {last[0]}")
                faults += 1
            elif not touched:
                # A generator that ignores WF_CONTENT_ROOT writes into the repository instead.
                print(f"tools/content/{rel}: wrote nothing under the copy of content/")
                faults += 1
            written |= touched
        written = sorted(written)
        for name in written:
            committed = os.path.join(content, name)
            if not os.path.exists(committed):
                print(f"content/{name}: written by a generator but not committed")
                faults += 1
            elif not filecmp.cmp(os.path.join(copy, name), committed, shallow=False):
                line, got, want = first_difference(os.path.join(copy, name), committed)
                print(f"content/{name}:{line}: generator writes {got.strip()[:120]!r}, "
                      f"committed {want.strip()[:120]!r}")
                faults += 1
    if faults:
        print(f"{faults} generated file(s) out of step: put the change into the generator and run it again")
        return 1
    print(f"PASS: {len(written)} generated files match the committed ones")
    return 0


if __name__ == "__main__":
    sys.exit(main())
