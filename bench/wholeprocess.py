#!/usr/bin/env python3
"""Whole-process figures, measured in one run, each a median of several
runs, printed beside its target.

1. Start to first painted window, and peak memory up to then, of the viewer
   with a 239 x 103 picture on its command line, against the floor with a
   label (bench/floor showing the same picture and one line of text in
   QLabels) and the bare floor (an empty QWidget window). Offscreen, under
   Xvfb with no session bus, and under Xvfb with a session bus of its own
   (a dbus-daemon as dbus-run-session starts, with the accessibility bus
   registered on it as on a desktop). Every program is ended by the
   preloaded firstpaint hook at its first frame.
2. The converter on 1,000 pictures in one invocation, 92i to bmp and bmp to
   92i, against cp of the same files and a small libtifiles program (92i to
   pbm), in a folder under the build tree, on the disk that holds it; the
   five programs take turns, run by run.

Every program runs under bench/runchild, which reports its wall time and
its own peak memory (not the interpreter's, which a child started straight
from Python would count).

Usage: wholeprocess.py BUILD_DIR [--runs N] [--batch-runs N] [--pictures N]
"""
import argparse
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURE = os.path.abspath(os.path.join(HERE, "..", "tests", "data", "codec", "239x103-random.92i"))
ICON = os.path.abspath(os.path.join(HERE, "..", "resources", "corvane.png"))

START_TARGET = 1.15    # x the floor with a label
MEMORY_TARGET = 1.05   # x the floor with a label
BATCH_TARGET = 2.5     # x cp
TIFILES_TARGET = 1.0   # x the libtifiles program
BATCH_MEMORY_MIB = 20  # peak memory of one batch, absolute


class Runner:
    def __init__(self, build):
        self.helper = os.path.join(build, "runchild")

    def run(self, argv, env=None):
        """(seconds, peak KiB, CPU seconds) of one run; fails unless it ends with 0."""
        out = subprocess.run([self.helper] + argv, env=env, check=True,
                             stdout=subprocess.PIPE, text=True).stdout.split()
        status, wall_ns, maxrss, cpu_ns = (int(v) for v in out)
        if status != 0:
            raise RuntimeError(f"{argv[0]} ended with {status}")
        return wall_ns / 1e9, maxrss, cpu_ns / 1e9


