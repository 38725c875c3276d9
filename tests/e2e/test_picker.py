"""The snippet picker on its global shortcut: search, insert into the window that had the focus,
or give up and leave it untouched."""
import json
import os

import harness
from harness import snippet, wait_for

SHORTCUT = "ctrl+alt+space"
SNIPPETS = [
    snippet(".sig", "Kind regards,\n{cursor}Anna", label="Signature"),
    snippet(".addr", "12 Main Street", label="Home address"),
    snippet(".off", "switched {cursor}off", label="Disabled one", enabled=False),
]


class PickerTest(harness.DesktopTest):
    def focused(self):
        return self.desktop.run(["xdotool", "getwindowfocus"], check=False).stdout.strip().decode()

    def open_picker(self, *keys):
        """Presses the shortcut (or these keys); the picker's window, once it has the keyboard focus."""
        self.desktop.key(*(keys or (SHORTCUT,)))
        picker = wait_for("the picker window", lambda: self.desktop.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Insert Snippet$"], check=False).stdout.split())
        window = picker[-1].decode()
        wait_for("the picker taking the focus", lambda: self.focused() == window)
        return window

    def picker_hidden(self):
        return self.desktop.run(["xdotool", "search", "--onlyvisible", "--name", "^Insert Snippet$"],
                                check=False).stdout.strip() == b""

    def test_search_and_enter_insert_at_the_cursor_into_mousepad(self):
        self.desktop.start_wrenfold(SNIPPETS)
        _, window, editor = self.desktop.start_mousepad()
        self.desktop.type("Dear Bob, ")
        editor.wait_text("Dear Bob, ")
        self.desktop.copy_text("kept")

        self.open_picker()
        self.desktop.type("signat")
        self.desktop.key("Return")
        editor.wait_text("Dear Bob, Kind regards,\nAnna")
        self.desktop.wait_expansion_done("Kind regards,\nAnna", "kept")
        self.assertEqual(self.focused(), window)
        self.assertTrue(self.picker_hidden())
        self.assertEqual(editor.caret(), len("Dear Bob, Kind regards,\n"))
        self.desktop.type("X")
        editor.wait_text("Dear Bob, Kind regards,\nXAnna")
        wait_for("the use in the file", lambda: self.desktop.use_counts()[".sig"] == 1, timeout=5)

    def test_escape_gives_the_focus_back_and_changes_nothing(self):
        self.desktop.start_wrenfold(SNIPPETS)
        _, window, editor = self.desktop.start_mousepad()
        self.desktop.copy_text("kept")
        self.desktop.type("abc")
        editor.wait_text("abc")

        self.open_picker()
        self.desktop.type("addr")
        self.desktop.key("Escape")
        wait_for("the focus back in mousepad", lambda: self.focused() == window)
        self.assertTrue(self.picker_hidden())
        self.desktop.type("d")
        editor.wait_text("abcd")
        self.desktop.assert_clipboard_stays("kept", seconds=0.3)
        self.assertEqual(self.desktop.use_counts()[".addr"], 0)

    def test_without_a_window_manager_the_focus_is_given_back_before_inserting(self):
        self.desktop.start_wrenfold(SNIPPETS)
        _, window, editor = self.desktop.start_mousepad()
        # Nothing but the program itself puts the focus back now.
        self.desktop.stop(next(p for p in self.desktop.processes if p.wf_name == "openbox"))
        self.desktop.run(["xdotool", "windowfocus", "--sync", window])
        self.desktop.copy_text("kept")

        self.open_picker()
        self.desktop.key("Escape")
        wait_for("the focus back in mousepad", lambda: self.focused() == window)
        self.open_picker()
        self.desktop.type("main street")
        self.desktop.key("Return")
        editor.wait_text("12 Main Street")
        self.desktop.wait_expansion_done("12 Main Street", "kept")
        self.assertEqual(self.focused(), window)

    def test_the_shortcut_from_the_settings_file_and_the_tray_entry_open_it(self):
        settings = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "Wrenfold", "settings.json")
        os.makedirs(os.path.dirname(settings))
        with open(settings, "w") as f:
            json.dump({"pickerShortcut": "Alt+F5", "fromElsewhere": [1]}, f)
        self.desktop.start_wrenfold(SNIPPETS)
        _, window, editor = self.desktop.start_mousepad()
        self.desktop.copy_text("kept")

        # The default combination is not taken: it reaches mousepad, which types nothing for it.
        self.desktop.key(SHORTCUT)
        self.desktop.type("a")
        editor.wait_text("a")
        self.assertTrue(self.picker_hidden())
        self.open_picker("alt+F5")
        self.desktop.type("main")
        self.desktop.key("Return")
        editor.wait_text("a12 Main Street")
        self.desktop.wait_expansion_done("12 Main Street", "kept")

        # From the tray menu the picker inserts where the user was typing, too.
        self.desktop.choose_in_tray_menu(self.desktop.wrenfold, "Down", "Down", "Return")  # Insert Snippet…
        wait_for("the picker with the focus", lambda: not self.picker_hidden() and self.focused() != window)
        self.desktop.type("signature")
        self.desktop.key("Return")
        editor.wait_text("a12 Main StreetKind regards,\nAnna")
        self.assertEqual(self.focused(), window)
        with open(settings) as f:
            self.assertEqual(json.load(f), {"pickerShortcut": "Alt+F5", "fromElsewhere": [1]})

    def test_num_lock_on_and_down_then_enter_insert_into_featherpad(self):
        self.desktop.start_wrenfold(SNIPPETS)
        _, window = harness.start_featherpad(self.desktop)
        self.desktop.copy_text("before")

        self.desktop.key("Num_Lock")
        self.open_picker()
        # All three labels hold an "e" and none was used: list order. The third is disabled,
        # and is inserted all the same.
        self.desktop.type("e")
        self.desktop.key("Down", "Down", "Down", "Up", "Down", "Return")
        self.desktop.wait_expansion_done("switched off", "before")
        self.assertEqual(self.focused(), window)
        self.desktop.key("Num_Lock")
        self.desktop.type("Y")
        self.assertEqual(self.desktop.select_all_text(), "switched Yoff")


if __name__ == "__main__":
    import unittest
    unittest.main()
