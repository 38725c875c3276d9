"""A BackSpace right after an expansion takes it back through the fcitx5 addon on headless sway:
the snippet around the caret is deleted and the abbreviation committed; in a GTK and a Qt editor
(which report their text) and in foot running a readline loop (which reports none: the addon
sends the bytes of cursor-right and DEL)."""
import imsession
from fcitx5_wrenfold import SNIPPETS, fcitx5_addon_dirs, start_wrenfold, wait_expanding
from harness import wait_for
from test_wl_terminals import TerminalLines


class Fcitx5SwayUndoTest(imsession.ImSessionTest):
    def make_session(self):
        return imsession.SwaySession()

    def setUp(self):
        super().setUp()
        self.session.start_fcitx5(["keyboard-us"], addon_dirs=fcitx5_addon_dirs())
        self.wrenfold = start_wrenfold(self.session, SNIPPETS)

    def wait_uses(self, expected):
        wait_for(f"the use counts {expected!r} in the file", lambda: {
            k: v for k, v in self.session.use_counts().items() if k in expected} == expected, timeout=10)

    def test_backspace_undoes_in_gtk_and_qt_editors(self):
        for name in ("mousepad", "qt6:text"):
            with self.subTest(app=name):
                app = self.session.start_app(name)
                wait_expanding(self.session, app.field)
                self.session.type("hi .ty")
                app.field.wait_text("hi Thank you!")
                self.session.key("BackSpace")
                app.field.wait_text("hi .ty")
                # Committed back, it does not expand again; a boundary after it leaves it.
                self.session.type(" ok .cur")
                app.field.wait_text("hi .ty ok abc")
                self.assertEqual(app.field.caret(), len("hi .ty ok a"))
                self.session.key("BackSpace")
                app.field.wait_text("hi .ty ok .cur")
                self.assertEqual(app.field.caret(), len("hi .ty ok .cur"))
                # A second BackSpace deletes as usual.
                self.session.key("BackSpace")
                app.field.wait_text("hi .ty ok .cu")
                # Another key first keeps the snippet.
                self.session.type(" .ty!")
                self.session.key("BackSpace")
                app.field.wait_text("hi .ty ok .cu Thank you!")
        self.wait_uses({".ty": 2, ".cur": 0})

    def test_backspace_undoes_in_a_terminal(self):
        terminal = TerminalLines(self.session, "foot")
        terminal.wait_expanding()
        self.session.type("say .cur")
        # Nothing to read the line back from before Return: the readline loop hands it over.
        wait_for("the expansion's use", lambda: self.session.use_counts()[".cur"] == 1, timeout=10)
        self.session.key("BackSpace")
        terminal.handed(self, " ok\n", ["say .cur ok"])
        self.wait_uses({".cur": 0})


if __name__ == "__main__":
    import unittest
    unittest.main()
