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
2. One picture converted by one process (to png, bmp and pbm, and the
   thumbnailer), and --version alone, against cp of the same file and
   against the least QtCore program (bench/corefloor), which no program
   on QtCore starts faster than.
3. The converter on 1,000 and on 10,000 pictures in one invocation, 92i to
   bmp and bmp to 92i, against cp of the same files, a small libtifiles
   program (92i to pbm) and bench/barebatch (the least a durable batch can
   do), in a folder under the build tree, on the disk that holds it; time
   per file at both sizes and its growth between them.

Every figure is a median of rounds. In each round every program runs once,
the order rotated round by round (so that none always runs first, on caches
the one before it warmed), each run after a sync (so that no run pays for
what another left unwritten). The spread (lowest to highest) is printed
beside each median.

Every program runs under bench/runchild, which reports its wall time and
its own peak memory (not the interpreter's, which a child started straight
from Python would count).

Usage: wholeprocess.py BUILD_DIR [--runs N] [--batch-runs N] [--pictures N,N]
                       [--only start,single,batch]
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

START_TARGET = 1.10    # x the floor with a label
MEMORY_TARGET = 1.05   # x the floor with a label
SINGLE_TARGET = 2.5    # one conversion, x cp of the same file
BATCH_TARGET = 2.5     # x cp
BARE_TARGET = 1.2      # x barebatch
TIFILES_TARGET = 1.0   # x the libtifiles program
BATCH_MEMORY_MIB = 20  # peak memory of one batch, absolute
GROWTH_TARGET = 1.1    # time per file at the larger batch, x at the smaller


class Runner:
    def __init__(self, build):
        self.helper = os.path.join(build, "runchild")

    def run(self, argv, env=None):
        """(seconds, peak KiB, CPU seconds) of one run; fails unless it ends with 0."""
        done = subprocess.run([self.helper] + argv, env=env, stdout=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"runchild could not run {argv[0]} ({len(argv) - 1} arguments)")
        out = done.stdout.split()
        status, wall_ns, maxrss, cpu_ns = (int(v) for v in out)
        if status != 0:
            raise RuntimeError(f"{argv[0]} ended with {status}")
        return wall_ns / 1e9, maxrss, cpu_ns / 1e9


def rounds(runner, programs, runs, env=None, prepare=None, finish=None):
    """{name: [(seconds, peak KiB), ...]} of runs rounds of programs (name ->
    argv, or a function of what prepare(name, round) returned). Every
    program runs once a round, the order rotated by one each round, each
    run after a sync; finish(name, prepared) tidies up after each run."""
    names = list(programs)
    samples = {name: [] for name in names}
    for i in range(runs):
        shift = i % len(names)
        for name in names[shift:] + names[:shift]:
            argv = programs[name]
            prepared = prepare(name, i) if prepare else None
            if callable(argv):
                argv = argv(prepared)
            os.sync()
            seconds, kib, _ = runner.run(argv, env)
            samples[name].append((seconds, kib))
            if finish:
                finish(name, prepared)
    return samples


def summary(values, scale=1.0):
    """(median, lowest, highest) of values, times scale."""
    values = [v * scale for v in values]
    return statistics.median(values), min(values), max(values)


def times(samples, scale=1000.0):
    return {name: summary((s[0] for s in runs_), scale) for name, runs_ in samples.items()}


def memories(samples):
    return {name: summary((s[1] for s in runs_), 1 / 1024) for name, runs_ in samples.items()}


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
            samples = rounds(runner, programs, runs, env)
            medians = {"start": times(samples), "peak memory": memories(samples)}
            target_note = "" if setting in targeted else " (reported)"
            for what, unit, target in (("start", "ms", START_TARGET),
                                       ("peak memory", "MiB", MEMORY_TARGET)):
                ours = medians[what]["viewer"]
                for against in ("floor with label", "bare floor"):
                    ref = medians[what][against]
                    rows.append((f"viewer {what}, {setting}{target_note}", ours, unit,
                                 against, ref,
                                 target if against == "floor with label" and setting in targeted else None))
            for name in programs:
                ms, mib = medians["start"][name], medians["peak memory"][name]
                notes.append(f"  {setting:18} {name:24} {ms[0]:7.1f} ms ({ms[1]:.1f}-{ms[2]:.1f}) "
                             f"{mib[0]:6.1f} MiB")
    finally:
        for proc in (xvfb, bus):
            proc.kill()
            proc.wait()
    bus_note = ("with the accessibility bus registered" if a11y
                else "no accessibility bus could be started on it")
    return rows, notes, bus_note


def write_picture(path, rnd):
    bpr, rows, cols = 30, 103, 239
    bitmap = bytearray(rnd.randbytes(bpr * rows))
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


