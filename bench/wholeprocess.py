#!/usr/bin/env python3
"""Whole-process figures, measured in one run, medians of several runs.

1. Start to first painted window, and peak memory up to then, of the viewer
   with a 239 x 103 picture on its command line against the floor program
   (a bare QWidget window), on the offscreen platform and under Xvfb. Both
   are ended by the preloaded firstpaint hook at their first frame.
2. The converter on 1,000 pictures in one invocation, 92i to bmp and bmp to
   92i, against cp of the same files.

Usage: wholeprocess.py BUILD_DIR [--runs N] [--pictures N]
"""
import argparse
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURE = os.path.join(HERE, "..", "tests", "data", "codec", "239x103-random.92i")

TARGETS = {"start": 1.2, "memory": 1.1, "batch": 3.0}


def run_to_first_paint(argv, env):
    """Seconds from spawn to exit and peak RSS in KiB; the hook exits with 0."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        _, status, usage = os.wait4(proc.pid, 0)
    except BaseException:
        proc.kill()
        raise
    elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise RuntimeError(f"{argv[0]} ended with {proc.returncode} before painting")
    return elapsed, usage.ru_maxrss


def start_xvfb():
    for display in range(90, 140):
        if os.path.exists(f"/tmp/.X11-unix/X{display}") or os.path.exists(f"/tmp/.X{display}-lock"):
            continue
        proc = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{display}"):
                return proc, f":{display}"
            if proc.poll() is not None:
                break
            time.sleep(0.05)
        proc.kill()
    raise RuntimeError("no Xvfb display could be started")


def startup(build, runs):
    """Rows for the targets, and the floor's variants for telling apart
    what the viewer's start costs beyond a bare window."""
    hook = os.path.join(build, "libfirstpaint.so")
    icon = os.path.join(HERE, "..", "resources", "corvane.png")
    programs = {
        "viewer": [os.path.join(build, "corvane"), os.path.abspath(PICTURE)],
        "floor": [os.path.join(build, "floor")],
        "floor --text": [os.path.join(build, "floor"), "--text"],
        "floor --text --icon": [os.path.join(build, "floor"), "--text", "--icon", icon],
    }
    rows, notes = [], []
    xvfb, display = start_xvfb()
    try:
        for platform in ("offscreen", "xcb"):
            env = dict(os.environ, LD_PRELOAD=hook, QT_QPA_PLATFORM=platform)
            if platform == "xcb":
                env["DISPLAY"] = display
            samples = {name: [] for name in programs}
            for argv in programs.values():    # the first of each is only for the page cache
                run_to_first_paint(argv, env)
            for _ in range(runs):             # interleaved, so load changes hit all alike
                for name, argv in programs.items():
                    samples[name].append(run_to_first_paint(argv, env))
            medians = {name: (statistics.median(s[0] for s in runs_) * 1000,
                              statistics.median(s[1] for s in runs_) / 1024)
                       for name, runs_ in samples.items()}
            for what, index, unit in (("start", 0, "ms"), ("memory", 1, "MiB")):
                v, f = medians["viewer"][index], medians["floor"][index]
                rows.append((f"{what} ({platform})", v, f, unit, v / f, TARGETS[what]))
            for name, (ms, mib) in medians.items():
                notes.append(f"  {platform:9} {name:22} {ms:7.1f} ms {mib:6.1f} MiB")
    finally:
        xvfb.kill()
        xvfb.wait()
    return rows, notes


def write_picture(path, rnd):
    bpr, rows, cols = 30, 103, 239
    bitmap = bytearray(rnd.getrandbits(8) for _ in range(bpr * rows))
    for r in range(rows):
        bitmap[r * bpr + bpr - 1] &= 0xFE   # the padding bit of each row
    var = os.path.splitext(os.path.basename(path))[0].encode()[:8]
    head = (b"**TI92**\x01\x00" + b"main".ljust(8, b"\0") + b"".ljust(40, b"\0") + b"\x01\x00"
            + b"\x52\0\0\0" + var.ljust(8, b"\0") + b"\x10\0\0\0" + struct.pack("<I", 95 + bpr * rows)
            + b"\xa5\x5a\0\0\0\0")
    data = struct.pack(">HHH", bpr * rows + 5, rows, cols) + bytes(bitmap) + b"\xdf"
    with open(path, "wb") as f:
        f.write(head + data + struct.pack("<H", sum(data) & 0xFFFF))


def timed(argv):
    start = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def batch(build, runs, count):
    converter = os.path.join(build, "corvane-convert")
    rows = []
    with tempfile.TemporaryDirectory(prefix="corvane-bench-") as tmp:
        sources = os.path.join(tmp, "92i")
        os.mkdir(sources)
        rnd = random.Random(1000)
        pictures = [os.path.join(sources, f"p{i:04d}.92i") for i in range(count)]
        for path in pictures:
            write_picture(path, rnd)
        bitmaps_dir = os.path.join(tmp, "bmp")
        os.mkdir(bitmaps_dir)
        subprocess.run([converter, "convert", "--to", "bmp", "--output-dir", bitmaps_dir] + pictures,
                       check=True, stdout=subprocess.DEVNULL)
        bitmaps = sorted(os.path.join(bitmaps_dir, n) for n in os.listdir(bitmaps_dir))
        if len(bitmaps) != count:
            raise RuntimeError(f"{len(bitmaps)} bitmaps written of {count}")

        for label, inputs, kind in (("92i -> bmp", pictures, "bmp"), ("bmp -> 92i", bitmaps, "92i")):
            convert, copy = [], []
            for i in range(runs):
                out = os.path.join(tmp, f"out-{kind}-{i}")
                os.mkdir(out)
                convert.append(timed([converter, "convert", "--to", kind, "--output-dir", out] + inputs))
                out_cp = out + "-cp"
                os.mkdir(out_cp)
                copy.append(timed(["cp"] + inputs + [out_cp]))
                shutil.rmtree(out)
                shutil.rmtree(out_cp)
            c = statistics.median(convert) * 1000
            p = statistics.median(copy) * 1000
            rows.append((f"{count} pictures, {label}", c, p, "ms", c / p, TARGETS["batch"]))
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--pictures", type=int, default=1000)
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    rows, notes = startup(build, args.runs)
    if os.path.exists(os.path.join(build, "corvane-convert")):
        rows += batch(build, max(3, args.runs // 2), args.pictures)
    else:
        print("corvane-convert not built: no batch figures", file=sys.stderr)

    print(f"{'measure':34} {'ours':>10} {'floor/cp':>10}  {'ratio':>6}  target")
    missed = 0
    for name, ours, floor, unit, ratio, target in rows:
        ok = ratio <= target
        missed += not ok
        print(f"{name:34} {ours:8.1f}{unit:>3} {floor:8.1f}{unit:>3}  {ratio:6.2f}  <= {target:.1f} "
              f"{'ok' if ok else 'MISSED'}")
    print(f"(medians of {args.runs} runs; {missed} target(s) missed)")
    print("start to first paint of each program:")
    print("\n".join(notes))


if __name__ == "__main__":
    main()
