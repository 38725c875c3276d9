"""The engine's layout variants type what their layout types, through a real ibus-daemon on X11."""
import unittest

import imsession


class IbusLayoutTest(imsession.ImSessionTest):
    def make_session(self):
        return imsession.X11Session()

    def start_mousepad(self, engine):
        self.session.start_ibus(engine, imsession.ibus_component_dirs())
        return self.session.start_app("mousepad").field

    def test_german_variant_types_german_characters_and_dead_keys(self):
        editor = self.start_mousepad("wrenfold-de")
        self.assertEqual(self.session.layout(), ("de", ""))
        # By position: y z - [ ; ' on a US keyboard, then the dead circumflex with e, AltGr+q, Shift+1.
        for chord in (("y",), ("z",), ("minus",), ("bracketleft",), ("semicolon",), ("apostrophe",),
                      ("grave",), ("e",), ("altgr", "q"), ("shift", "1")):
            self.session.chord(*chord)
        editor.wait_text("zyßüöäê@!")

    def test_dvorak_variant_types_dvorak(self):
        editor = self.start_mousepad("wrenfold-us-dvorak")
        self.assertEqual(self.session.layout(), ("us", "dvorak"))
        for key in ("q", "e", "y", "z"):
            self.session.chord(key)
        editor.wait_text("'.f;")


if __name__ == "__main__":
    unittest.main()