def start_xvfb():
    """An Xvfb server on a display it takes itself (-displayfd), so that
    servers started at once, by this script or by the test suite, never
    share one; it names the display once it accepts clients."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as display_pipe:
        display = display_pipe.readline().strip()
    if not display:
        proc.kill()
        raise RuntimeError("no Xvfb display could be started")
    return proc, f":{display}"


def start_session_bus():
    """A private session bus (what dbus-run-session starts), its address,
    and whether the accessibility bus could be started on it."""
    if not shutil.which("dbus-daemon"):
        raise RuntimeError("dbus-daemon is missing: scripts/install-deps.sh installs it")
    proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = proc.stdout.readline().strip()
    if not address:
        proc.kill()
        raise RuntimeError("dbus-daemon gave no address")
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address)
    # A desktop session runs the accessibility bus launcher from the start.
    a11y = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                           "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                          env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    return proc, address, a11y


def without_bus(env):
    env = dict(env)
    for name in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "AT_SPI_BUS_ADDRESS"):
        env.pop(name, None)
    return env


def startup(runner, build, runs):
    hook = os.path.join(build, "libfirstpaint.so")
    floor = os.path.join(build, "floor")
    programs = {
        "viewer": [os.path.join(build, "corvane"), PICTURE],
        "floor with label": [floor, "--picture", PICTURE, "--text"],
        "bare floor": [floor],
        "floor --text": [floor, "--text"],
        "floor with label, icon": [floor, "--picture", PICTURE, "--text", "--icon", ICON],
        "... and hourglass": [floor, "--picture", PICTURE, "--text", "--icon", ICON, "--hourglass"],
    }
    rows, notes = [], []
    xvfb, display = start_xvfb()
    bus, address, a11y = start_session_bus()
    try:
        base = without_bus(dict(os.environ, LD_PRELOAD=hook))
        settings = {
            "offscreen": dict(base, QT_QPA_PLATFORM="offscreen"),
            "Xvfb, no bus": dict(base, QT_QPA_PLATFORM="xcb", DISPLAY=display),
            "Xvfb, session bus": dict(base, QT_QPA_PLATFORM="xcb", DISPLAY=display,
                                      DBUS_SESSION_BUS_ADDRESS=address),
        }
        targeted = ("offscreen", "Xvfb, session bus")
        for setting, env in settings.items():
            for argv in programs.values():    # the first of each only warms the caches
                runner.run(argv, env)
            samples = {name: [] for name in programs}
            for _ in range(runs):             # interleaved, so load changes hit all alike
                for name, argv in programs.items():
                    samples[name].append(runner.run(argv, env))
            medians = {name: (statistics.median(s[0] for s in runs_) * 1000,
                              statistics.median(s[1] for s in runs_) / 1024)
                       for name, runs_ in samples.items()}
            target_note = "" if setting in targeted else " (reported)"
            for what, index, unit, target in (("start", 0, "ms", START_TARGET),
                                              ("peak memory", 1, "MiB", MEMORY_TARGET)):
                ours = medians["viewer"][index]
                for against in ("floor with label", "bare floor"):
                    ref = medians[against][index]
                    rows.append((f"viewer {what}, {setting}{target_note}", ours, unit,
                                 against, ref, ours / ref,
                                 target if against == "floor with label" and setting in targeted else None))
            for name, (ms, mib) in medians.items():
                notes.append(f"  {setting:18} {name:24} {ms:7.1f} ms {mib:6.1f} MiB")
    finally:
        for proc in (xvfb, bus):
            proc.kill()
            proc.wait()
    bus_note = ("with the accessibility bus registered" if a11y
                else "no accessibility bus could be started on it")
    return rows, notes, bus_note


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


def filesystem_of(path):
    """The type of the file system that holds path, from /proc/self/mounts."""
    path = os.path.realpath(path)
    best, kind = "", "unknown"
    with open("/proc/self/mounts") as mounts:
        for line in mounts:
            fields = line.split()
            point = fields[1].replace("\\040", " ")
            if (path == point or path.startswith(point.rstrip("/") + "/")) and len(point) >= len(best):
                best, kind = point, fields[2]
    return kind


def batch(runner, build, runs, count):
    converter = os.path.join(build, "corvane-convert")
    tifiles = os.path.join(build, "tifilespbm")
    work = os.path.join(build, "bench-batch")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    rows = []
    try:
        sources = os.path.join(work, "92i")
        os.mkdir(sources)
        rnd = random.Random(1000)
        pictures = [os.path.join(sources, f"p{i:04d}.92i") for i in range(count)]
        for path in pictures:
            write_picture(path, rnd)
        bitmaps_dir = os.path.join(work, "bmp")
        os.mkdir(bitmaps_dir)
        runner.run([converter, "convert", "--to", "bmp", "--output-dir", bitmaps_dir] + pictures)
        bitmaps = sorted(os.path.join(bitmaps_dir, n) for n in os.listdir(bitmaps_dir))
        if len(bitmaps) != count:
            raise RuntimeError(f"{len(bitmaps)} bitmaps written of {count}")

        # Interleaved, round by round, as the start-up figures are: load
        # changes hit every program alike, and so does the file system's
        # state (the inodes each run's deleted outputs leave, which ext4
        # passes over when it makes the next files). Each run starts with
        # the disk synced, so that no run pays for what another left
        # unwritten.
        programs = {
            "cp 92i": lambda out: ["cp"] + pictures + [out],
            "cp bmp": lambda out: ["cp"] + bitmaps + [out],
            "libtifiles": lambda out: [tifiles, out] + pictures,
            "92i -> bmp": lambda out: [converter, "convert", "--to", "bmp", "--output-dir", out] + pictures,
            "bmp -> 92i": lambda out: [converter, "convert", "--to", "92i", "--output-dir", out] + bitmaps,
        }
        samples = {name: [] for name in programs}
        for i in range(runs):
            for name, make_argv in programs.items():
                out = os.path.join(work, f"out-{i}")
                os.mkdir(out)
                os.sync()
                seconds, kib, _ = runner.run(make_argv(out))
                samples[name].append((seconds, kib))
                shutil.rmtree(out)
        medians = {name: (statistics.median(s[0] for s in runs_) * 1000,
                          statistics.median(s[1] for s in runs_) / 1024)
                   for name, runs_ in samples.items()}

        cp = {"92i": medians["cp 92i"][0], "bmp": medians["cp bmp"][0]}
        tifiles_ms, tifiles_mib = medians["libtifiles"]
        for label, source in (("92i -> bmp", "92i"), ("bmp -> 92i", "bmp")):
            ms, mib = medians[label]
            name = f"{count} pictures, {label}"
            rows.append((name, ms, "ms", "cp", cp[source], ms / cp[source], BATCH_TARGET))
            rows.append((name, ms, "ms", "libtifiles 92i -> pbm", tifiles_ms, ms / tifiles_ms, TIFILES_TARGET))
            rows.append((f"{name}, peak memory", mib, "MiB", "limit", BATCH_MEMORY_MIB,
                         mib / BATCH_MEMORY_MIB, 1.0))
        notes = [f"  libtifiles 92i -> pbm: {tifiles_ms:.1f} ms, {tifiles_mib:.1f} MiB",
                 f"  cp of the 92i files {cp['92i']:.1f} ms, of the bmp files {cp['bmp']:.1f} ms"]
    finally:
        kind = filesystem_of(work)
        where = f"{work} ({kind})"
        if kind in ("tmpfs", "ramfs"):
            where += ", in memory: no disk's cost is in these figures"
        shutil.rmtree(work, ignore_errors=True)
    return rows, notes, where


def print_rows(rows):
    print(f"{'measure':44} {'ours':>10}  {'against':24} {'value':>10}  {'ratio':>6}  target")
    missed = 0
    for name, ours, unit, against, ref, ratio, target in rows:
        if target is None:
            verdict = ""
        elif ratio <= target:
            verdict = f"<= {target:.2f} ok"
        else:
            verdict = f"<= {target:.2f} MISSED"
            missed += 1
        print(f"{name:44} {ours:7.1f}{unit:>3}  {against:24} {ref:7.1f}{unit:>3}  {ratio:6.2f}  {verdict}")
    return missed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=11, help="runs of each start-up, at least 11")
    parser.add_argument("--batch-runs", type=int, default=5, help="runs of each batch, at least 5")
    parser.add_argument("--pictures", type=int, default=1000)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    runner = Runner(build)

    rows, start_notes, bus_note = startup(runner, build, args.runs)
    batch_notes, where = [], None
    if os.path.exists(os.path.join(build, "corvane-convert")):
        batch_rows, batch_notes, where = batch(runner, build, args.batch_runs, args.pictures)
        rows += batch_rows
    else:
        print("corvane-convert not built: no batch figures", file=sys.stderr)

    missed = print_rows(rows)
    print(f"(start-up: medians of {args.runs} runs; batches: medians of {args.batch_runs} runs; "
          f"{missed} target(s) missed)")
    print(f"session bus: a dbus-daemon of its own, {bus_note}")
    if where:
        print(f"batch folder: {where}")
        print("\n".join(batch_notes))
    print("start to first paint and peak memory of each program:")
    print("\n".join(start_notes))


if __name__ == "__main__":
    main()