def single(runner, build, runs):
    """One picture, one process: each conversion and the thumbnailer
    against cp of the same file."""
    converter = os.path.join(build, "corvane-convert")
    work = os.path.join(build, "bench-single")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        out = lambda name: os.path.join(work, name)
        programs = {
            "cp": ["cp", PICTURE, out("copy.92i")],
            "QtCore floor": [os.path.join(build, "corefloor")],
            "--version": [converter, "--version"],
            "92i -> png": [converter, "convert", PICTURE, out("p.png")],
            "92i -> bmp": [converter, "convert", PICTURE, out("p.bmp")],
            "92i -> pbm": [converter, "convert", PICTURE, out("p.pbm")],
            "thumbnail": [converter, "thumbnail", "--size", "256", PICTURE, out("t.png")],
        }
        outputs = {name: argv[-1] for name, argv in programs.items() if name not in ("--version", "QtCore floor")}

        def tidy(name, _):
            if name in outputs:
                os.remove(outputs[name])
        for name, argv in programs.items():   # the first of each only warms the caches
            runner.run(argv)
            tidy(name, None)
        samples = rounds(runner, programs, runs, finish=tidy)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    ms, mib = times(samples), memories(samples)
    rows = [(f"one picture, {name}", ms[name], "ms", "cp", ms["cp"], None if name == "QtCore floor" else SINGLE_TARGET)
            for name in programs if name != "cp"]
    # What of it is the start of any program on QtCore.
    rows += [(f"one picture, {name}", ms[name], "ms", "QtCore floor", ms["QtCore floor"], None)
             for name in programs if name not in ("cp", "QtCore floor")]
    notes = [f"  {name:12} {ms[name][0]:6.1f} ms ({ms[name][1]:.1f}-{ms[name][2]:.1f}) {mib[name][0]:5.1f} MiB"
             for name in programs]
    return rows, notes


