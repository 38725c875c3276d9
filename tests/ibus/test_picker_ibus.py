"""The snippet picker through the IBus engine on X11: the engine sees the shortcut in a field,
the program's picker opens below the caret, and the choice is committed into that field once it
has the focus back; from the tray menu it goes into the field focused next."""
import re
import unittest

import ibus_harness
from harness import snippet, wait_for

SNIPPETS = [
    snippet(".cur", "one{cursor}two", label="Cursor"),
    snippet(".sig", "Regards", label="Signature", enabled=False),
]


class PickerIbusTest(ibus_harness.IbusDesktopTest):
    def setUp(self):
        super().setUp()
        self.select_engine("wrenfold-us")
        self.start_wrenfold(SNIPPETS)
        self.process, self.editor = self.start_ibus_mousepad()

    def picker(self):
        window = wait_for("the picker", lambda: self.desktop.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Insert Snippet$"], check=False).stdout.split())
        window = window[-1].decode()
        wait_for("the picker with the focus", lambda: self.desktop.run(
            ["xdotool", "getwindowfocus"], check=False).stdout.decode().strip() == window)
        return window

    def position(self, window):
        geometry = self.desktop.run(["xdotool", "getwindowgeometry", window]).stdout.decode()
        return tuple(map(int, re.search(r"Position: (-?\d+),(-?\d+)", geometry).groups()))

    def test_the_shortcut_in_a_field_opens_it_at_the_caret_and_enter_commits_there(self):
        mousepad = self.desktop.window_of(self.process.pid)
        self.desktop.run(["xdotool", "mousemove", "1270", "790"])
        # The toolkit tells the engine where the caret is after each key.
        self.desktop.type("x")
        self.wait_text(self.editor, "x")
        self.desktop.type("y")
        self.wait_text(self.editor, "xy")
        self.desktop.key("ctrl+alt+space")
        picker = self.picker()
        x, y = self.position(picker)
        left, top = self.position(mousepad)
        self.assertLess(abs(x - left), 100)
        self.assertLess(abs(y - top), 150)
        self.desktop.type("cursor")
        self.desktop.key("Return")
        self.wait_text(self.editor, "xyonetwo")
        self.desktop.type("Z")
        self.wait_text(self.editor, "xyoneZtwo")
        wait_for("the use in the file", lambda: self.use_counts()[".cur"] == 1, timeout=5)

    def test_from_the_tray_menu_a_disabled_snippet_goes_into_the_field_focused_next(self):
        mousepad = self.desktop.window_of(self.process.pid)
        self.desktop.type("a ")
        self.wait_text(self.editor, "a ")
        self.choose_in_tray_menu("Down", "Down", "Return")  # Insert Snippet…
        self.picker()
        self.desktop.type("signature")
        self.desktop.key("Return")
        self.desktop.focus(mousepad)
        self.wait_text(self.editor, "a Regards")


if __name__ == "__main__":
    unittest.main()
