"""The snippet picker through the IBus engine on X11: the engine sees the shortcut in a field,
the program's picker opens below the caret, and the choice is committed into that field once it
has the focus back; from the tray menu it goes into the field focused next."""
import re
import unittest

import imsession
from harness import snippet, wait_for

SNIPPETS = [
    snippet(".cur", "one{cursor}two", label="Cursor"),
    snippet(".sig", "Regards", label="Signature", enabled=False),
]


class PickerIbusTest(imsession.ImSessionTest):
    def make_session(self):
        return imsession.X11Session(tray=True)

    def setUp(self):
        super().setUp()
        self.session.start_ibus("wrenfold-us", imsession.ibus_component_dirs())
        imsession.start_wrenfold(self.session, "ibus", SNIPPETS)
        app = self.session.start_app("mousepad")
        self.process, self.editor = app.process, app.field

    def picker(self):
        window = wait_for("the picker", lambda: self.session.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Insert Snippet$"], check=False).stdout.split())
        window = window[-1].decode()
        wait_for("the picker with the focus", lambda: self.session.run(
            ["xdotool", "getwindowfocus"], check=False).stdout.decode().strip() == window)
        return window

    def position(self, window):
        geometry = self.session.run(["xdotool", "getwindowgeometry", window]).stdout.decode()
        return tuple(map(int, re.search(r"Position: (-?\d+),(-?\d+)", geometry).groups()))

    def test_the_shortcut_in_a_field_opens_it_at_the_caret_and_enter_commits_there(self):
        mousepad = self.session.window_of(self.process.pid)
        self.session.run(["xdotool", "mousemove", "1270", "790"])
        # The toolkit tells the engine where the caret is after each key.
        self.session.type("x")
        self.editor.wait_text("x")
        self.session.type("y")
        self.editor.wait_text("xy")
        self.session.key("ctrl+alt+space")
        picker = self.picker()
        x, y = self.position(picker)
        left, top = self.position(mousepad)
        self.assertLess(abs(x - left), 100)
        self.assertLess(abs(y - top), 150)
        self.session.type("cursor")
        self.session.key("Return")
        self.editor.wait_text("xyonetwo")
        self.session.type("Z")
        self.editor.wait_text("xyoneZtwo")
        wait_for("the use in the file", lambda: self.session.use_counts()[".cur"] == 1, timeout=5)

    def test_from_the_tray_menu_a_disabled_snippet_goes_into_the_field_focused_next(self):
        mousepad = self.session.window_of(self.process.pid)
        self.session.type("a ")
        self.editor.wait_text("a ")
        self.session.choose_in_tray_menu(self.session.wrenfold, "Down", "Down", "Return")  # Insert Snippet…
        self.picker()
        self.session.type("signature")
        self.session.key("Return")
        self.session.focus(mousepad)
        self.editor.wait_text("a Regards")


if __name__ == "__main__":
    unittest.main()
