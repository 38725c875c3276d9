"""Expansion in a Qt editor (featherpad), read back by select-all and copy."""
import harness
from harness import snippet


class FeatherpadTest(harness.DesktopTest):
    def test_expands_with_the_caret_at_the_cursor_placeholder(self):
        self.desktop.start_wrenfold([snippet(".qt", "Qt says {cursor}hello"), snippet(".date", "{date}")])
        harness.start_featherpad(self.desktop)

        self.desktop.copy_text("before")
        self.desktop.type("A .qt")
        self.desktop.wait_expansion_done("Qt says hello", "before")
        self.desktop.type("X")
        self.assertEqual(self.desktop.select_all_text(), "A Qt says Xhello")


if __name__ == "__main__":
    import unittest
    unittest.main()
