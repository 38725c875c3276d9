"""A headless gnome-shell session for one test: GNOME's own input path (text-input-v3, the shell,
IBus) with the built engine among the input sources, keys pressed through Mutter's RemoteDesktop
D-Bus API and text read back over AT-SPI. Every process has its own group and ends here."""
import os
import subprocess
import time

import imsession
from harness import wait_for

COMPONENT_DIR = os.environ.get("WF_E2E_IBUS_COMPONENT_DIR", "")
DISPLAY_NAME = "wf-gnome"
SHELL = ("org.gnome.Shell", "/org/gnome/Shell")
SHIFTED = set('~!@#$%^&*()_+{}|:"<>?')
REMOTE_DESKTOP = ("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")


class GnomeSession(imsession.ImSession):
    """sources: GNOME's input sources, e.g. [("ibus", "wrenfold-us"), ("xkb", "us")]."""

    app_env = {"GDK_BACKEND": "wayland", "QT_QPA_PLATFORM": "wayland", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    def __init__(self, sources):
        super().__init__()
        # gnome-shell and the gsettings tool share one store of the test's own.
        self.env["GSETTINGS_BACKEND"] = "keyfile"
        self.env["IBUS_COMPONENT_PATH"] = "/usr/share/ibus/component:" + COMPONENT_DIR
        try:
            self.set_sources(sources)
            self._start_private_bus()
            self._start_system_bus()
            self._start_shell()
            self.keyboard = RemoteKeyboard(self.env["DBUS_SESSION_BUS_ADDRESS"])
        except BaseException:
            self.close()
            raise

    def set_sources(self, sources):
        value = "[" + ", ".join(f"('{kind}', '{name}')" for kind, name in sources) + "]"
        self.run(["gsettings", "set", "org.gnome.desktop.input-sources", "sources", value])

    def _start_system_bus(self):
        # The shell aborts in its login-manager code without a system bus; an empty one will do.
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.root, "system-bus.log"), "ab")
        process = subprocess.Popen(["dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf", "--nofork",
                                    f"--print-address={write_end}"], pass_fds=(write_end,), stdout=log,
                                   stderr=log, env=self.env, start_new_session=True)
        process.wf_name, process.wf_group = "system-bus", True
        self.processes.append(process)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            self.env["DBUS_SYSTEM_BUS_ADDRESS"] = pipe.readline().decode().strip()

    def _shell_call(self, *arguments):
        return self.run(["gdbus", "call", "--session", "-d", SHELL[0], "-o", SHELL[1], "-m"] + list(arguments),
                        check=False)

    def _start_shell(self):
        # The shell starts ibus-daemon itself, with its own environment (IBUS_COMPONENT_PATH).
        shell = self.start("gnome-shell", ["gnome-shell", "--headless", "--wayland", "--no-x11",
                                           f"--wayland-display={DISPLAY_NAME}", "--virtual-monitor", "1280x800"],
                           group=True)
        self.env["WAYLAND_DISPLAY"] = DISPLAY_NAME

        def overview():
            if shell.poll() is not None:
                raise AssertionError("gnome-shell ended: " + self.log("gnome-shell"))
            return self._shell_call("org.freedesktop.DBus.Properties.Get", SHELL[0], "OverviewActive").stdout.strip()
        # Its start ends in the overview, where typing searches and new windows get no focus.
        wait_for("gnome-shell started, in the overview", lambda: overview() == b"(<true>,)", timeout=40)
        self._shell_call("org.freedesktop.DBus.Properties.Set", SHELL[0], "OverviewActive", "<false>")
        wait_for("the overview closed", lambda: overview() == b"(<false>,)")

    def engine(self):
        return self.run(["ibus", "engine"], check=False).stdout.decode().strip()

    def wait_engine(self, name):
        wait_for(f"the shell choosing {name}", lambda: self.engine() == name, timeout=20)

    def type(self, text, delay_ms=30):
        self.keyboard.type(text, delay_ms)

    def key(self, *keys, delay_ms=30):
        self.keyboard.key(keys, delay_ms)

    def press_codes(self, *codes, delay_ms=30):
        """Evdev key codes pressed together and released backwards: the layout decides the text."""
        self.keyboard.chord(codes, delay_ms)


class RemoteKeyboard:
    """One RemoteDesktop session of Mutter's for the whole test: keysyms and key codes."""

    def __init__(self, address):
        import gi
        gi.require_version("IBus", "1.0")
        from gi.repository import Gio, GLib, IBus
        self.GLib, self.IBus = GLib, IBus
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        reply = wait_for("Mutter's RemoteDesktop", lambda: self._try(REMOTE_DESKTOP[0], REMOTE_DESKTOP[1],
                                                                      "CreateSession", None), timeout=20)
        self.session = reply.unpack()[0]
        self._call("Start", None)
        # The first event of a session is lost.
        self._keysym(IBus.KEY_Shift_L, True)
        self._keysym(IBus.KEY_Shift_L, False)

    def _try(self, name, path, method, parameters):
        try:
            return self.bus.call_sync(name, path, name, method, parameters, None, 0, 5000, None)
        except self.GLib.Error:
            return None

    def _call(self, method, parameters):
        return self.bus.call_sync(REMOTE_DESKTOP[0], self.session, REMOTE_DESKTOP[0] + ".Session", method,
                                  parameters, None, 0, 5000, None)

    def _keysym(self, keysym, pressed):
        self._call("NotifyKeyboardKeysym", self.GLib.Variant("(ub)", (keysym, pressed)))

    def _keycode(self, code, pressed):
        self._call("NotifyKeyboardKeycode", self.GLib.Variant("(ub)", (code, pressed)))

    def type(self, text, delay_ms):
        """Text whose keys need no Shift: Mutter presses a keysym's key without the modifiers its
        level needs, and a Shift pressed beside it is not reliably in force."""
        for character in text:
            if character.isupper() or character in SHIFTED:
                raise ValueError(f"{character!r} needs Shift; type it by key code with press_codes()")
            keysym = self.IBus.unicode_to_keyval(character)
            self._keysym(keysym, True)
            self._keysym(keysym, False)
            time.sleep(delay_ms / 1000)

    def key(self, names, delay_ms):
        for name in names:
            keysym = self.IBus.keyval_from_name(name)
            self._keysym(keysym, True)
            self._keysym(keysym, False)
            time.sleep(delay_ms / 1000)

    def chord(self, codes, delay_ms):
        for code in codes:
            self._keycode(code, True)
        for code in reversed(codes):
            self._keycode(code, False)
        time.sleep(delay_ms / 1000)
