"""Expansion in a GTK editor (mousepad), read back over AT-SPI."""
import harness
from harness import snippet, wait_for


class MousepadTest(harness.DesktopTest):
    def open_mousepad(self, snippets=None):
        self.desktop.start_wrenfold(snippets)
        _, self.window, self.editor = self.desktop.start_mousepad()

    def test_caret_lands_at_the_cursor_placeholder(self):
        self.open_mousepad()
        self.desktop.copy_text("kept on the clipboard")
        self.desktop.type("hello .ty")
        body = "Thank you for reaching out! \n\nBest regards,\nYour Name"
        self.editor.wait_text("hello " + body)
        self.desktop.wait_expansion_done(body, "kept on the clipboard")
        self.assertEqual(self.editor.caret(), len("hello Thank you for reaching out! "))
        self.desktop.type("X")
        self.editor.wait_text("hello Thank you for reaching out! X\n\nBest regards,\nYour Name")

    def test_date_placeholder_gives_today(self):
        self.open_mousepad()
        self.desktop.type("on .date")
        text = wait_for("the date", lambda: (lambda t: t if t != "on .date" and t.startswith("on ") and
                                             len(t) >= len("on 01 Jan 2000") else None)(self.editor.text()))
        self.assertIn(text[len("on "):], harness.today_texts())

    def test_clipboard_placeholder_receives_the_copied_text(self):
        self.open_mousepad([snippet(".cb", "[{clipboard}]")])
        self.desktop.copy_text("copied words")
        self.desktop.type("x.cb")
        self.editor.wait_text("x[copied words]")
        self.desktop.wait_expansion_done("[copied words]", "copied words")
        self.desktop.type("!")
        self.editor.wait_text("x[copied words]!")

    def test_text_holding_its_own_abbreviation_expands_once_and_is_counted(self):
        self.open_mousepad([snippet(".rep", "say .rep twice"), snippet(".other", "unused")])
        self.desktop.copy_text("before")
        self.desktop.type(".rep")
        self.editor.wait_text("say .rep twice")
        self.desktop.wait_expansion_done("say .rep twice", "before")
        counts = wait_for("the use count in the file", lambda: (lambda c: c if c[".rep"] == 1 else None)(
            {s["abbreviation"]: s["useCount"] for s in self.desktop.read_snippets()}), timeout=5)
        self.assertEqual(counts[".other"], 0)
        # Typing on after the pasted text does not fire it a second time.
        self.desktop.type(" ok")
        self.editor.wait_text("say .rep twice ok")
        self.assertEqual({s["abbreviation"]: s["useCount"] for s in self.desktop.read_snippets()}[".rep"], 1)

    def test_the_window_keeps_the_focus_while_an_expansion_runs(self):
        # A window that loses the focus closes its completion popups and tells its accessibility
        # clients; an expansion nobody types into must not make it.
        self.open_mousepad([snippet(".sig", "Kind regards")])
        self.desktop.copy_text("before")
        focused = self.desktop.xdotool("getwindowfocus", "-f")[0]
        self.desktop.start("xev", ["xev", "-id", focused, "-event", "focus", "-event", "property"])

        def listening():
            # A property change the watch reports shows it is in place, with no focus moved.
            self.desktop.run(["xprop", "-id", focused, "-f", "WF_TEST_MARK", "8s", "-set", "WF_TEST_MARK", "x"])
            return "PropertyNotify" in self.desktop.log("xev")

        wait_for("the focus watch", listening)
        self.desktop.type("x .sig")
        self.editor.wait_text("x Kind regards")
        self.desktop.wait_expansion_done("Kind regards", "before")
        self.assertNotIn("FocusOut", self.desktop.log("xev"))

if __name__ == "__main__":
    import unittest
    unittest.main()
