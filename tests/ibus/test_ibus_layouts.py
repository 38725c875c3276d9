"""The engine's layout variants type what their layout types, through a real ibus-daemon on X11."""
import unittest

import ibus_harness


class IbusLayoutTest(ibus_harness.IbusDesktopTest):
    def test_german_variant_types_german_characters_and_dead_keys(self):
        self.select_engine("wrenfold-de")
        self.assertEqual(self.layout(), ("de", ""))
        _, editor = self.start_ibus_mousepad()
        # By position: y z - [ ; ' on a US keyboard, then the dead circumflex with e, AltGr+q, Shift+1.
        for chord in (("y",), ("z",), ("minus",), ("bracketleft",), ("semicolon",), ("apostrophe",),
                      ("grave",), ("e",), ("altgr", "q"), ("shift", "1")):
            self.keyboard.chord(*chord)
        editor.wait_text("zyßüöäê@!")

    def test_dvorak_variant_types_dvorak(self):
        self.select_engine("wrenfold-us-dvorak")
        self.assertEqual(self.layout(), ("us", "dvorak"))
        _, editor = self.start_ibus_mousepad()
        for key in ("q", "e", "y", "z"):
            self.keyboard.chord(key)
        editor.wait_text("'.f;")


if __name__ == "__main__":
    unittest.main()
