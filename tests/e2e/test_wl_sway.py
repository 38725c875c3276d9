"""Typing into native Wayland applications on headless sway through the session's one virtual
keyboard, read back over AT-SPI."""
import imsession

TYPED = "Grüße, Straße: @€ Ä|"


class SwayReadBack:
    """Types TYPED and a dead-key line into each toolkit's editor at 12 ms a key and reads it back."""

    def type_and_read_back(self):
        for name in ("mousepad", "featherpad", "qt6:text"):
            with self.subTest(app=name):
                app = self.session.start_app(name)
                self.session.type(TYPED, delay_ms=12)
                self.session.key("dead_circumflex", "e", "dead_acute", "a", "Left", "BackSpace", "Return",
                                 delay_ms=12)
                app.field.wait_text(TYPED + "\ná")
                self.assertEqual(app.field.caret(), len(TYPED) + 1)


class SwayTypingTest(SwayReadBack, imsession.ImSessionTest):
    def make_session(self):
        return imsession.SwaySession(layout="de")

    def test_german_layout_with_dead_keys_reads_back_exactly(self):
        self.type_and_read_back()

    def test_ibus_through_the_toolkits_modules_types_the_same(self):
        ibus = self.session.start_ibus("xkb:de::deu")
        self.type_and_read_back()
        self.assertEqual(ibus.current(), "xkb:de::deu")

    def test_a_character_the_layout_cannot_type_is_refused_until_a_layout_has_it(self):
        app = self.session.start_app("gtk:line")
        with self.assertRaisesRegex(AssertionError, "no key of the layout types U\\+00E9"):
            self.session.type("café")
        self.session.type("ok ")
        # The same keyboard takes the French keymap; the app must read its keys with it too.
        self.session.set_layout("fr")
        self.session.type("café")
        app.field.wait_text("ok café")

if __name__ == "__main__":
    import unittest
    unittest.main()
