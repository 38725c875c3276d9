"""The snippet picker through the fcitx5 addon on headless sway: the addon sees the shortcut in a
text field, the program's picker opens, and the chosen snippet is committed into that field once
it has the focus back."""
import re
import unittest

import harness
import imsession
from fcitx5_wrenfold import fcitx5_addon_dirs, start_wrenfold
from harness import wait_for
from test_fcitx5_sway import Fcitx5SwayTest
from test_fcitx5_x11 import FCITX_APPS


class PickerOnSwayTest(Fcitx5SwayTest):
    def open_picker(self):
        self.session.key("ctrl+alt+space")
        wait_for("the picker with the focus", lambda: self.session.focused_window_name() == "Insert Snippet")

    def test_a_choice_is_committed_at_the_cursor_into_the_field_that_asked(self):
        app = self.start_app("mousepad")
        self.session.type("Dear Bob, ")
        app.field.wait_text("Dear Bob, ")
        self.open_picker()
        self.session.type("cur")
        self.session.key("Return")
        app.field.wait_text("Dear Bob, abc")
        self.session.type("X")
        app.field.wait_text("Dear Bob, aXbc")
        wait_for("the use in the file", lambda: self.session.use_counts()[".cur"] == 1, timeout=5)

    def test_escape_leaves_the_field_as_it_was(self):
        app = self.start_app("mousepad")
        self.session.type("abc")
        app.field.wait_text("abc")
        self.open_picker()
        self.session.type("ty")
        self.session.key("Escape")
        wait_for("the focus back in mousepad", lambda: self.session.focused_window_name() != "Insert Snippet")
        self.session.type("d")
        app.field.wait_text("abcd")
        self.assertEqual(self.session.use_counts()[".ty"], 0)


class PickerOnXorgTest(harness.DesktopTest):
    def setUp(self):
        super().setUp()
        imsession.Fcitx5(self.desktop, ["keyboard-us"], fcitx5_addon_dirs(), "us", ())

    def start_mousepad(self):
        self.desktop.wrenfold = start_wrenfold(self.desktop, backend="input-method")
        process, window = self.desktop.start_app("mousepad", ["mousepad", "--disable-server"], env=FCITX_APPS)
        editor = harness.AccessibleText(self.desktop, process.pid)
        wait_for("mousepad taking keys", lambda: self.desktop.type("#") or editor.text().startswith("#"))
        self.desktop.key("ctrl+a", "BackSpace")
        editor.wait_text("")
        return window, editor

    def picker(self):
        return wait_for("the picker", lambda: self.desktop.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Insert Snippet$"], check=False).stdout.split())[-1].decode()

    def test_with_the_input_method_backend_it_opens_at_the_caret_and_commits_there(self):
        window, editor = self.start_mousepad()
        # The pointer far from the caret: the picker must not open there.
        self.desktop.run(["xdotool", "mousemove", "1270", "790"])
        # The toolkit tells fcitx5 where the caret is after each key: by the second key's, the
        # first key's report is in.
        self.desktop.type("x")
        editor.wait_text("x")
        self.desktop.type("y")
        editor.wait_text("xy")
        self.desktop.key("ctrl+alt+space")
        picker = self.picker()
        geometry = self.desktop.run(["xdotool", "getwindowgeometry", picker]).stdout.decode()
        x, y = map(int, re.search(r"Position: (-?\d+),(-?\d+)", geometry).groups())
        mousepad = self.desktop.run(["xdotool", "getwindowgeometry", window]).stdout.decode()
        left, top = map(int, re.search(r"Position: (-?\d+),(-?\d+)", mousepad).groups())
        # Just below the caret, at the start of mousepad's first line.
        self.assertLess(abs(x - left), 100, geometry + mousepad)
        self.assertLess(abs(y - top), 150, geometry + mousepad)
        wait_for("the picker with the focus", lambda: self.desktop.run(
            ["xdotool", "getwindowfocus"]).stdout.decode().strip() == picker)
        self.desktop.type("cur")
        self.desktop.key("Return")
        editor.wait_text("xyabc")
        self.desktop.type("Y")
        editor.wait_text("xyaYbc")

    def test_from_the_tray_menu_the_choice_goes_into_the_field_focused_next(self):
        window, editor = self.start_mousepad()
        self.desktop.type("x")
        editor.wait_text("x")
        self.desktop.choose_in_tray_menu(self.desktop.wrenfold, "Down", "Down", "Return")  # Insert Snippet…
        picker = self.picker()
        wait_for("the picker with the focus", lambda: self.desktop.run(
            ["xdotool", "getwindowfocus"]).stdout.decode().strip() == picker)
        self.desktop.type("cur")
        self.desktop.key("Return")
        self.desktop.focus(window)
        editor.wait_text("xabc")
        wait_for("the use in the file", lambda: self.desktop.use_counts()[".cur"] == 1, timeout=5)


if __name__ == "__main__":
    unittest.main()
