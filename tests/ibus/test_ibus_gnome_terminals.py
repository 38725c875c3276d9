"""Expansion in terminals on GNOME's own path (gnome-shell hands text-input-v3 to the IBus
engine): the terminals report no text around the caret, and VTE's takes forwarded keys after a
commit, so the engine erases with the bytes of BackSpace keys inside its commit."""
import imsession
from harness import snippet, wait_for
from test_ibus_gnome import GnomeTestBase
from test_wl_terminals import TerminalLines

SNIPPETS = [snippet(".ty", "Thank you!"), snippet(".cur", "a{cursor}bc"), snippet(".ml", "line one\nline two"),
            snippet(".wu", "ready")]


class IbusGnomeTerminalTest(GnomeTestBase):
    sources = (("ibus", "wrenfold-us"), ("xkb", "us"))

    def close_overview(self):
        """The shell opens its overview, which holds the keyboard, when its start-up ends."""
        if self.session._overview_active():
            self.session._gdbus("-d", "org.gnome.Shell", "-o", "/org/gnome/Shell", "-m",
                                "org.freedesktop.DBus.Properties.Set", "org.gnome.Shell", "OverviewActive", "<false>")

    def test_foot_xfce4_terminal_and_konsole_plain_caret_multi_line_and_fast_typing(self):
        wait_for("the shell choosing wrenfold-us", lambda: self.session.input_method.current() == "wrenfold-us",
                 timeout=20)
        imsession.start_wrenfold(self.session, "ibus", SNIPPETS, env={"QT_QPA_PLATFORM": "offscreen"})
        # Konsole (Qt 5) reaches IBus through its module, QT_IM_MODULE=ibus.
        for name in ("foot", "xfce4-terminal", "konsole"):
            with self.subTest(terminal=name):
                terminal = TerminalLines(self.session, name)
                terminal.wait_expanding(before_each=self.close_overview)
                terminal.check_every_kind(self)


if __name__ == "__main__":
    import unittest
    unittest.main()
