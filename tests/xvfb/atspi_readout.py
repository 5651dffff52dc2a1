"""The viewer as a screen reader meets it: over the AT-SPI accessibility bus.

Run under an X server: atspi_readout.py CORVANE_BINARY XDOTOOL
Starts a private session bus, the viewer on it, finds the main window's
controls through libatspi (the library screen readers use), moves the real
pointer over the canvas with XTest, and checks that the pointer readout's
accessible name is the text it shows and that the change is announced.
Then Ctrl+E, pressed through the server by xdotool, opens the enlarged
view, which must be a frame named by its title, its readout named too.
Exits 77 (skipped) only when no session or accessibility bus can be started.
"""

import ctypes
import os
import subprocess
import sys
import time

SKIP = 77
TITLE = "TI-92 Corvane 2.0"


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


def fail(reason):
    print("FAIL: " + reason)
    sys.exit(1)


def start_session_bus():
    try:
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    except OSError as error:
        fail("dbus-daemon cannot be run: %s" % error)
    address = bus.stdout.readline().strip()
    if not address:
        bus.wait()
        skip("the session bus did not start (dbus-daemon exited with %s)" % bus.returncode)
    return bus, address


def wait_for(what, timeout=10.0, step=None):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = what()
        if found:
            return found
        if step:
            step()
        time.sleep(0.02)
    return None


class Pointer:
    """The X server's pointer, moved by XTest as a real device would."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            fail("no X display")

    def move_to(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XSync(self.display, 0)



def descendants(accessible):
    for i in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(i)
        if child is not None:
            yield child
            yield from descendants(child)


def main():
    viewer_binary = sys.argv[1]
    xdotool = sys.argv[2]
    bus, address = start_session_bus()
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    viewer = None
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, Gio, GLib

        # The accessibility bus is started on request of the session bus.
        try:
            session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                              None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 10000, None)
        except GLib.Error as error:
            skip("the accessibility bus did not start: %s" % error.message)

        # Which controls announced a new name: a screen reader then reads it.
        announced = []
        listener = Atspi.EventListener.new(lambda event: announced.append(event.source.get_description()))
        listener.register("object:property-change:accessible-name")

        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        viewer = subprocess.Popen([viewer_binary], env=env)
        desktop = Atspi.get_desktop(0)

        def top_level(matches):
            for app in (desktop.get_child_at_index(i) for i in range(desktop.get_child_count())):
                if app is not None and app.get_name() == "corvane":
                    for frame in (app.get_child_at_index(i) for i in range(app.get_child_count())):
                        if frame is not None and matches(frame.get_name() or ""):
                            return frame
            return None

        def main_window():
            return top_level(lambda name: name == TITLE)

        window = wait_for(main_window)
        if window is None:
            fail("the viewer's window did not appear on the accessibility bus")

        controls = {}
        for accessible in descendants(window):
            key = accessible.get_description() or accessible.get_name()
            controls.setdefault((accessible.get_role_name(), key), accessible)

        def control(role, key):
            found = controls.get((role, key))
            if found is None:
                fail("no %s '%s'; seen: %s" % (role, key, sorted(controls)))
            return found

        heading = control("label", "Informations heading")
        readout = control("label", "Pointer position")
        progress = control("label", "Save progress")
        canvas = control("filler", "Picture")
        control("text", "Informations")
        # Each label speaks the words it shows.
        if heading.get_name() != "Informations :":
            fail("the heading's name is '%s'" % heading.get_name())
        # An empty readout is named by what it is, never nameless.
        for label in (readout, progress):
            if label.get_name() != label.get_description():
                fail("the empty %s label is named '%s'" % (label.get_description(), label.get_name()))

        # The canvas's one-pixel frame comes first; then picture pixels.
        frame = canvas.get_extents(Atspi.CoordType.SCREEN)
        pointer = Pointer()
        context = GLib.MainContext.default()
        for x, y in ((5, 42), (238, 102)):
            text = "x = %03d  y = %03d" % (x, y)
            announced.clear()
            pointer.move_to(frame.x + 1 + x, frame.y + 1 + y)
            if not wait_for(lambda: "Pointer position" in announced, step=lambda: context.iteration(False)):
                fail("no new name announced for the readout over pixel %d,%d" % (x, y))
            if readout.get_name() != text:
                fail("over pixel %d,%d the readout is named '%s'" % (x, y, readout.get_name()))
        listener.deregister("object:property-change:accessible-name")

        # The enlarged view: a window, as a frame is to a screen reader,
        # named by its title; its readout named even before the pointer
        # comes.
        # The main window is the program's one mapped window so far.
        subprocess.run([xdotool, "search", "--onlyvisible", "--class", "^corvane$", "windowfocus", "--sync",
                        "key", "ctrl+e"], check=True)
        view = wait_for(lambda: top_level(lambda name: name.startswith("Enlarged view (x")),
                        step=lambda: context.iteration(False))
        if view is None:
            fail("Ctrl+E brought no window named 'Enlarged view (x...)' onto the bus")
        if view.get_role_name() != "frame":
            fail("the enlarged view is a '%s', not a frame" % view.get_role_name())
        readouts = [accessible for accessible in descendants(view)
                    if accessible.get_role_name() == "label" and accessible.get_description() == "Pointer position"]
        if len(readouts) != 1 or readouts[0].get_name() != "Pointer position":
            fail("the enlarged view's readout: %s" % [(r.get_name(), r.get_description()) for r in readouts])
        print("PASS: labels named by their text over AT-SPI, readout changes announced, the enlarged view a frame")
    finally:
        if viewer is not None:
            viewer.kill()
            viewer.wait()
        bus.terminate()
        bus.wait()


if __name__ == "__main__":
    main()
