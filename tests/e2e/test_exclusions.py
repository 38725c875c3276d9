"""An application excluded from the tray menu gets no expansions; the others still do."""
import json
import os

import harness
from harness import snippet, wait_for


class ExclusionsTest(harness.DesktopTest):
    def test_an_excluded_mousepad_gets_nothing_and_featherpad_still_expands(self):
        self.desktop.start_wrenfold([snippet(".ex", "expanded")])
        _, window, editor = self.desktop.start_mousepad()

        # The menu names the application in front and toggles it: Open Snippets, Insert Snippet,
        # Pause expansion, then the exclusion.
        self.desktop.choose_in_tray_menu(self.desktop.wrenfold, "Down", "Down", "Down", "Down", "Return")
        settings = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "Wrenfold", "settings.json")

        def excluded():
            if not os.path.exists(settings):
                return None
            with open(settings, encoding="utf-8") as f:
                return json.load(f).get("excludedApps") == ["Mousepad"]
        wait_for("the exclusion in the settings file", excluded)

        self.desktop.focus(window)
        self.desktop.copy_text("mine")
        self.desktop.type("a .ex b")
        editor.wait_text("a .ex b")
        self.desktop.assert_clipboard_stays("mine")
        self.assertEqual(editor.text(), "a .ex b")

        harness.start_featherpad(self.desktop)
        self.desktop.copy_text("before")
        self.desktop.type("c .ex")
        self.desktop.wait_expansion_done("expanded", "before")
        self.assertEqual(self.desktop.select_all_text(), "c expanded")


if __name__ == "__main__":
    import unittest
    unittest.main()
