#!/usr/bin/env python3
"""Start-up time of petario against a bare Qt window with the same kinds of
widgets, each measured as a whole process from the moment it is started to
the first paint of its main window, under the offscreen platform and under a
real X server (Xvfb). Runs alternate between the two programs so that the
machine's noise falls on both alike; the figure that counts is the ratio of
the medians.

usage: startup_bench.py PETARIO BARE_WINDOW [--runs N] [--target 1.3]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def first_paint_ms(program, env, cwd):
    start = time.monotonic_ns()
    out = subprocess.run([program], env=env, cwd=cwd, capture_output=True, text=True, timeout=60)
    for line in out.stdout.splitlines():
        if line.startswith("first-paint "):
            return (int(line.split()[1]) - start) / 1e6
    raise RuntimeError(f"{program} reported no first paint: {out.stderr.strip()[:300]}")


def measure(programs, env, runs, cwd):
    times = {p: [] for p in programs}
    for _ in range(2):  # warm the file and font caches
        for p in programs:
            first_paint_ms(p, env, cwd)
    for _ in range(runs):
        for p in programs:
            times[p].append(first_paint_ms(p, env, cwd))
    return {p: statistics.median(t) for p, t in times.items()}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("petario")
    ap.add_argument("bare")
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--target", type=float, default=1.3)
    args = ap.parse_args()

    base = dict(os.environ, PETARIO_FIRST_PAINT_EXIT="1")
    base.pop("QT_QPA_PLATFORM", None)
    programs = [os.path.abspath(args.petario), os.path.abspath(args.bare)]
    # Start in a folder of ordinary size, as a user would from a menu.
    cwd = os.path.expanduser("~")
    results = []

    results.append(("offscreen", measure(programs, dict(base, QT_QPA_PLATFORM="offscreen"), args.runs, cwd)))

    if shutil.which("Xvfb"):
        display = ":%d" % (90 + os.getpid() % 100)
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(1.0)
            env = dict(base, DISPLAY=display, QT_QPA_PLATFORM="xcb")
            results.append(("xvfb", measure(programs, env, args.runs, cwd)))
        finally:
            xvfb.terminate()
            xvfb.wait()
    else:
        print("startup: Xvfb is not installed; measured offscreen only")

    ok = True
    for platform, med in results:
        ratio = med[programs[0]] / med[programs[1]]
        ok &= ratio <= args.target
        print(f"startup {platform:9s} petario {med[programs[0]]:7.1f} ms   bare window "
              f"{med[programs[1]]:7.1f} ms   ratio {ratio:.2f} (target <= {args.target})")
    print("startup: target met" if ok else "startup: target NOT met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
