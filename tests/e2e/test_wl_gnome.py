"""Typing on a headless gnome-shell through Mutter's RemoteDesktop keys, with IBus as the shell's
input method and no Wrenfold: GNOME's own path (text-input-v3, the shell, IBus), read back over
AT-SPI."""
import imsession
from test_wl_sway import TYPED


class GnomeTyping:
    def type_and_read_back(self, apps):
        for name in apps:
            with self.subTest(app=name):
                app = self.session.start_app(name)
                # At the harness's own pace: this checks the path reads back exactly, not how fast
                # it may be driven (the input-method tests on this session type at 12 ms a key).
                self.session.type(TYPED)
                self.session.key("dead_circumflex", "e", "dead_acute", "a", "Left", "BackSpace", "Return")
                app.field.wait_text(TYPED + "\ná")
                self.assertEqual(app.field.caret(), len(TYPED) + 1)


class GnomeXkbSourceTest(GnomeTyping, imsession.ImSessionTest):
    def make_session(self):
        return imsession.GnomeSession(sources=[("xkb", "de")], layout="de")

    def test_german_layout_with_dead_keys_reads_back_exactly(self):
        self.type_and_read_back(("mousepad", "qt6:text"))
        # For a plain layout source the shell gives IBus its pass-through engine.
        self.assertEqual(self.session.input_method.current(), "xkb:us::eng")


class GnomeIBusSourceTest(GnomeTyping, imsession.ImSessionTest):
    def make_session(self):
        return imsession.GnomeSession(sources=[("ibus", "xkb:de::deu"), ("xkb", "us")], layout="de")

    def test_the_shell_selects_the_first_sources_engine_and_its_layout(self):
        self.type_and_read_back(("mousepad",))
        self.assertEqual(self.session.input_method.current(), "xkb:de::deu")


if __name__ == "__main__":
    import unittest
    unittest.main()
