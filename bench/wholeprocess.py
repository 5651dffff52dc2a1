#!/usr/bin/env python3
"""Whole-process figures, measured in one run, each a median of several
runs, printed beside its target.

1. Start to first painted window, and peak memory up to then, of the viewer
   with a 239 x 103 picture on its command line, against the window floor
   (bench/windowfloor: the same widgets as the viewer's main window, menus
   and all, in stock Qt), the floor with a label (bench/floor showing the
   same picture and one line of text in QLabels) and the bare floor (an
   empty QWidget window). Offscreen, under Xvfb with no session bus, and
   under Xvfb with a session bus of its own (a dbus-daemon as
   dbus-run-session starts, with the accessibility bus registered on it as
   on a desktop). Every program is ended by the preloaded firstpaint hook
   at its first frame.
2. One picture converted by one process (to png, bmp and pbm), and
   --version alone, against cp of the same file, against the least durable
   C program (bench/durablepng: the picture to a PNG with libspng,
   fdatasync and the folder's fsync) and against the least QtCore program
   (bench/corefloor), which no program on QtCore starts faster than.
3. The thumbnailer at 128 and 256 pixels on a .92i, an .8xi, an .8ci and a
   group, against gdk-pixbuf-thumbnailer, the desktop's own, on a PNG of
   the same picture.
4. A 4000 x 3000 JPEG photograph to .92i and to .8ci, time and peak
   memory, against Python's PIL decoding it at a reduced size (draft, in
   bench/pildraft.py), and whether a 48-megapixel one converts.
5. The converter on 1,000 and on 10,000 pictures in one invocation, 92i to
   bmp, pbm and png, bmp and png to 92i, against cp of the same files, a
   small libtifiles program (92i to pbm) and bench/barebatch (the least a
   durable batch can do), in a folder under the build tree, on the disk
   that holds it; time per file at both sizes and its growth between them,
   system calls a file (strace), brk calls and page faults.

Every figure is a median of rounds. In each round every program runs once,
the order rotated round by round (so that none always runs first, on caches
the one before it warmed), each run after a sync (so that no run pays for
what another left unwritten). The spread (lowest to highest) is printed
beside each median.

Every program runs under bench/runchild, which reports its wall time, its
own peak memory (not the interpreter's, which a child started straight
from Python would count) and its page faults.

Usage: wholeprocess.py BUILD_DIR [--runs N] [--batch-runs N] [--pictures N,N]
                       [--only start,single,thumbnail,photo,batch]
"""
import argparse
import collections
import contextlib
import os
import random
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True   # no __pycache__ in the source tree
import pildraft  # noqa: E402  (its file writers; PIL itself runs in a process of its own)

PICTURE = os.path.abspath(os.path.join(HERE, "..", "tests", "data", "codec", "239x103-random.92i"))
ICON = os.path.abspath(os.path.join(HERE, "..", "resources", "corvane.png"))

START_TARGET = 1.05    # x the window floor
MEMORY_TARGET = 1.05   # x the window floor
SINGLE_TARGET = 2.0    # one conversion, x cp of the same file
DURABLE_TARGET = 1.3   # one conversion, x the durable C program
THUMBNAIL_TARGET = 0.7 # x gdk-pixbuf-thumbnailer on a PNG of the picture
PHOTO_TARGET = 1.0     # x PIL with draft
PHOTO_MEMORY_MIB = 30  # peak memory of one photo's conversion, absolute
BATCH_TARGET = 2.5     # x cp
BARE_TARGET = 1.2      # x barebatch
TIFILES_TARGET = 1.0   # x the libtifiles program
BATCH_MEMORY_MIB = 15  # peak memory of one batch, absolute
GROWTH_TARGET = 1.1    # time per file at the larger batch, x at the smaller
CALLS_TARGET = 8.0     # system calls a file in a batch

Run = collections.namedtuple("Run", "status seconds kib cpu faults")


