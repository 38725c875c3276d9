"""A real ibus-daemon with the built engine on the private X desktop of tests/e2e/harness.py, and
keys pressed by their physical key codes through XTEST, so the layout in force decides their text."""
import ctypes
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from harness import wait_for  # noqa: E402

COMPONENT_DIR = os.environ.get("WF_E2E_IBUS_COMPONENT_DIR", "")
KEY_STEP_SECONDS = 0.012

# Key codes of the evdev keyboard by position (the name is what a US layout prints there).
KEYCODES = {"1": 10, "minus": 20, "q": 24, "e": 26, "y": 29, "bracketleft": 34, "semicolon": 47,
            "apostrophe": 48, "grave": 49, "z": 52, "shift": 50, "altgr": 108}


class Keyboard:
    """Physical key presses through XTEST on the desktop's display."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise AssertionError(f"cannot open display {display}")

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def _event(self, code, press):
        self.xtest.XTestFakeKeyEvent(self.display, code, 1 if press else 0, 0)
        self.x11.XFlush(self.display)
        time.sleep(KEY_STEP_SECONDS)

    def chord(self, *names):
        """Presses the keys in order and releases them in reverse: chord("altgr", "q")."""
        codes = [KEYCODES[name] for name in names]
        for code in codes:
            self._event(code, True)
        for code in reversed(codes):
            self._event(code, False)


class IbusDesktopTest(unittest.TestCase):
    """An X desktop with ibus-daemon serving the built engine beside IBus's own."""

    def setUp(self):
        if not COMPONENT_DIR or not os.path.isfile(os.path.join(COMPONENT_DIR, "wrenfold.xml")):
            self.fail("WF_E2E_IBUS_COMPONENT_DIR must name the folder of the built wrenfold.xml")
        self.desktop = harness.Desktop()
        self.addCleanup(self._close)
        self.ibus = self.desktop.start("ibus-daemon", [
            "ibus-daemon", "--panel=disable", "--emoji-extension=disable", "--cache=none", "--xim"],
            env={"IBUS_COMPONENT_PATH": "/usr/share/ibus/component:" + COMPONENT_DIR}, group=True)
        wait_for("ibus-daemon listing the engines", lambda: b"wrenfold-de" in self.desktop.run(
            ["ibus", "list-engine"], check=False).stdout, timeout=20)
        self.keyboard = Keyboard(self.desktop.env["DISPLAY"])
        self.addCleanup(self.keyboard.close)

    def _close(self):
        print("--- ibus-daemon's output ---\n" + self.desktop.log("ibus-daemon"))
        self.desktop.close()

    def select_engine(self, name):
        """What the desktop's input-source switcher does: the engine becomes the global one, and
        the ibus tool applies the layout the engine declares."""
        self.desktop.run(["ibus", "engine", name])
        wait_for(f"the engine {name}", lambda: self.desktop.run(
            ["ibus", "engine"], check=False).stdout.decode().strip() == name)

    def layout(self):
        query = self.desktop.run(["setxkbmap", "-query"]).stdout.decode()
        fields = dict(line.split(":", 1) for line in query.splitlines() if ":" in line)
        return fields.get("layout", "").strip(), fields.get("variant", "").strip()

    def start_ibus_mousepad(self):
        """Mousepad with the IBus GTK IM module, empty and focused."""
        process, window = self.desktop.start_app(
            "mousepad", ["mousepad", "--disable-server"], env={"GTK_IM_MODULE": "ibus"})
        editor = harness.AccessibleText(self.desktop, process.pid)
        wait_for("mousepad taking keys", lambda: self.keyboard.chord("1") or editor.text().startswith("1"))
        self.desktop.key("ctrl+a", "BackSpace")
        editor.wait_text("")
        return process, editor
