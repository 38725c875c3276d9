"""X11 programs in a GNOME Wayland session, on gnome-shell's own Xwayland. Once that X display is
up, the shell restarts ibus-daemon with its XIM server, in the shell's environment. mousepad under
GDK_BACKEND=x11 reaches IBus through GTK's IBus module and expands; xterm reaches it through that
XIM server, which hands it the engine's keys and commits out of order, and is left alone."""
import os
import subprocess
import unittest

import imsession
from harness import snippet, wait_for
from test_ibus_gnome import GnomeTestBase
from test_wl_xwayland import XtermLines

SNIPPETS = [snippet(".ty", "Thank you!"), snippet(".cur", "a{cursor}bc")]


class ShellDaemon:
    """The ibus-daemon the shell started in place of the session's: alive while its process is."""

    def __init__(self, pid):
        self.pid = pid

    def poll(self):
        try:
            os.kill(self.pid, 0)
            return None
        except ProcessLookupError:
            return 1


class XWaylandGnomeSession(imsession.GnomeSession):
    xwayland = True

    def _start_shell(self, env=None):
        # The daemon the shell starts finds the built engine where an installed one would be found.
        path = ":".join(["/usr/share/ibus/component"] + imsession.ibus_component_dirs())
        super()._start_shell(env={"IBUS_COMPONENT_PATH": path})
        argv = wait_for("the shell's Xwayland", lambda: self._ours("Xwayland"), timeout=30)[1]
        self.env["DISPLAY"] = argv[1]
        self.env["XAUTHORITY"] = argv[argv.index("-auth") + 1]
        pid, _ = wait_for("ibus-daemon restarted for the X display", lambda: self._ours("ibus-daemon", "--xim"),
                          timeout=30)
        self.input_method.process = ShellDaemon(pid)
        wait_for("IBus's XIM server on the X display", lambda: b"@server=ibus" in self.run(
            ["xprop", "-root", "XIM_SERVERS"], check=False).stdout, timeout=30)

    def _ours(self, program, flag=None):
        """(pid, argv) of the program of that name running in this session (other tests run beside)."""
        found = subprocess.run(["pgrep", "-x", program], capture_output=True).stdout.split()
        for pid in found:
            try:
                with open(f"/proc/{int(pid)}/environ", "rb") as f:
                    environ = f.read().split(b"\0")
                with open(f"/proc/{int(pid)}/cmdline", "rb") as f:
                    argv = f.read().decode().split("\0")
            except OSError:
                continue
            if ("XDG_RUNTIME_DIR=" + self.env["XDG_RUNTIME_DIR"]).encode() in environ and (not flag or flag in argv):
                return int(pid), argv
        return None


class IbusGnomeXWaylandTest(GnomeTestBase):
    sources = (("ibus", "wrenfold-us"), ("xkb", "us"))

    def make_session(self):
        return XWaylandGnomeSession(sources=self.sources, layout=self.layout,
                                    component_dirs=imsession.ibus_component_dirs())

    def setUp(self):
        super().setUp()
        wait_for("the shell choosing wrenfold-us", lambda: self.session.input_method.current() == "wrenfold-us",
                 timeout=20)
        imsession.start_wrenfold(self.session, "ibus", SNIPPETS, env={"QT_QPA_PLATFORM": "offscreen"})

    def test_mousepad_on_x11_plain_cursor_and_fast_typing(self):
        app = self.session.start_app("mousepad", env={"GDK_BACKEND": "x11", "GTK_IM_MODULE": "ibus"})
        self.session.type("hi .ty there")
        app.field.wait_text("hi Thank you! there")
        self.session.type(" .curX")
        app.field.wait_text("hi Thank you! there aXbc")
        self.assertEqual(app.field.caret(), len("hi Thank you! there aX"))
        self.session.key("End")
        self.session.type(" one .ty two .ty three", delay_ms=12)
        app.field.wait_text("hi Thank you! there aXbc one Thank you! two Thank you! three")

    def test_xterm_through_xim_is_left_as_typed(self):
        before = self.session.input_method.focused_context()
        terminal = XtermLines(self.session, "@im=ibus")
        # Its keys go through the engine once IBus's focus is on xterm's input context, out of the
        # overview the shell may open when its start-up ends.
        def focused():
            if self.session._overview_active():
                self.session._gdbus("-d", "org.gnome.Shell", "-o", "/org/gnome/Shell", "-m",
                                    "org.freedesktop.DBus.Properties.Set", "org.gnome.Shell", "OverviewActive",
                                    "<false>")
            return self.session.input_method.focused_context() not in (None, before)
        wait_for("IBus's focus on xterm's input context", focused, timeout=20)
        terminal.handed(self, "say .ty\n", ["say .ty"])
        terminal.handed(self, ".curX\n", [".curX"])
        terminal.handed(self, "one .ty two .ty\n", ["one .ty two .ty"], delay_ms=12)


if __name__ == "__main__":
    unittest.main()
