"""A real ibus-daemon with the built engine on the private X desktop of tests/e2e/harness.py, and
keys pressed by their physical key codes through XTEST, so the layout in force decides their text."""
import ctypes
import os
import time
import unittest

import harness
from harness import wait_for

COMPONENT_DIR = os.environ.get("WF_E2E_IBUS_COMPONENT_DIR", "")
KEY_STEP_SECONDS = 0.012
# GTK and Qt applications talk to ibus-daemon through its IM modules.
IM_MODULES = {"GTK_IM_MODULE": "ibus", "QT_IM_MODULE": "ibus"}

# Key codes of the evdev keyboard by position (the name is what a US layout prints there).
KEYCODES = {"1": 10, "minus": 20, "q": 24, "e": 26, "y": 29, "bracketleft": 34, "semicolon": 47,
            "apostrophe": 48, "grave": 49, "z": 52, "equal": 21, "t": 28, "shift": 50, "altgr": 108}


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

    def start_app(self, name, argv, first_key="1", first_text="1"):
        """An application with the IBus IM modules, its text field empty and focused."""
        process, window = self.desktop.start_app(name, argv, env=IM_MODULES)
        editor = harness.AccessibleText(self.desktop, process.pid, focused=True)
        wait_for(f"{name} taking keys", lambda: self.keyboard.chord(first_key) or editor.text().startswith(first_text))
        self.desktop.key("ctrl+a", "BackSpace")
        editor.wait_text("")
        return process, editor

    def start_ibus_mousepad(self):
        return self.start_app("mousepad", ["mousepad", "--disable-server"])

    def start_ibus_featherpad(self):
        return self.start_app("featherpad", ["featherpad", "--standalone"])

    def start_wrenfold(self, snippets):
        """The program with its input-method backend, once the engine has attached to it."""
        self.desktop.write_snippets(snippets)
        self.desktop.wrenfold = self.desktop.start("wrenfold", [harness.WRENFOLD, "--backend=input-method"])
        wait_for("the engine attached to wrenfold", lambda: self.desktop.wrenfold.poll() is not None or
                 "input method attached: ibus" in self.desktop.log("wrenfold"), timeout=20)
        if self.desktop.wrenfold.poll() is not None:
            raise AssertionError("wrenfold ended: " + self.desktop.log("wrenfold"))
        return self.desktop.wrenfold

    def use_counts(self):
        return {s["abbreviation"]: s["useCount"] for s in self.desktop.read_snippets()}

    def choose_in_tray_menu(self, *keys):
        """Opens wrenfold's tray menu with a click and walks it with keys."""
        icon = wait_for("wrenfold's icon in the tray", self._tray_icon)
        menus = lambda: [w for w in self._xdotool("search", "--onlyvisible", "--pid", str(self.desktop.wrenfold.pid))
                         if w != icon]
        self.desktop.run(["xdotool", "mousemove", "--window", icon, "8", "8", "click", "1"])
        wait_for("the tray menu", menus)
        self.desktop.key(*keys)

    def wait_text(self, editor, expected, timeout=10):
        try:
            editor.wait_text(expected, timeout)
        except harness.Timeout:
            raise AssertionError(f"expected {expected!r} in the field, it holds {editor.text()!r}") from None

    def _xdotool(self, *arguments):
        return self.desktop.run(["xdotool"] + list(arguments), check=False).stdout.decode().split()

    def _parent(self, window):
        tree = self.desktop.run(["xwininfo", "-children", "-id", window], check=False).stdout.decode()
        for line in tree.splitlines():
            if line.strip().startswith("Parent window id:"):
                return line.split()[3]
        return None

    def _tray_icon(self):
        """The wrenfold window the tray host has taken in."""
        tray = {int(w) for w in self._xdotool("search", "--class", "trayer") +
                self._xdotool("search", "--classname", "trayer")}
        for window in self._xdotool("search", "--onlyvisible", "--classname", "wrenfold"):
            current = self._parent(hex(int(window)))
            for _ in range(20):
                if current in (None, "0x0"):
                    break
                if int(current, 16) in tray:
                    return window
                current = self._parent(current)
        return None