class Runner:
    def __init__(self, build):
        self.helper = os.path.join(build, "runchild")

    def run(self, argv, env=None, check=True):
        """A Run of argv; fails unless it ends with 0, when check is set."""
        done = subprocess.run([self.helper] + argv, env=env, stdout=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"runchild could not run {argv[0]} ({len(argv) - 1} arguments)")
        status, wall_ns, maxrss, cpu_ns, faults = (int(v) for v in done.stdout.split())
        if check and status != 0:
            raise RuntimeError(f"{argv[0]} ended with {status}")
        return Run(status, wall_ns / 1e9, maxrss, cpu_ns / 1e9, faults)


def rounds(runner, programs, runs, env=None, prepare=None, finish=None, may_fail=()):
    """{name: [Run, ...]} of runs rounds of programs (name -> argv, or a
    function of what prepare(name, round) returned). Every program runs
    once a round, the order rotated by one each round, each run after a
    sync; finish(name, prepared) tidies up after each run. Only the
    programs named in may_fail may end with other than 0."""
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
            samples[name].append(runner.run(argv, env, check=name not in may_fail))
            if finish:
                finish(name, prepared)
    return samples


def summary(values, scale=1.0):
    """(median, lowest, highest) of values, times scale."""
    values = [v * scale for v in values]
    return statistics.median(values), min(values), max(values)


def times(samples, scale=1000.0):
    return {name: summary((s.seconds for s in runs_), scale) for name, runs_ in samples.items()}


def memories(samples):
    return {name: summary((s.kib for s in runs_), 1 / 1024) for name, runs_ in samples.items()}


def faults(samples):
    return {name: summary(s.faults for s in runs_) for name, runs_ in samples.items()}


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
        "window floor": [os.path.join(build, "windowfloor"), PICTURE, ICON],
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
                for against in ("window floor", "floor with label", "bare floor"):
                    ref = medians[what][against]
                    rows.append((f"viewer {what}, {setting}{target_note}", ours, unit,
                                 against, ref,
                                 target if against == "window floor" and setting in targeted else None))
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
    """A random 239 x 103 TI-92 picture, named after its file."""
    bpr, rows, cols = 30, 103, 239
    bitmap = bytearray(rnd.randbytes(bpr * rows))
    for r in range(rows):
        bitmap[r * bpr + bpr - 1] &= 0xFE   # the padding bit of each row
    with open(path, "wb") as f:
        f.write(pildraft.ti92_picture(os.path.splitext(os.path.basename(path))[0], cols, rows, bitmap))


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


