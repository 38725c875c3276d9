"""Keyboards as users have them: other layouts, dead keys, AltGr, a held Shift, autorepeat."""
import harness
from harness import snippet, wait_for

SNIPPETS = [
    snippet(".caf\u00e9", "coffee"),
    snippet("@x", "at-x"),
    snippet(".dv", "dvorak {cursor}works"),
    snippet(".AB", "one{cursor}two"),
    snippet(".ty", "expanded"),
    snippet(".sv", "pasted while held"),
]


class KeyboardTest(harness.DesktopTest):
    def open_mousepad(self):
        self.desktop.start_wrenfold(SNIPPETS)
        _, _, self.editor = self.desktop.start_mousepad()
        self.desktop.copy_text("before")

    def test_german_layout_with_a_dead_key_and_altgr(self):
        self.open_mousepad()
        # Switched while wrenfold runs: it must follow the new layout.
        self.desktop.set_layout("de")
        self.desktop.type(".caf")
        self.desktop.key("dead_acute", "e")
        self.editor.wait_text("coffee")
        self.desktop.wait_expansion_done("coffee", "before")
        self.desktop.type(" @x")
        self.editor.wait_text("coffee at-x")

    def test_dvorak_layout(self):
        self.open_mousepad()
        self.desktop.set_layout("us", "dvorak")
        self.desktop.type("in .dv")
        self.editor.wait_text("in dvorak works")
        self.desktop.wait_expansion_done("dvorak works", "before")
        self.desktop.type("X")
        self.editor.wait_text("in dvorak Xworks")

    def test_held_shift_does_not_select_while_the_caret_moves(self):
        self.open_mousepad()
        self.desktop.type(".")
        self.desktop.run(["xdotool", "keydown", "Shift_L"])
        try:
            self.desktop.key("a", "b")
            self.editor.wait_text("onetwo")
            self.desktop.wait_expansion_done("onetwo", "before")
            self.assertEqual(self.editor.selections(), 0, "the caret moves selected text")
            self.assertEqual(self.editor.caret(), len("one"))
        finally:
            self.desktop.run(["xdotool", "keyup", "Shift_L"])
        # Shift is still a working key afterwards, and typing lands at the caret.
        self.desktop.type("xY")
        self.editor.wait_text("onexYtwo")

    def test_an_abbreviation_ending_in_the_paste_key_expands_while_that_key_is_held(self):
        self.open_mousepad()
        self.desktop.type(".s")
        self.desktop.run(["xdotool", "keydown", "v"])
        try:
            self.editor.wait_text("pasted while held")
            self.desktop.wait_expansion_done("pasted while held", "before")
        finally:
            self.desktop.run(["xdotool", "keyup", "v"])
        # Letting go types nothing, and typing lands after the snippet.
        self.desktop.type("X")
        self.editor.wait_text("pasted while heldX")

    def test_a_key_held_into_autorepeat_breaks_the_abbreviation(self):
        self.open_mousepad()
        self.desktop.type(".")
        self.desktop.run(["xdotool", "keydown", "t"])
        try:
            # The server's repeat delay is 660 ms unless set otherwise.
            wait_for("repeated characters", lambda: self.editor.text().startswith(".ttt"), timeout=5)
        finally:
            self.desktop.run(["xdotool", "keyup", "t"])
        self.desktop.type("y")
        wait_for("the y", lambda: self.editor.text().endswith("y"))
        self.desktop.assert_clipboard_stays("before")
        # Typed afresh, the abbreviation fires.
        self.desktop.type(" .ty")
        wait_for("the expansion", lambda: self.editor.text().endswith(" expanded"))


if __name__ == "__main__":
    import unittest
    unittest.main()
