"""A BackSpace right after an expansion takes it back on X11: the snippet is erased with keys
(BackSpace before the caret, Delete after it) and the abbreviation typed again with the layout's
keys, the clipboard left alone; in mousepad, read over AT-SPI, in featherpad, read by select-all
and copy, and in xfce4-terminal, running cat
in the tty's line mode, which applies the erasing."""
import os

import harness
from harness import snippet, wait_for

SNIPPETS = [snippet(".hi", "Hello there"), snippet(".br", "<b>{cursor}</b>"), snippet(";Tx", "typed back with Shift")]


class UndoTest(harness.DesktopTest):
    def expand(self, typed, inserted):
        self.desktop.type(typed)
        self.desktop.wait_expansion_done(inserted, "before")

    def test_backspace_undoes_in_mousepad(self):
        self.desktop.start_wrenfold(SNIPPETS)
        _, _, editor = self.desktop.start_mousepad()
        self.desktop.copy_text("before")

        self.expand("say .hi", "Hello there")
        editor.wait_text("say Hello there")
        self.desktop.key("BackSpace")
        editor.wait_text("say .hi")
        # Typed back, it does not expand again; a boundary after it leaves it.
        self.desktop.type(" ok")
        editor.wait_text("say .hi ok")
        self.desktop.assert_clipboard_stays("before")

        # The caret inside the snippet: what stands after it goes too.
        self.expand(" .br", "<b></b>")
        editor.wait_text("say .hi ok <b></b>")
        self.desktop.key("BackSpace")
        editor.wait_text("say .hi ok .br")
        self.assertEqual(editor.caret(), len("say .hi ok .br"))
        # A second BackSpace deletes as usual.
        self.desktop.key("BackSpace")
        editor.wait_text("say .hi ok .b")

        # Letters that need Shift come back with it, and nothing of the user's stays held.
        self.expand(" ;Tx", "typed back with Shift")
        editor.wait_text("say .hi ok .b typed back with Shift")
        self.desktop.key("BackSpace")
        editor.wait_text("say .hi ok .b ;Tx")
        self.desktop.type("y")
        editor.wait_text("say .hi ok .b ;Txy")

        # Another key first keeps the snippet, and it stays counted.
        self.expand(" .hi", "Hello there")
        self.desktop.type("!")
        self.desktop.key("BackSpace")
        editor.wait_text("say .hi ok .b ;Txy Hello there")
        counts = wait_for("the use counts in the file", lambda: (lambda c: c if c[".hi"] == 1 else None)(
            self.desktop.use_counts()), timeout=5)
        self.assertEqual(counts[".br"], 0)
        self.assertEqual(counts[";Tx"], 0)
        self.assertEqual(self.desktop.clipboard(), b"before")

    def test_backspace_undoes_in_featherpad(self):
        self.desktop.start_wrenfold(SNIPPETS)
        harness.start_featherpad(self.desktop)
        self.desktop.copy_text("before")
        # The caret inside the snippet, in a Qt editor: the part after it goes with Delete.
        self.expand("say .br", "<b></b>")
        self.desktop.key("BackSpace")
        # Typed on at once: held while the undo runs, then typed after the abbreviation.
        self.desktop.type(" ok")
        wait_for("the use count back", lambda: self.desktop.use_counts()[".br"] == 0, timeout=5)
        self.assertEqual(self.desktop.clipboard(), b"before")
        self.assertEqual(self.desktop.select_all_text(), "say .br ok")

    def test_backspace_undoes_in_a_terminal(self):
        self.desktop.start_wrenfold(SNIPPETS)
        output = os.path.join(self.desktop.root, "typed.txt")
        self.desktop.start_app("xfce4-terminal", ["xfce4-terminal", "--disable-server", "-x", "sh", "-c",
                                                  f"stty -echoctl; exec cat > '{output}'"])
        wait_for("cat running in the terminal", lambda: os.path.exists(output))
        self.desktop.copy_text("before")
        self.expand("say .hi", "Hello there")
        self.desktop.key("BackSpace")
        self.desktop.type(" ok")
        self.desktop.key("Return")

        def line():
            with open(output, encoding="utf-8") as f:
                text = f.read()
            return text if text.endswith("\n") else None
        self.assertEqual(wait_for("the line in the file", line), "say .hi ok\n")
        wait_for("the use count back", lambda: self.desktop.use_counts()[".hi"] == 0, timeout=5)


if __name__ == "__main__":
    import unittest
    unittest.main()
