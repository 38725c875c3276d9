"""Snippets that ask, typed through the IBus engine on headless gnome-shell (GNOME's own path):
the engine leaves the abbreviation in the field and the program shows its form; Enter replaces the
abbreviation with the filled-in text, Escape leaves the field as it was."""
import unittest

import harness
import imsession
from harness import wait_for
from test_wl_fill_in import SNIPPETS


class FillInOnGnomeTest(imsession.ImSessionTest):
    def make_session(self):
        return imsession.GnomeSession(sources=(("ibus", "wrenfold-us"), ("xkb", "us")),
                                      component_dirs=imsession.ibus_component_dirs())

    def setUp(self):
        super().setUp()
        wait_for("the shell choosing wrenfold-us",
                 lambda: self.session.input_method.current() == "wrenfold-us", timeout=20)
        # A Wayland window of the program's own, so the form shows and takes the focus.
        self.wrenfold = imsession.start_wrenfold(
            self.session, "ibus", SNIPPETS,
            env={"QT_QPA_PLATFORM": "wayland", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_IM_MODULE": "ibus"})
        self.app = self.session.start_app("gtk:text")

    def focused_in(self, pid):
        try:
            harness.AccessibleText(self.session, pid, focused=True, timeout=0)
            return True
        except harness.Timeout:
            return False

    def test_ibus_on_gnome_enter_replaces_the_abbreviation_with_the_filled_in_text(self):
        field = self.app.field
        self.session.type("x .sig")
        wait_for("the form with the focus", lambda: self.focused_in(self.wrenfold.pid))
        self.assertEqual(field.text(), "x .sig")
        self.session.type("Kim")
        self.session.key("Return")
        field.wait_text("x Regards, Kim!")
        wait_for("the caret at the cursor", lambda: field.caret() == len("x Regards, Kim"))
        self.session.type("Z")
        field.wait_text("x Regards, KimZ!")
        wait_for("the use in the file", lambda: self.session.use_counts()[".sig"] == 1, timeout=5)

    def test_ibus_on_gnome_escape_leaves_the_field_as_it_was(self):
        field = self.app.field
        self.session.type("y .sig")
        wait_for("the form with the focus", lambda: self.focused_in(self.wrenfold.pid))
        self.session.type("Bo")
        self.session.key("Escape")
        wait_for("the focus back in the field", lambda: self.focused_in(self.app.process.pid))
        self.session.type("!")
        field.wait_text("y .sig!")
        self.assertEqual(self.session.use_counts()[".sig"], 0)


if __name__ == "__main__":
    unittest.main()
