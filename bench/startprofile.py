#!/usr/bin/env python3
"""Where the viewer's start goes, in instructions: the viewer with a
239 x 103 picture and the floor with a label, each run to its first painted
window under callgrind, offscreen and under Xvfb with a session bus.
Instruction counts repeat from run to run where wall-clock times do not, so
this tells apart costs of a few per cent that the timings cannot. Under Xvfb
the order in which the server's and the bus's replies arrive still moves
them by a few per cent: each program runs three times there, and the run
with the middle total is shown.

Prints each program's total and, side by side, the instructions spent in
(and below) the steps of a start that either program takes.

Usage: startprofile.py BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import wholeprocess

# (label, function as callgrind names it); a step either program may lack.
STEPS = [
    ("dynamic linking before main", "dl_main"),
    ("main", "main"),
    ("  QApplication", "QApplication::QApplication(int&, char**, int)"),
    ("  window icon", "QIcon::QIcon(QString const&)"),
    ("  Form1 constructor", "Form1::Form1(QWidget*)"),
    ("    controls", "Form1::createControls()"),
    ("      Text1 (QPlainTextEdit)", "QPlainTextEdit::QPlainTextEdit(QWidget*)"),
    ("      fonts set on the controls", "QWidget::setFont(QFont const&)"),
    ("    menus", "Form1::createMenus()"),
    ("    menu bar height", "QMenuBar::sizeHint() const"),
    ("  start-up sequence", "Form1::startUp(QString const&)"),
    ("    read the picture", "LoadTi92Picture(PixelSurface&, QString const&)"),
    ("    info text into Text1", "QPlainTextEdit::setPlainText(QString const&)"),
    ("    hourglass", "QGuiApplication::setOverrideCursor(QCursor const&)"),
    ("  show the window", "QWidget::show()"),
    ("  event loop to the first frame", "QApplication::exec()"),
    ("font database (fontconfig set-up)", "QFontDatabasePrivate::ensureFontDatabase()"),
    ("font matching (the floor's builds the database)", "QFontDatabasePrivate::findFont(QFontDef const&, int, bool)"),
    ("plugins loaded (platform, image formats)", "QFactoryLoader::instance(int) const"),
    ("cursor theme images", "XcursorLibraryLoadImages"),
    ("accessibility bridge (session bus calls)", "QSpiAccessibleBridge::QSpiAccessibleBridge()"),
    ("global menu bar check (session bus call)", "QGenericUnixTheme::createPlatformMenuBar() const"),
    ("painting", "QWidgetRepaintManager::paintAndFlush()"),
]


def profile(argv, env, out):
    """Total instructions and the inclusive count of each step's function."""
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + argv,
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    tree = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--tree=calling", "--threshold=100", out],
                          check=True, stdout=subprocess.PIPE, text=True).stdout
    totals = re.search(r"^\s*([\d,]+) \(100\.0%\)\s+PROGRAM TOTALS", tree, re.M)
    costs = {}
    # A function's own line: its inclusive count, "*", then file:name [object].
    for match in re.finditer(r"^\s*([\d,]+) \([\d. ]+%\)\s+\*\s+\S*?:(.+?)(?:'\d+)? \[", tree, re.M):
        name = match.group(2)
        costs[name] = max(costs.get(name, 0), int(match.group(1).replace(",", "")))
    return int(totals.group(1).replace(",", "")), costs


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if not shutil.which("valgrind"):
        sys.exit("valgrind is missing: scripts/install-deps.sh installs it")
    build = os.path.abspath(sys.argv[1])
    hook = os.path.join(build, "libfirstpaint.so")
    programs = {
        "viewer": [os.path.join(build, "corvane"), wholeprocess.PICTURE],
        "floor with label": [os.path.join(build, "floor"), "--picture", wholeprocess.PICTURE, "--text"],
    }
    xvfb, display = wholeprocess.start_xvfb()
    bus, address, _ = wholeprocess.start_session_bus()
    try:
        base = wholeprocess.without_bus(dict(os.environ, LD_PRELOAD=hook))
        settings = {
            "offscreen": dict(base, QT_QPA_PLATFORM="offscreen"),
            "Xvfb, session bus": dict(base, QT_QPA_PLATFORM="xcb", DISPLAY=display,
                                      DBUS_SESSION_BUS_ADDRESS=address),
        }
        with tempfile.TemporaryDirectory(prefix="corvane-profile-") as tmp:
            for setting, env in settings.items():
                repeats = 1 if setting == "offscreen" else 3
                results = {}
                for i, (name, argv) in enumerate(programs.items()):
                    runs = sorted((profile(argv, env, os.path.join(tmp, f"{i}-{r}.out")) for r in range(repeats)),
                                  key=lambda run: run[0])
                    results[name] = runs[len(runs) // 2]
                (viewer, vcosts), (floor, fcosts) = results["viewer"], results["floor with label"]
                print(f"instructions to the first painted window, {setting}: viewer {viewer / 1e6:.2f} M, "
                      f"floor with label {floor / 1e6:.2f} M, ratio {viewer / floor:.3f}")
                print(f"  {'step, with all it calls':48} {'viewer':>18} {'floor with label':>18}")
                for label, function in STEPS:
                    v, f = vcosts.get(function), fcosts.get(function)
                    if v is None and f is None:
                        continue
                    cell = lambda c, total: f"{c / 1e6:7.2f} M ({100 * c / total:4.1f} %)" if c else f"{'-':>7}"
                    print(f"  {label:48} {cell(v, viewer):>18} {cell(f, floor):>18}")
    finally:
        for proc in (xvfb, bus):
            proc.kill()
            proc.wait()


if __name__ == "__main__":
    main()
