"""Snippets that ask, typed through the fcitx5 addon on headless sway: the addon leaves the
abbreviation in the field and the program shows its form; Enter replaces the abbreviation with
the filled-in text, Escape leaves the field as it was."""
import unittest

import imsession
from fcitx5_wrenfold import fcitx5_addon_dirs, start_wrenfold, wait_expanding
from harness import snippet, wait_for

FORM_TITLE = "Fill In Snippet"
SNIPPETS = [
    snippet(".wu", "ready"),
    snippet(".sig", "Regards, {input:Who}{cursor}!", label="Signature"),
]


class FillInSteps:
    """The two checks, for a session whose test says when the form and the field have the focus."""

    def form_has_focus(self):
        raise NotImplementedError

    def field_has_focus(self):
        raise NotImplementedError

    def check_enter_replaces_the_abbreviation(self):
        field = self.app.field
        self.session.type("x .sig")
        wait_for("the form with the focus", self.form_has_focus)
        # Nothing is erased while the form is open.
        self.assertEqual(field.text(), "x .sig")
        self.session.type("Kim")
        self.session.key("Return")
        field.wait_text("x Regards, Kim!")
        wait_for("the caret at the cursor", lambda: field.caret() == len("x Regards, Kim"))
        self.session.type("Z")
        field.wait_text("x Regards, KimZ!")
        wait_for("the use in the file", lambda: self.session.use_counts()[".sig"] == 1, timeout=5)

    def check_escape_leaves_the_field(self):
        field = self.app.field
        self.session.type("y .sig")
        wait_for("the form with the focus", self.form_has_focus)
        self.session.type("Bo")
        self.session.key("Escape")
        wait_for("the focus back in the field", self.field_has_focus)
        self.session.type("!")
        field.wait_text("y .sig!")
        self.assertEqual(self.session.use_counts()[".sig"], 0)


class FillInOnSwayTest(FillInSteps, imsession.ImSessionTest):
    def make_session(self):
        return imsession.SwaySession()

    def setUp(self):
        super().setUp()
        self.session.start_fcitx5(["keyboard-us"], addon_dirs=fcitx5_addon_dirs())
        start_wrenfold(self.session, SNIPPETS)
        self.app = self.session.start_app("mousepad")
        self.session.input_method.switch("keyboard-us")
        wait_expanding(self.session, self.app.field)

    def form_has_focus(self):
        return self.session.focused_window_name() == FORM_TITLE

    def field_has_focus(self):
        return self.session.focused_window_name() not in (FORM_TITLE, None)

    def test_fcitx5_on_sway_enter_replaces_the_abbreviation_with_the_filled_in_text(self):
        self.check_enter_replaces_the_abbreviation()

    def test_fcitx5_on_sway_escape_leaves_the_field_as_it_was(self):
        self.check_escape_leaves_the_field()

if __name__ == "__main__":
    unittest.main()
