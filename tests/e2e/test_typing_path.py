"""The typing is read on a thread of the program's own and the main thread sees only what may
fire: nothing of that may change what fires. An abbreviation typed the moment the program is up
expands from a long list; keys typed while the list changes on disk arrive as typed, and the list
as it now is decides."""
import subprocess
import time

import harness
from harness import snippet, wait_for

LIST_SIZE = 30000
PLAIN = "the quick brown fox jumps over a lazy dog and keeps on running "


class TypingPathTest(harness.DesktopTest):
    def test_an_abbreviation_typed_as_the_program_comes_up_expands_from_a_long_list(self):
        _, window, editor = self.desktop.start_mousepad()
        many = [snippet(f".f{n}", f"filler {n}") for n in range(LIST_SIZE)]
        # Last in the list: only a complete index finds it.
        self.desktop.start_wrenfold(many + [snippet(".sig", "Kind regards")])
        # The tray icon docking may have taken the focus.
        self.desktop.focus(window)
        # Ending with the abbreviation, however long the read takes: what it holds when the list
        # arrives is matched as the last key left it.
        self.desktop.type("a .sig", delay_ms=10)
        editor.wait_text("a Kind regards")
        self.desktop.type(" b", delay_ms=10)
        editor.wait_text("a Kind regards b")

    def test_keys_typed_while_the_list_changes_on_disk_arrive_as_typed(self):
        self.desktop.start_wrenfold([snippet(".sig", "Kind regards")])
        _, _, editor = self.desktop.start_mousepad()
        typist = subprocess.Popen(["xdotool", "type", "--delay", "12", PLAIN * 2], env=self.desktop.env)
        for n in range(5):
            self.desktop.write_snippets([snippet(".sig", "Kind regards"), snippet(f".n{n}", f"new {n}")])
            time.sleep(0.2)
        typist.wait(timeout=30)
        editor.wait_text(PLAIN * 2)

        # The last list decides: its new abbreviation fires once it is read, the removed one never.
        self.desktop.write_snippets([snippet(".n9", "new 9")])
        wait_for("the new abbreviation", lambda: self.desktop.type(" .n9") or editor.text().endswith(" new 9"))
        self.desktop.copy_text("before")
        self.desktop.type(" .sig")
        self.desktop.assert_clipboard_stays("before")
        self.assertTrue(editor.text().endswith(" new 9 .sig"), editor.text())


if __name__ == "__main__":
    import unittest
    unittest.main()
