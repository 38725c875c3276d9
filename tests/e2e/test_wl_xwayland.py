"""X11-only windows in a Wayland session: sway's XWayland server, fcitx5 with the addon on both the
Wayland and the X display. mousepad under GDK_BACKEND=x11 reaches fcitx5 through GTK's fcitx
module; xterm through XIM, running the readline loop of the terminal tests."""
import os
import pwd
import unittest

import imsession
from fcitx5_wrenfold import SNIPPETS, fcitx5_addon_dirs, start_wrenfold
from harness import snippet, wait_for
from test_wl_terminals import TerminalLines, READ_LOOP

XWAYLAND_SNIPPETS = SNIPPETS + [snippet(".ml", "line one\nline two")]


class XWaylandSwaySession(imsession.SwaySession):
    xwayland = "force"

    def __init__(self):
        super().__init__()
        try:
            # sway names its X server to what it runs, and only sway's user may open it until that
            # user lets ours in; the runtime folder is the one sway may write.
            found = os.path.join(self.root, "sway-runtime", "display")
            user = pwd.getpwuid(os.getuid()).pw_name
            self.run(["swaymsg", "exec", f"xhost +si:localuser:{user} && printenv DISPLAY > '{found}'"])
            self.env["DISPLAY"] = wait_for("sway's X display", lambda: self._display(found), timeout=20)
        except BaseException:
            self.close()
            raise

    @staticmethod
    def _display(path):
        if not os.path.exists(path):
            return None
        with open(path) as f:
            return f.read().strip()


class XtermLines(TerminalLines):
    """xterm asks the input method named in XMODIFIERS for its keys through XIM."""

    def __init__(self, session, modifiers):
        self.session = session
        self.output = os.path.join(session.root, "xterm-lines.txt")
        command = f": > '{self.output}'; " + READ_LOOP.format(output=self.output)
        session.start("xterm", ["xterm", "-xrm", "XTerm*inputMethod: " + modifiers.partition("=")[2],
                                "-e", "sh", "-c", command],
                      env={"XMODIFIERS": modifiers, "LC_ALL": "C.UTF-8"}, group=True)
        wait_for("the readline loop in xterm", lambda: os.path.exists(self.output), timeout=20)


class Fcitx5XWaylandTest(imsession.ImSessionTest):
    def make_session(self):
        return XWaylandSwaySession()

    def setUp(self):
        super().setUp()
        self.session.start_fcitx5(["keyboard-us"], addon_dirs=fcitx5_addon_dirs())
        self.wrenfold = start_wrenfold(self.session, XWAYLAND_SNIPPETS)

    def start_mousepad(self):
        return self.session.start_app("mousepad", env={"GDK_BACKEND": "x11", "GTK_IM_MODULE": "fcitx"})

    def test_mousepad_on_x11_plain_cursor_and_fast_typing(self):
        # GTK's fcitx module reports the field's text as the next key comes: typing on confirms.
        app = self.start_mousepad()
        self.session.type("hi .ty there", delay_ms=12)
        app.field.wait_text("hi Thank you! there")
        self.session.type(" .curX", delay_ms=12)
        app.field.wait_text("hi Thank you! there aXbc")
        self.assertEqual(app.field.caret(), len("hi Thank you! there aX"))
        self.session.key("End")
        self.session.type(" one .ty two .ty three", delay_ms=12)
        app.field.wait_text("hi Thank you! there aXbc one Thank you! two Thank you! three")
        # The last key of all, then nothing: its report would come with a next key.
        self.session.type(" .ty")
        app.field.wait_text("hi Thank you! there aXbc one Thank you! two Thank you! three Thank you!")

    def test_xterm_through_xim_plain_cursor_multi_line_and_fast_typing(self):
        terminal = XtermLines(self.session, "@im=fcitx")
        terminal.wait_expanding()
        terminal.check_every_kind(self)


if __name__ == "__main__":
    unittest.main()
