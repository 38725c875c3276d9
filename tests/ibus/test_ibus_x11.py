"""Expansion through the IBus engine on X11: a real ibus-daemon with the built engine, the
program on its input-method backend, and applications using the IBus IM modules."""
import unittest

import harness
import ibus_harness
from harness import snippet, wait_for

SNIPPETS = [
    snippet(".ty", "Thank you!"),
    snippet(".cur", "one{cursor}two"),
    snippet(".dt", "on {date}"),
    snippet(".caf\u00e9", "coffee"),
    snippet(".unused", "never"),
]


class IbusX11Test(ibus_harness.IbusDesktopTest):
    def start(self, engine="wrenfold-us"):
        self.select_engine(engine)
        self.start_wrenfold(SNIPPETS)

    def test_mousepad_expands_cursor_and_date_and_counts_each_use(self):
        self.start()
        _, editor = self.start_ibus_mousepad()
        self.desktop.type("hi .ty")
        self.wait_text(editor, "hi Thank you!")
        self.desktop.type(" .cur")
        self.wait_text(editor, "hi Thank you! onetwo")
        # The forwarded Left keys arrive one after another.
        wait_for("the caret at the cursor", lambda: editor.caret() == len("hi Thank you! one"))
        self.desktop.type("X")
        self.wait_text(editor, "hi Thank you! oneXtwo")
        self.desktop.key("ctrl+End")
        self.desktop.type(" .dt")
        text = wait_for("the date", lambda: (lambda t: t if t.startswith("hi Thank you! oneXtwo on ") and
                                             len(t) >= len("hi Thank you! oneXtwo on 01 Jan 2000") else None)(editor.text()))
        self.assertIn(text[len("hi Thank you! oneXtwo on "):], harness.today_texts())
        counts = wait_for("the uses in the file", lambda: (lambda c: c if c[".ty"] == 1 and c[".cur"] == 1 and
                                                           c[".dt"] == 1 else None)(self.use_counts()), timeout=5)
        self.assertEqual(counts[".unused"], 0)

    def test_featherpad_expands_with_the_caret_at_the_cursor(self):
        self.start()
        _, editor = self.start_ibus_featherpad()
        self.desktop.type("a .cur")
        self.wait_text(editor, "a onetwo")
        self.desktop.type("Y")
        self.wait_text(editor, "a oneYtwo")

    def test_german_variant_expands_an_abbreviation_typed_with_a_dead_key(self):
        self.start("wrenfold-de")
        _, editor = self.start_ibus_mousepad()
        # ".caf" then the dead acute (the key right of ß on a German keyboard) and e.
        self.desktop.type(".caf")
        self.keyboard.chord("equal")
        self.keyboard.chord("e")
        self.wait_text(editor, "coffee")
        self.desktop.type(" ok")
        self.wait_text(editor, "coffee ok")

    def test_fast_typing_comes_out_exact(self):
        self.start()
        _, editor = self.start_ibus_mousepad()
        self.desktop.type("fast .ty and .cur, then .ty!", delay_ms=12)
        self.wait_text(editor, "fast Thank you! and one, then Thank you!!two")

    def test_pause_then_quit_stop_expansion(self):
        self.start()
        process, editor = self.start_ibus_mousepad()
        window = self.desktop.window_of(process.pid)
        self.desktop.type(".ty")
        self.wait_text(editor, "Thank you!")
        # From the bottom, past the statistics lines that cannot be chosen: Quit, Preferences…,
        # Launch at login, Pause.
        self.choose_in_tray_menu("Up", "Up", "Up", "Up", "Return")
        self.desktop.focus(window)
        self.desktop.type(" .ty x")
        self.wait_text(editor, "Thank you! .ty x")

        self.choose_in_tray_menu("Up", "Return")
        self.desktop.wrenfold.wait(timeout=10)
        self.desktop.focus(window)
        self.desktop.type(" .ty y")
        self.wait_text(editor, "Thank you! .ty x .ty y")
        self.assertEqual(self.use_counts()[".ty"], 1)


if __name__ == "__main__":
    unittest.main()
