"""A BackSpace right after an expansion takes it back through the IBus engine on headless
gnome-shell: in a GTK 3 and a Qt 6 field, which report their text, the snippet around the caret is deleted
and the abbreviation committed."""
import imsession
from harness import wait_for
from test_ibus_gnome import GnomeTestBase


class IbusGnomeUndoTest(GnomeTestBase):
    sources = (("ibus", "wrenfold-us"), ("xkb", "us"))

    def test_backspace_undoes_in_gtk3_and_qt6_fields(self):
        self.start("wrenfold-us")
        for name in ("gtk:text", "qt6:text"):
            with self.subTest(app=name):
                self.check_undo(self.session.start_app(name).field)
        wait_for("the uses taken back in the file",
                 lambda: {k: self.session.use_counts()[k] for k in (".ty", ".cur")} == {".ty": 0, ".cur": 0},
                 timeout=5)

    def check_undo(self, field):
        self.session.type("hi .ty")
        field.wait_text("hi Thank you!")
        self.session.key("BackSpace")
        field.wait_text("hi .ty")
        # Committed back, it does not expand again; a boundary after it leaves it.
        self.session.type(" ok .cur")
        field.wait_text("hi .ty ok onetwo")
        wait_for("the caret at the cursor", lambda: field.caret() == len("hi .ty ok one"))
        self.session.key("BackSpace")
        field.wait_text("hi .ty ok .cur")
        self.assertEqual(field.caret(), len("hi .ty ok .cur"))
        # A second BackSpace deletes as usual.
        self.session.key("BackSpace")
        field.wait_text("hi .ty ok .cu")

if __name__ == "__main__":
    import unittest
    unittest.main()