@contextlib.contextmanager
def scratch(build, name):
    """A folder of its own under the build tree, empty, removed afterwards."""
    work = os.path.join(build, name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        yield work
    finally:
        shutil.rmtree(work, ignore_errors=True)


def one_output_each(runner, programs, runs, work, may_fail=()):
    """Rounds of programs; the file an argv ends with, when it is in work,
    is the program's output, removed after each run. The first run of
    each only warms the caches."""
    outputs = {name: argv[-1] for name, argv in programs.items() if argv[-1].startswith(work)}

    def tidy(name, _):
        if name in outputs and os.path.lexists(outputs[name]):
            os.remove(outputs[name])
    for name, argv in programs.items():
        runner.run(argv, check=name not in may_fail)
        tidy(name, None)
    return rounds(runner, programs, runs, finish=tidy, may_fail=may_fail)


def program_notes(programs, samples):
    ms, mib = times(samples), memories(samples)
    return [f"  {name:24} {ms[name][0]:7.1f} ms ({ms[name][1]:.1f}-{ms[name][2]:.1f}) {mib[name][0]:6.1f} MiB"
            for name in programs]


def single(runner, build, runs):
    """One picture, one process: each conversion against cp of the same
    file and against the durable C program."""
    converter = os.path.join(build, "corvane-convert")
    with scratch(build, "bench-single") as work:
        out = lambda name: os.path.join(work, name)
        programs = {
            "cp": ["cp", PICTURE, out("copy.92i")],
            "durable C": [os.path.join(build, "durablepng"), PICTURE, out("c.png")],
            "QtCore floor": [os.path.join(build, "corefloor")],
            "--version": [converter, "--version"],
            "92i -> png": [converter, "convert", PICTURE, out("p.png")],
            "92i -> bmp": [converter, "convert", PICTURE, out("p.bmp")],
            "92i -> pbm": [converter, "convert", PICTURE, out("p.pbm")],
        }
        samples = one_output_each(runner, programs, runs, work)
    ms = times(samples)
    conversions = [name for name in programs if "->" in name]
    rows = [(f"one picture, {name}", ms[name], "ms", "durable C", ms["durable C"], DURABLE_TARGET)
            for name in conversions]
    rows += [(f"one picture, {name}", ms[name], "ms", "cp", ms["cp"], SINGLE_TARGET) for name in conversions]
    rows += [(f"one picture, {name}", ms[name], "ms", "cp", ms["cp"], None)
             for name in ("durable C", "QtCore floor", "--version")]
    # What of it is the start of any program on QtCore.
    rows += [(f"one picture, {name}", ms[name], "ms", "QtCore floor", ms["QtCore floor"], None)
             for name in ["--version"] + conversions]
    return rows, program_notes(programs, samples)


def thumbnails(runner, build, runs):
    """The thumbnailer on each kind at 128 and 256 pixels, against
    gdk-pixbuf-thumbnailer on a PNG of the same picture."""
    desktop = shutil.which("gdk-pixbuf-thumbnailer")
    if not desktop:
        raise RuntimeError("gdk-pixbuf-thumbnailer is missing: scripts/install-deps.sh bench installs it")
    converter = os.path.join(build, "corvane-convert")
    with scratch(build, "bench-thumbnail") as work:
        at = lambda name: os.path.join(work, name)
        make = lambda *argv: runner.run([converter, "convert", "--quiet"] + list(argv))
        # A second picture for the group, and a colour photograph-like
        # picture (gradients and a pattern) for the CE's.
        write_picture(at("other.92i"), random.Random(2))
        width, height = 265, 165
        with open(at("colour.ppm"), "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (width, height))
            f.write(bytes(v for y in range(height) for x in range(width)
                          for v in (x * 255 // width, y * 255 // height, (x ^ y) * 7 & 255)))
        sources = {"92i": PICTURE, "8xi": at("p.8xi"), "8ci": at("p.8ci"), "92g": at("p.92g")}
        make("--fit", PICTURE, sources["8xi"])
        make(at("colour.ppm"), sources["8ci"])
        make("--output", sources["92g"], PICTURE, at("other.92i"))
        # The PNG of each picture, as the converter writes it; a group's is its first picture's.
        pngs = {"92i": at("92i.png"), "8xi": at("8xi.png"), "8ci": at("8ci.png")}
        for kind, png in pngs.items():
            make(sources[kind], png)
        pngs["92g"] = pngs["92i"]
        programs = {}
        for size in (128, 256):
            for kind in ("92i", "8xi", "8ci"):
                programs[f"desktop {kind} png, {size}"] = [desktop, "-s", str(size), pngs[kind],
                                                           at(f"d-{kind}-{size}.png")]
            for kind, source in sources.items():
                programs[f"{kind}, {size}"] = [converter, "thumbnail", "--size", str(size), source,
                                               at(f"t-{kind}-{size}.png")]
        samples = one_output_each(runner, programs, runs, work)
    ms = times(samples)
    rows = []
    for size in (128, 256):
        for kind in sources:
            desktop_name = f"desktop {'92i' if kind == '92g' else kind} png, {size}"
            rows.append((f"thumbnail {kind}, {size} px", ms[f"{kind}, {size}"], "ms",
                         desktop_name.replace("desktop", "gdk-pixbuf"), ms[desktop_name], THUMBNAIL_TARGET))
    return rows, program_notes(programs, samples)


def python_with_pil():
    """A Python that imports PIL: this one, or Debian's."""
    for python in (sys.executable, "/usr/bin/python3"):
        if python and subprocess.run([python, "-c", "import PIL"], stderr=subprocess.DEVNULL).returncode == 0:
            return python
    raise RuntimeError("no Python with PIL: scripts/install-deps.sh bench installs python3-pil")


def photos(runner, build, runs):
    """A 4000 x 3000 JPEG to .92i and .8ci against PIL with draft, and a
    48-megapixel one to .92i; checks whether that converts at all."""
    converter = os.path.join(build, "corvane-convert")
    python = python_with_pil()
    script = os.path.join(HERE, "pildraft.py")
    with scratch(build, "bench-photo") as work:
        at = lambda name: os.path.join(work, name)
        for name, size in (("12mp.jpg", (4000, 3000)), ("48mp.jpg", (8000, 6000))):
            subprocess.run([python, script, "photo", str(size[0]), str(size[1]), at(name)], check=True)
        programs = {}
        for kind in ("92i", "8ci"):
            programs[f"12 MP -> {kind}"] = [converter, "convert", "--fit", "--quiet", at("12mp.jpg"), at(f"c.{kind}")]
            programs[f"PIL 12 MP -> {kind}"] = [python, script, "convert", at("12mp.jpg"), at(f"p.{kind}")]
        programs["48 MP -> 92i"] = [converter, "convert", "--fit", "--quiet", at("48mp.jpg"), at("c48.92i")]
        programs["PIL 48 MP -> 92i"] = [python, script, "convert", at("48mp.jpg"), at("p48.92i")]
        samples = one_output_each(runner, programs, runs, work, may_fail={"48 MP -> 92i"})
    ms, mib = times(samples), memories(samples)
    rows, checks = [], []
    for kind in ("92i", "8ci"):
        ours, theirs = f"12 MP -> {kind}", f"PIL 12 MP -> {kind}"
        rows.append((f"4000 x 3000 JPEG -> {kind}", ms[ours], "ms", "PIL with draft", ms[theirs], PHOTO_TARGET))
        rows.append((f"4000 x 3000 JPEG -> {kind}, peak memory", mib[ours], "MiB", "limit",
                     (PHOTO_MEMORY_MIB,) * 3, 1.0))
        rows.append((f"4000 x 3000 JPEG -> {kind}, peak memory", mib[ours], "MiB", "PIL with draft",
                     mib[theirs], None))
    statuses = sorted({run.status for run in samples["48 MP -> 92i"]})
    converted = statuses == [0]
    checks.append(("8000 x 6000 JPEG -> 92i converts", converted,
                   "yes" if converted else f"no: it ends with {', '.join(map(str, statuses))}"))
    if converted:
        rows.append(("8000 x 6000 JPEG -> 92i", ms["48 MP -> 92i"], "ms", "PIL with draft",
                     ms["PIL 48 MP -> 92i"], None))
    return rows, checks, program_notes(programs, samples)


def system_calls(argv_of, out):
    """{system call: count, "total": count} strace -c -f counts in one run of argv_of(out)."""
    report = out + ".strace"
    os.mkdir(out)
    subprocess.run(["strace", "-f", "-c", "-o", report] + argv_of(out), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(out)
    counts = {}
    with open(report) as f:
        for line in f:
            fields = line.split()
            # % time, seconds, usecs/call, calls, [errors,] name; the total has no usecs/call.
            if fields and fields[-1] == "total":
                counts["total"] = int(fields[3] if len(fields) >= 5 else fields[2])
            elif len(fields) >= 5 and fields[0][0].isdigit():
                counts[fields[-1]] = int(fields[3])
    os.remove(report)
    return counts


# The converter's batches: (name, the sources' kind, the outputs' kind).
CONVERSIONS = (("92i -> bmp", "92i", "bmp"), ("92i -> pbm", "92i", "pbm"), ("92i -> png", "92i", "png"),
               ("bmp -> 92i", "bmp", "92i"), ("png -> 92i", "png", "92i"))


def batch(runner, build, runs, count):
    """Figures of a count-picture batch: {"time", "memory", "faults"} of
    summaries by program, the system calls of the converter's batches and
    of barebatch, and the folder's file system."""
    converter = os.path.join(build, "corvane-convert")
    tifiles = os.path.join(build, "tifilespbm")
    bare = os.path.join(build, "barebatch")
    work = os.path.join(build, "bench-batch")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        files = {"92i": os.path.join(work, "92i")}
        os.mkdir(files["92i"])
        rnd = random.Random(1000)
        pictures = [os.path.join(files["92i"], f"p{i:05d}.92i") for i in range(count)]
        for path in pictures:
            write_picture(path, rnd)
        inputs = {"92i": pictures}
        for kind in ("bmp", "png"):
            folder = os.path.join(work, kind)
            os.mkdir(folder)
            runner.run([converter, "convert", "--to", kind, "--output-dir", folder] + pictures)
            inputs[kind] = sorted(os.path.join(folder, n) for n in os.listdir(folder))
            if len(inputs[kind]) != count:
                raise RuntimeError(f"{len(inputs[kind])} {kind} files written of {count}")

        # The file system's state (the inodes each run's deleted outputs
        # leave, which ext4 passes over when it makes the next files) hits
        # every program alike, as load changes do.
        programs = {
            "cp 92i": lambda out: ["cp"] + pictures + [out],
            "cp bmp": lambda out: ["cp"] + inputs["bmp"] + [out],
            "cp png": lambda out: ["cp"] + inputs["png"] + [out],
            "barebatch": lambda out: [bare, out] + pictures,
            "libtifiles": lambda out: [tifiles, out] + pictures,
        }
        for name, source, target in CONVERSIONS:
            programs[name] = (lambda source, target: lambda out: [converter, "convert", "--to", target,
                                                                   "--output-dir", out] + inputs[source])(source, target)

        def make_folder(name, i):
            out = os.path.join(work, f"out-{i}")
            os.mkdir(out)
            return out
        samples = rounds(runner, programs, runs, prepare=make_folder,
                         finish=lambda name, out: shutil.rmtree(out))
        calls = {}
        if shutil.which("strace"):
            for name in ["barebatch"] + [c[0] for c in CONVERSIONS]:
                calls[name] = system_calls(programs[name], os.path.join(work, "traced"))
    finally:
        kind = filesystem_of(work)
        where = f"{work} ({kind})"
        if kind in ("tmpfs", "ramfs"):
            where += ", in memory: no disk's cost is in these figures"
        shutil.rmtree(work, ignore_errors=True)
    return {"time": times(samples), "memory": memories(samples), "faults": faults(samples)}, calls, where


def batch_rows(figures, calls, counts):
    rows, notes = [], []
    per_file = {}
    for count in counts:
        ms, mib, flt = figures[count]["time"], figures[count]["memory"], figures[count]["faults"]
        for label, source, _ in CONVERSIONS:
            name = f"{count} pictures, {label}"
            rows.append((name, ms[label], "ms", "barebatch", ms["barebatch"], BARE_TARGET))
            rows.append((name, ms[label], "ms", f"cp {source}", ms[f"cp {source}"], BATCH_TARGET))
            if label == "92i -> pbm":
                rows.append((name, ms[label], "ms", "libtifiles 92i -> pbm", ms["libtifiles"], TIFILES_TARGET))
            rows.append((f"{name}, peak memory", mib[label], "MiB", "limit",
                         (BATCH_MEMORY_MIB,) * 3, 1.0))
        per_file[count] = {name: tuple(v * 1000 / count for v in t) for name, t in ms.items()}
        notes.append(f"  {count} pictures:")
        for name in ms:
            t, m = ms[name], mib[name]
            notes.append(f"    {name:12} {t[0]:8.1f} ms ({t[1]:.1f}-{t[2]:.1f}), "
                         f"{per_file[count][name][0]:6.1f} us a file, {m[0]:5.1f} MiB, {flt[name][0]:7.0f} page faults")
    conversions = [c[0] for c in CONVERSIONS]
    if len(counts) >= 2:
        small, large = counts[0], counts[-1]
        for name in conversions + ["barebatch"]:
            target = GROWTH_TARGET if name != "barebatch" else None
            rows.append((f"{name}, time a file at {large}", per_file[large][name], "us",
                         f"at {small}", per_file[small][name], target))
        for name in conversions:
            a, b = figures[small]["memory"][name][0], figures[large]["memory"][name][0]
            notes.append(f"  {name} peak memory grows {(b - a) * 1024 / (large - small):.3f} KiB a file "
                         f"({a:.1f} MiB at {small}, {b:.1f} MiB at {large})")
    for count in counts:
        for name, counted in calls.get(count, {}).items():
            total = counted["total"]
            notes.append(f"  system calls, {count} pictures, {name}: {total} ({total / count:.2f} a file), "
                         f"brk {counted.get('brk', 0)}, mmap {counted.get('mmap', 0)}, "
                         f"munmap {counted.get('munmap', 0)}")
    if len(counts) >= 2 and all(c in calls for c in (counts[0], counts[-1])):
        small, large = counts[0], counts[-1]
        for name in calls[small]:
            each = (calls[large][name]["total"] - calls[small][name]["total"]) / (large - small)
            rows.append((f"system calls a file, {name}", (each,) * 3, "", "target", (CALLS_TARGET,) * 3,
                         1.0 if name != "barebatch" else None))
    return rows, notes


def print_rows(rows, checks=()):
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
    for name, passed, said in checks:
        print(f"{name:44} {said:58}  {'ok' if passed else 'MISSED'}")
        missed += 0 if passed else 1
    return missed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=11,
                        help="rounds of start-ups, single conversions, thumbnails and photos, at least 9")
    parser.add_argument("--batch-runs", type=int, default=9, help="rounds of each batch size, at least 9")
    parser.add_argument("--pictures", default="1000,10000", help="batch sizes, comma-separated")
    parser.add_argument("--only", default="start,single,thumbnail,photo,batch", help="parts to run, comma-separated")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    runner = Runner(build)
    parts = set(args.only.split(","))
    counts = [int(n) for n in args.pictures.split(",")]

    rows, notes, checks = [], [], []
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
    if "thumbnail" in parts and converter_built:
        thumbnail_rows, thumbnail_notes = thumbnails(runner, build, args.runs)
        rows += thumbnail_rows
        notes += ["thumbnails, each program:"] + thumbnail_notes
    if "photo" in parts and converter_built:
        photo_rows, photo_checks, photo_notes = photos(runner, build, args.runs)
        rows += photo_rows
        checks += photo_checks
        notes += ["photographs, each program:"] + photo_notes
    if "batch" in parts and converter_built:
        figures, calls = {}, {}
        for count in counts:
            figures[count], calls_of, where = batch(runner, build, args.batch_runs, count)
            if calls_of:
                calls[count] = calls_of
        more_rows, batch_notes = batch_rows(figures, calls, counts)
        rows += more_rows
        notes += ["batches, each program:"] + batch_notes

    missed = print_rows(rows, checks)
    print(f"(medians, lowest to highest in brackets: start-ups, single conversions, thumbnails and photos "
          f"of {args.runs} rounds, "
          f"batches of {args.batch_runs}; order rotated each round, a sync before each run; "
          f"{missed} target(s) missed)")
    if bus_note:
        print(f"session bus: a dbus-daemon of its own, {bus_note}")
    if where:
        print(f"batch folder: {where}")
    print("\n".join(notes))


if __name__ == "__main__":
    main()
