"""fcitx5 and ibus-daemon on X11 (Xvfb, openbox) through the toolkits' IM modules, with no
Wrenfold: the key path the input-method backend uses there, read back over AT-SPI."""
import imsession

TYPED = "Hello, world: 42 ~ <ok>"
APPS = ("mousepad", "featherpad", "qt6:text")


class X11InputMethodTest(imsession.ImSessionTest):
    def make_session(self):
        return imsession.X11Session()

    def test_fcitx5_anthy_composes_and_commits_on_return_in_every_toolkit(self):
        self.session.start_fcitx5(["keyboard-us", "anthy"], active="anthy")
        for name in APPS + ("gtk:text",):
            with self.subTest(app=name):
                app = self.session.start_app(name)
                self.session.type("nihongo", delay_ms=12)
                self.session.key("Return")
                app.field.wait_text("にほんご")
                self.assertEqual(app.field.caret(), len("にほんご"))
        # The composition was open until Return: GTK reports it as the field's preedit.
        self.session.type("ka", delay_ms=12)
        imsession.wait_for("the composition", lambda: app.field.description() == "か")
        self.assertEqual(app.field.text(), "にほんご")

    def test_ibus_types_text_and_dead_keys_in_every_toolkit(self):
        # A layout with the dead key on a key of its own: xdotool types a keysym the layout lacks
        # by remapping a spare key for a moment, which an IM module that reads the key a little
        # later may miss.
        self.session.set_layout("de")
        ibus = self.session.start_ibus("xkb:de::deu")
        for name in APPS:
            with self.subTest(app=name):
                app = self.session.start_app(name)
                self.session.type(TYPED, delay_ms=12)
                self.session.key("dead_acute", "e", "Left", "BackSpace", "Return", delay_ms=12)
                app.field.wait_text(TYPED[:-1] + "\né")
                self.assertEqual(app.field.caret(), len(TYPED))
        self.assertEqual(ibus.current(), "xkb:de::deu")


if __name__ == "__main__":
    import unittest
    unittest.main()
