"""Expansion through the fcitx5 addon on a headless KWin (KDE Plasma's compositor), with fcitx5 as
KWin's input method (input-method-v1) and keys through KWin's fake-input protocol: GTK 3 and Qt 6
fields over Plasma's own text-input path, secret fields, fast typing, fill-in forms and picker
choices (the program's windows take the input context fcitx5 keeps for every field while they are
open), and the terminals foot, xfce4-terminal and Konsole, which report no text around the caret."""
import signal
import unittest

import harness
import imsession
from fcitx5_wrenfold import SNIPPETS, fcitx5_addon_dirs, wait_expanding
from harness import snippet, wait_for
from kwinsession import KWinSession
from test_wl_terminals import TerminalLines

KWIN_SNIPPETS = SNIPPETS + [snippet(".ml", "line one\nline two"),
                             snippet(".sig", "Regards, {input:Who}{cursor}!", label="Signature")]
# KWin hands the keys an input method forwards to a GTK field the modifiers held at that moment: a
# Shift already down for the letter after `{cursor}` would turn its Left keys into a selection.
AFTER_CURSOR = "x"


class Fcitx5KWinTest(imsession.ImSessionTest):
    def make_session(self):
        return KWinSession()

    def setUp(self):
        super().setUp()
        self.session.start_fcitx5(["keyboard-us"], addon_dirs=fcitx5_addon_dirs())
        # Its windows readable over AT-SPI: the tests wait for its form and picker to take the keys.
        self.wrenfold = imsession.start_wrenfold(self.session, "fcitx5", KWIN_SNIPPETS,
                                                 env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})

    def _close(self):
        # KWin starts fcitx5: its log is not among the session's processes.
        print("--- fcitx5 (KWin's input method) ---\n" + self.session.log("fcitx5")[-3000:])
        super()._close()

    def start_app(self, name):
        """The app, its field focused and its input context in fcitx5 taking keys."""
        app = self.session.start_app(name)
        wait_expanding(self.session, app.field)
        return app


class KWinFieldTest(Fcitx5KWinTest):
    def test_gtk_and_qt_fields_expand_plain_multi_line_and_cursor_and_count_the_uses(self):
        apps = ("gtk:text", "qt6:text")
        for name in apps:
            with self.subTest(app=name):
                app = self.start_app(name)
                self.session.type("hi .ty .ml .cur")
                self.session.type(AFTER_CURSOR)
                app.field.wait_text("hi Thank you! line one\nline two axbc")
                self.assertEqual(app.field.caret(), len("hi Thank you! line one\nline two ax"))
        wait_for("the use counts in the file", lambda: {
            k: v for k, v in self.session.use_counts().items() if k in (".ty", ".ml", ".cur")} == {
            ".ty": len(apps), ".ml": len(apps), ".cur": len(apps)})

    def test_typing_at_12_ms_per_key_comes_out_exact(self):
        for name in ("gtk:text", "qt6:text"):
            with self.subTest(app=name):
                app = self.start_app(name)
                self.session.type("one .ty two .ty three .cur", delay_ms=12)
                self.session.type(AFTER_CURSOR, delay_ms=12)
                app.field.wait_text("one Thank you! two Thank you! three axbc")

    def test_password_fields_are_left_alone(self):
        for name in ("gtk:password", "qt6:password"):
            with self.subTest(app=name):
                secret = self.session.start_app(name)
                self.session.type("x .ty")
                secret.wait_true_text("x .ty")
        # Keys reach fcitx5 in order and reports reach wrenfold in order: when the plain field's
        # expansion is counted, an expansion in a secret field would have been counted before it.
        app = self.start_app("gtk:text")
        self.session.type(".ty")
        app.field.wait_text("Thank you!")
        wait_for("the plain field's use counted", lambda: self.session.use_counts()[".ty"] >= 1)
        self.assertEqual(self.session.use_counts()[".ty"], 1)


class KWinFormAndPickerTest(Fcitx5KWinTest):
    """The form or the picker takes the input context of the field that asked while it is open:
    the answer goes into that field once it shows itself again."""

    def wait_for_wrenfold_field(self):
        harness.AccessibleText(self.session, self.wrenfold.pid, focused=True)

    def test_a_filled_in_form_replaces_the_abbreviation_in_gtk_and_qt_fields(self):
        for number, name in enumerate(("gtk:text", "qt6:text"), start=1):
            with self.subTest(app=name):
                app = self.start_app(name)
                self.session.type("x .sig")
                app.field.wait_text("x .sig")
                self.wait_for_wrenfold_field()
                # The form offers the name entered last time: typed over.
                self.session.key("ctrl+a")
                self.session.type("Kim")
                self.session.key("Return")
                app.field.wait_text("x Regards, Kim!")
                wait_for("the caret at the cursor", lambda: app.field.caret() == len("x Regards, Kim"))
                self.session.type("z")
                app.field.wait_text("x Regards, Kimz!")
                wait_for("the use in the file", lambda: self.session.use_counts()[".sig"] == number)

    def test_a_picker_choice_goes_in_at_the_caret(self):
        app = self.start_app("gtk:text")
        self.session.type("Dear Bob, ")
        app.field.wait_text("Dear Bob, ")
        self.session.key("ctrl+alt+space")
        self.wait_for_wrenfold_field()
        self.session.type("cur")
        self.session.key("Return")
        app.field.wait_text("Dear Bob, abc")
        self.session.type(AFTER_CURSOR)
        app.field.wait_text("Dear Bob, axbc")
        wait_for("the use in the file", lambda: self.session.use_counts()[".cur"] == 1)


class KWinTerminalTest(Fcitx5KWinTest):
    """Each terminal after an editor's field: what the addon learnt there must not carry over. The
    editor is a Qt one: when the focus goes from one text-input-v3 client (GTK) to another, KWin
    now and then deactivates the input method after activating it for the new one, and the
    terminal's keys then pass fcitx5 by until the focus moves again."""

    def check_terminal(self, name):
        app = self.start_app("qt6:text")
        self.session.type("hi .ty")
        app.field.wait_text("hi Thank you!")
        try:
            terminal = TerminalLines(self.session, name)
        except AssertionError:
            self.skip_if_killed_by(name, signal.SIGFPE, "foot 1.13 divides by the output's width in whole inches, "
                                   "which KWin's virtual output (no physical size) makes 0")
            raise
        try:
            terminal.wait_expanding()
        except harness.Timeout as timeout:
            raise harness.Timeout(f"{timeout}; the terminal handed over {terminal.lines()!r}") from None
        terminal.check_every_kind(self)

    def skip_if_killed_by(self, name, killer, why):
        process = next(p for p in self.session.processes if p.wf_name == name)
        if process.poll() == -killer:
            self.skipTest(f"{name} cannot start on a headless KWin: {why}")

    def test_foot_expands_plain_cursor_multi_line_and_fast_typing(self):
        self.check_terminal("foot")

    def test_xfce4_terminal_expands_plain_cursor_multi_line_and_fast_typing(self):
        self.check_terminal("xfce4-terminal")

    def test_konsole_expands_plain_cursor_multi_line_and_fast_typing(self):
        # Qt 5's own text-input support names no program and hands a forwarded key to the widget
        # after the commit that follows it: Plasma's set-up keeps Qt 5 programs on fcitx's module.
        self.session.input_method.app_env = {"QT_IM_MODULE": "fcitx"}
        self.check_terminal("konsole")


if __name__ == "__main__":
    unittest.main()
