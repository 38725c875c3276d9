"""Expansion through the fcitx5 addon in native Wayland apps on headless sway, with keys from the
session's virtual keyboard and text read back over AT-SPI."""
import unittest

import imsession
from fcitx5_wrenfold import wait_expanding, SNIPPETS, fcitx5_addon_dirs, start_wrenfold
from harness import today_texts, wait_for


class Fcitx5SwayTest(imsession.ImSessionTest):
    layout = "us"
    input_methods = ["keyboard-us"]

    def make_session(self):
        return imsession.SwaySession(layout=self.layout)

    settings = None

    def setUp(self):
        super().setUp()
        self.session.start_fcitx5(self.input_methods, addon_dirs=fcitx5_addon_dirs(), layout=self.layout)
        if self.settings:
            self.session.write_settings(self.settings)
        self.wrenfold = start_wrenfold(self.session)

    def start_app(self, name):
        """The app, its field focused and its input context in fcitx5 taking keys."""
        app = self.session.start_app(name)
        # Every window starts with the layout's input method; tests switch to others themselves.
        self.session.input_method.switch(self.input_methods[0])
        wait_expanding(self.session, app.field)
        return app

    def wait_any_text(self, field, texts):
        wait_for(f"one of {sorted(texts)!r}", lambda: field.text() in texts)


class UsLayoutTest(Fcitx5SwayTest):
    def test_snippets_expand_in_gtk_and_qt_apps_and_their_uses_reach_the_file(self):
        apps = ("mousepad", "featherpad", "qt6:text")
        for name in apps:
            with self.subTest(app=name):
                app = self.start_app(name)
                self.session.type("hi .ty .dt .cur")
                self.session.type("X")
                self.wait_any_text(app.field, {f"hi Thank you! {day} aXbc" for day in today_texts()})
        wait_for("the use counts in the file", lambda: {
            k: v for k, v in self.session.use_counts().items() if k != ".wu"} == {
            ".ty": len(apps), ".dt": len(apps), ".cur": len(apps), ".caf\u00e9": 0})

    def test_typing_at_12_ms_per_key_comes_out_exact(self):
        for name in ("mousepad", "qt6:text"):
            with self.subTest(app=name):
                app = self.start_app(name)
                self.session.type("one .ty two .ty three .cur", delay_ms=12)
                self.session.type("X", delay_ms=12)
                app.field.wait_text("one Thank you! two Thank you! three aXbc")

    def test_password_and_pin_fields_are_never_expanded(self):
        for name in ("qt6:password", "qt6:pin"):
            self.session.start_app(name)
            self.session.type(".ty")
        # Keys reach fcitx5 in order and reports reach wrenfold in order: when the plain field's
        # expansion is counted, an expansion in a secret field would have been counted before it.
        app = self.start_app("mousepad")
        self.session.type(".ty")
        app.field.wait_text("Thank you!")
        wait_for("the plain field's use counted", lambda: self.session.use_counts()[".ty"] >= 1)
        self.assertEqual(self.session.use_counts()[".ty"], 1)

    def test_quit_stops_expansion(self):
        app = self.start_app("mousepad")
        self.session.type(".ty ")
        app.field.wait_text("Thank you! ")
        self.session.stop(self.wrenfold)
        self.session.type(".ty Z")
        app.field.wait_text("Thank you! .ty Z")


class GermanLayoutTest(Fcitx5SwayTest):
    layout = "de"
    input_methods = ["keyboard-de"]

    def test_an_abbreviation_typed_with_a_dead_key_expands(self):
        app = self.start_app("mousepad")
        self.session.type("Straße .caf")
        self.session.key("dead_acute", "e")
        self.session.type(" .ty")
        app.field.wait_text("Straße coffee Thank you!")


class ExclusionTest(Fcitx5SwayTest):
    # Qt's fcitx module names its program to fcitx5.
    settings = {"excludedApps": ["featherpad"], "excludedAppNames": ["FeatherPad"]}

    def test_an_excluded_program_gets_no_expansions_and_another_does(self):
        excluded = self.session.start_app("featherpad")
        self.session.type(".ty x")
        excluded.field.wait_text(".ty x")
        self.session.stop(excluded.process)
        # Keys reach fcitx5 in order and reports reach wrenfold in order: when the other program's
        # expansion is counted, one in the excluded program would have been counted before it.
        app = self.start_app("qt6:text")
        self.session.type(".ty")
        app.field.wait_text("Thank you!")
        wait_for("the other program's use counted", lambda: self.session.use_counts()[".ty"] >= 1)
        self.assertEqual(self.session.use_counts()[".ty"], 1)


class AnthyTest(Fcitx5SwayTest):
    input_methods = ["keyboard-us", "anthy"]

    def test_typing_in_a_composition_is_left_alone(self):
        app = self.start_app("mousepad")
        self.session.input_method.switch("anthy")
        self.session.type(".ty")
        self.session.key("Return")
        composed = wait_for("anthy's committed text", lambda: app.field.text())
        self.assertNotIn("Thank you!", composed)
        self.assertNotIn(".ty", composed)
        self.session.input_method.switch("keyboard-us")
        self.session.type(" .ty")
        app.field.wait_text(composed + " Thank you!")


if __name__ == "__main__":
    unittest.main()
