"""The snippet picker through the fcitx5 addon on headless sway: the addon sees the shortcut in a
text field, the program's picker opens, and the chosen snippet is committed into that field once
it has the focus back."""
import json
import unittest

from fcitx5_wrenfold import wait_text, use_counts
from harness import wait_for
from test_fcitx5_sway import Fcitx5SwayTest


class PickerOnSwayTest(Fcitx5SwayTest):
    def focused_window_name(self):
        result = self.session.run(["swaymsg", "-t", "get_tree"], check=False)
        if result.returncode != 0:
            return None

        def focused(node):
            if node.get("focused"):
                return node.get("name")
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = focused(child)
                if found is not None:
                    return found
            return None
        return focused(json.loads(result.stdout))

    def open_picker(self):
        self.session.key("ctrl+alt+space")
        wait_for("the picker with the focus", lambda: self.focused_window_name() == "Insert Snippet")

    def test_a_choice_is_committed_at_the_cursor_into_the_field_that_asked(self):
        app = self.start_app("mousepad")
        self.session.type("Dear Bob, ")
        wait_text(app.field, "Dear Bob, ")
        self.open_picker()
        self.session.type("cur")
        self.session.key("Return")
        wait_text(app.field, "Dear Bob, abc")
        self.session.type("X")
        wait_text(app.field, "Dear Bob, aXbc")
        wait_for("the use in the file", lambda: use_counts(self.session)[".cur"] == 1, timeout=5)

    def test_escape_leaves_the_field_as_it_was(self):
        app = self.start_app("mousepad")
        self.session.type("abc")
        wait_text(app.field, "abc")
        self.open_picker()
        self.session.type("ty")
        self.session.key("Escape")
        wait_for("the focus back in mousepad", lambda: self.focused_window_name() != "Insert Snippet")
        self.session.type("d")
        wait_text(app.field, "abcd")
        self.assertEqual(use_counts(self.session)[".ty"], 0)


if __name__ == "__main__":
    unittest.main()