def system_calls(argv_of, out):
    """System calls strace -c -f counts in one run of argv_of(out)."""
    report = out + ".strace"
    os.mkdir(out)
    subprocess.run(["strace", "-f", "-c", "-o", report] + argv_of(out), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(out)
    total = 0
    with open(report) as f:
        for line in f:
            fields = line.split()
            if fields and fields[-1] == "total":
                total = int(fields[3] if len(fields) >= 5 else fields[2])
    os.remove(report)
    return total


def batch(runner, build, runs, count):
    """Figures of a count-picture batch: {name: (time, memory)} summaries,
    the system calls of some programs, and the folder's file system."""
    converter = os.path.join(build, "corvane-convert")
    tifiles = os.path.join(build, "tifilespbm")
    bare = os.path.join(build, "barebatch")
    work = os.path.join(build, "bench-batch")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        sources = os.path.join(work, "92i")
        os.mkdir(sources)
        rnd = random.Random(1000)
        pictures = [os.path.join(sources, f"p{i:05d}.92i") for i in range(count)]
        for path in pictures:
            write_picture(path, rnd)
        bitmaps_dir = os.path.join(work, "bmp")
        os.mkdir(bitmaps_dir)
        runner.run([converter, "convert", "--to", "bmp", "--output-dir", bitmaps_dir] + pictures)
        bitmaps = sorted(os.path.join(bitmaps_dir, n) for n in os.listdir(bitmaps_dir))
        if len(bitmaps) != count:
            raise RuntimeError(f"{len(bitmaps)} bitmaps written of {count}")

        # The file system's state (the inodes each run's deleted outputs
        # leave, which ext4 passes over when it makes the next files) hits
        # every program alike, as load changes do.
        programs = {
            "cp 92i": lambda out: ["cp"] + pictures + [out],
            "cp bmp": lambda out: ["cp"] + bitmaps + [out],
            "barebatch": lambda out: [bare, out] + pictures,
            "libtifiles": lambda out: [tifiles, out] + pictures,
            "92i -> bmp": lambda out: [converter, "convert", "--to", "bmp", "--output-dir", out] + pictures,
            "92i -> pbm": lambda out: [converter, "convert", "--to", "pbm", "--output-dir", out] + pictures,
            "bmp -> 92i": lambda out: [converter, "convert", "--to", "92i", "--output-dir", out] + bitmaps,
        }

        def make_folder(name, i):
            out = os.path.join(work, f"out-{i}")
            os.mkdir(out)
            return out
        samples = rounds(runner, programs, runs, prepare=make_folder,
                         finish=lambda name, out: shutil.rmtree(out))
        calls = {}
        if shutil.which("strace"):
            for name in ("barebatch", "92i -> bmp", "bmp -> 92i"):
                calls[name] = system_calls(programs[name], os.path.join(work, "traced"))
    finally:
        kind = filesystem_of(work)
        where = f"{work} ({kind})"
        if kind in ("tmpfs", "ramfs"):
            where += ", in memory: no disk's cost is in these figures"
        shutil.rmtree(work, ignore_errors=True)
    return {"time": times(samples), "memory": memories(samples)}, calls, where


def batch_rows(figures, calls, counts):
    rows, notes = [], []
    per_file = {}
    for count in counts:
        ms, mib = figures[count]["time"], figures[count]["memory"]
        cp = {"92i": ms["cp 92i"], "bmp": ms["cp bmp"]}
        for label, source in (("92i -> bmp", "92i"), ("92i -> pbm", "92i"), ("bmp -> 92i", "bmp")):
            name = f"{count} pictures, {label}"
            rows.append((name, ms[label], "ms", "barebatch", ms["barebatch"], BARE_TARGET))
            rows.append((name, ms[label], "ms", "cp", cp[source], BATCH_TARGET))
            if label == "92i -> pbm":
                rows.append((name, ms[label], "ms", "libtifiles 92i -> pbm", ms["libtifiles"], TIFILES_TARGET))
            rows.append((f"{name}, peak memory", mib[label], "MiB", "limit",
                         (BATCH_MEMORY_MIB,) * 3, 1.0))
        per_file[count] = {name: tuple(v * 1000 / count for v in t) for name, t in ms.items()}
        notes.append(f"  {count} pictures:")
        for name in ms:
            t, m = ms[name], mib[name]
            notes.append(f"    {name:12} {t[0]:8.1f} ms ({t[1]:.1f}-{t[2]:.1f}), "
                         f"{per_file[count][name][0]:6.1f} us a file, {m[0]:5.1f} MiB")
    if len(counts) >= 2:
        small, large = counts[0], counts[-1]
        for name in ("92i -> bmp", "bmp -> 92i", "barebatch"):
            target = GROWTH_TARGET if name != "barebatch" else None
            rows.append((f"{name}, time a file at {large}", per_file[large][name], "us",
                         f"at {small}", per_file[small][name], target))
        for name in ("92i -> bmp", "bmp -> 92i"):
            a, b = figures[small]["memory"][name][0], figures[large]["memory"][name][0]
            notes.append(f"  {name} peak memory grows {(b - a) * 1024 / (large - small):.3f} KiB a file "
                         f"({a:.1f} MiB at {small}, {b:.1f} MiB at {large})")
    for count in counts:
        for name, total in calls.get(count, {}).items():
            notes.append(f"  system calls, {count} pictures, {name}: {total} ({total / count:.2f} a file)")
    if len(counts) >= 2 and all(c in calls for c in (counts[0], counts[-1])):
        small, large = counts[0], counts[-1]
        for name in calls[small]:
            each = (calls[large][name] - calls[small][name]) / (large - small)
            rows.append((f"system calls a file, {name}", (each,) * 3, "", "target", (8.0,) * 3,
                         1.0 if name != "barebatch" else None))
    return rows, notes


def print_rows(rows):
    print(f"{'measure':44} {'ours':>9} {'(spread)':>15}  {'against':22} {'value':>9}  {'ratio':>6}  target")
    missed = 0
    for name, ours, unit, against, ref, target in rows:
        ratio = ours[0] / ref[0]
        if target is None:
            verdict = ""
        elif ratio <= target:
            verdict = f"<= {target:.2f} ok"
        else:
            verdict = f"<= {target:.2f} MISSED"
            missed += 1
        spread = f"({ours[1]:.1f}-{ours[2]:.1f})" if ours[1] != ours[2] else ""
        print(f"{name:44} {ours[0]:6.1f}{unit:>3} {spread:>15}  {against:22} {ref[0]:6.1f}{unit:>3}  "
              f"{ratio:6.2f}  {verdict}")
    return missed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=11, help="rounds of start-ups and single conversions, at least 9")
    parser.add_argument("--batch-runs", type=int, default=9, help="rounds of each batch size, at least 9")
    parser.add_argument("--pictures", default="1000,10000", help="batch sizes, comma-separated")
    parser.add_argument("--only", default="start,single,batch", help="parts to run, comma-separated")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    runner = Runner(build)
    parts = set(args.only.split(","))
    counts = [int(n) for n in args.pictures.split(",")]

    rows, notes = [], []
    bus_note, where = None, None
    if "start" in parts:
        start_rows, start_notes, bus_note = startup(runner, build, args.runs)
        rows += start_rows
        notes += ["start to first paint and peak memory of each program:"] + start_notes
    converter_built = os.path.exists(os.path.join(build, "corvane-convert"))
    if not converter_built:
        print("corvane-convert not built: no converter figures", file=sys.stderr)
    if "single" in parts and converter_built:
        single_rows, single_notes = single(runner, build, args.runs)
        rows += single_rows
        notes += ["one picture, each program:"] + single_notes
    if "batch" in parts and converter_built:
        figures, calls = {}, {}
        for count in counts:
            figures[count], calls_of, where = batch(runner, build, args.batch_runs, count)
            if calls_of:
                calls[count] = calls_of
        more_rows, batch_notes = batch_rows(figures, calls, counts)
        rows += more_rows
        notes += ["batches, each program:"] + batch_notes

    missed = print_rows(rows)
    print(f"(medians, lowest to highest in brackets: start-up and single conversions of {args.runs} rounds, "
          f"batches of {args.batch_runs}; order rotated each round, a sync before each run; "
          f"{missed} target(s) missed)")
    if bus_note:
        print(f"session bus: a dbus-daemon of its own, {bus_note}")
    if where:
        print(f"batch folder: {where}")
    print("\n".join(notes))


if __name__ == "__main__":
    main()
