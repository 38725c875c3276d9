"""Snippets that ask, typed through the IBus engine on headless gnome-shell (GNOME's own path):
the engine leaves the abbreviation in the field and the program shows its form; Enter replaces the
abbreviation with the filled-in text, Escape leaves the field as it was."""
import unittest

import harness
import imsession
from harness import wait_for
from test_wl_fill_in import SNIPPETS, FillInSteps


class FillInOnGnomeTest(FillInSteps, imsession.ImSessionTest):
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

    def form_has_focus(self):
        return self.focused_in(self.wrenfold.pid)

    def field_has_focus(self):
        return self.focused_in(self.app.process.pid)

    def test_ibus_on_gnome_enter_replaces_the_abbreviation_with_the_filled_in_text(self):
        self.check_enter_replaces_the_abbreviation()

    def test_ibus_on_gnome_escape_leaves_the_field_as_it_was(self):
        self.check_escape_leaves_the_field()

if __name__ == "__main__":
    unittest.main()
