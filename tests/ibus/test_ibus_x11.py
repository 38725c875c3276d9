"""Expansion through the IBus engine on X11: a real ibus-daemon with the built engine, the
program on its input-method backend, and applications using the IBus IM modules."""
import unittest

import harness
import imsession
from harness import snippet, wait_for

SNIPPETS = [
    snippet(".ty", "Thank you!"),
    snippet(".cur", "one{cursor}two"),
    snippet(".dt", "on {date}"),
    snippet(".caf\u00e9", "coffee"),
    snippet(".unused", "never"),
    snippet(".clip", "[{clipboard}]"),
]


class IbusX11Test(imsession.ImSessionTest):
    def make_session(self):
        return imsession.X11Session(tray=True)

    def start(self, engine="wrenfold-us", settings=None):
        self.session.start_ibus(engine, imsession.ibus_component_dirs())
        if settings:
            self.session.write_settings(settings)
        imsession.start_wrenfold(self.session, "ibus", SNIPPETS)

    def test_mousepad_expands_cursor_and_date_and_counts_each_use(self):
        self.start()
        editor = self.session.start_app("mousepad").field
        self.session.type("hi .ty")
        editor.wait_text("hi Thank you!")
        self.session.type(" .cur")
        editor.wait_text("hi Thank you! onetwo")
        # The forwarded Left keys arrive one after another.
        wait_for("the caret at the cursor", lambda: editor.caret() == len("hi Thank you! one"))
        self.session.type("X")
        editor.wait_text("hi Thank you! oneXtwo")
        self.session.key("ctrl+End")
        self.session.type(" .dt")
        text = wait_for("the date", lambda: (lambda t: t if t.startswith("hi Thank you! oneXtwo on ") and
                                             len(t) >= len("hi Thank you! oneXtwo on 01 Jan 2000") else None)(editor.text()))
        self.assertIn(text[len("hi Thank you! oneXtwo on "):], harness.today_texts())
        counts = wait_for("the uses in the file", lambda: (lambda c: c if c[".ty"] == 1 and c[".cur"] == 1 and
                                                           c[".dt"] == 1 else None)(self.session.use_counts()), timeout=5)
        self.assertEqual(counts[".unused"], 0)

    def test_featherpad_expands_with_the_caret_at_the_cursor(self):
        self.start()
        editor = self.session.start_app("featherpad").field
        self.session.type("a .cur")
        editor.wait_text("a onetwo")
        self.session.type("Y")
        editor.wait_text("a oneYtwo")

    def test_german_variant_expands_an_abbreviation_typed_with_a_dead_key(self):
        self.start("wrenfold-de")
        editor = self.session.start_app("mousepad").field
        # ".caf" then the dead acute (the key right of ß on a German keyboard) and e.
        self.session.type(".caf")
        self.session.chord("equal")
        self.session.chord("e")
        editor.wait_text("coffee")
        self.session.type(" ok")
        editor.wait_text("coffee ok")

    def test_fast_typing_comes_out_exact(self):
        self.start()
        editor = self.session.start_app("mousepad").field
        self.session.type("fast .ty and .cur, then .ty!", delay_ms=12)
        editor.wait_text("fast Thank you! and one, then Thank you!!two")

    def test_an_excluded_gtk_program_gets_no_expansions_and_featherpad_does(self):
        # GTK's IBus module names its program to IBus; Qt's does not, so featherpad is never excluded.
        self.start(settings={"excludedApps": ["mousepad", "featherpad"]})
        excluded = self.session.start_app("mousepad")
        self.session.type(".ty x")
        excluded.field.wait_text(".ty x")
        self.session.stop(excluded.process)
        editor = self.session.start_app("featherpad").field
        self.session.type(".ty")
        editor.wait_text("Thank you!")
        wait_for("featherpad's use counted", lambda: self.session.use_counts()[".ty"] >= 1)
        self.assertEqual(self.session.use_counts()[".ty"], 1)

    def test_the_clipboard_placeholder_inserts_what_was_copied_last(self):
        # The program sends the engine the clipboard's text as it changes; starting an
        # application takes far longer than that.
        self.session.copy_text("copied \u00e9")
        self.start()
        editor = self.session.start_app("mousepad").field
        self.session.type("a .clip")
        editor.wait_text("a [copied \u00e9]")
        self.session.copy_with_xclip("then\tthis")
        editor = self.session.start_app("featherpad").field
        self.session.type("b .clip")
        editor.wait_text("b [then\tthis]")

    def test_pause_then_quit_stop_expansion(self):
        self.start()
        app = self.session.start_app("mousepad")
        editor = app.field
        window = self.session.window_of(app.process.pid)
        self.session.type(".ty")
        editor.wait_text("Thank you!")
        # From the bottom, past the statistics lines that cannot be chosen: Quit, Preferences…,
        # Launch at login, Pause.
        self.session.choose_in_tray_menu(self.session.wrenfold, "Up", "Up", "Up", "Up", "Return")
        self.session.focus(window)
        self.session.type(" .ty x")
        editor.wait_text("Thank you! .ty x")

        self.session.choose_in_tray_menu(self.session.wrenfold, "Up", "Return")
        self.session.wrenfold.wait(timeout=10)
        self.session.focus(window)
        self.session.type(" .ty y")
        editor.wait_text("Thank you! .ty x .ty y")
        self.assertEqual(self.session.use_counts()[".ty"], 1)


if __name__ == "__main__":
    unittest.main()
