"""fcitx5 as the input method of a headless sway session (input-method-v2), with no Wrenfold:
the key path the addon lives on, read back over AT-SPI."""
import imsession
from test_wl_sway import SwayReadBack


class Fcitx5SwayTest(SwayReadBack, imsession.ImSessionTest):
    def make_session(self):
        return imsession.SwaySession(layout="de")

    def test_keyboard_de_types_the_layout_and_its_dead_keys_in_every_toolkit(self):
        fcitx5 = self.session.start_fcitx5(["keyboard-de"], layout="de")
        self.type_and_read_back()
        self.assertEqual(fcitx5.current(), "keyboard-de")

    def test_anthy_composition_is_shown_as_preedit_and_committed_on_return(self):
        self.session.start_fcitx5(["keyboard-de", "anthy"], active="anthy", layout="de")
        app = self.session.start_app("gtk:text")
        self.session.type("nihongo", delay_ms=12)
        imsession.wait_for("the composition", lambda: app.field.description() == "にほんご")
        self.assertEqual(app.field.text(), "")
        self.session.key("Return")
        app.field.wait_text("にほんご")
        imsession.wait_for("the composition closed", lambda: app.field.description() == "")
        self.assertEqual(app.field.caret(), len("にほんご"))

    def test_hidden_fields_take_typing_and_report_their_true_text(self):
        self.session.start_fcitx5(["keyboard-de"], layout="de")
        for name in ("gtk:password", "gtk:pin", "gtk:hidden", "qt6:password", "qt6:pin"):
            with self.subTest(app=name):
                app = self.session.start_app(name)
                self.session.type("Pä55 wört", delay_ms=12)
                self.session.key("BackSpace", delay_ms=12)
                app.wait_true_text("Pä55 wör")
                # Over AT-SPI a hidden field shows at most as many ● as it holds characters, once
                # the accessibility report has caught up with the field.
                shown = ("", "●" * len("Pä55 wör"))
                imsession.wait_for(f"the field shown over AT-SPI as one of {shown!r}",
                                   lambda: app.field.text() in shown)


if __name__ == "__main__":
    import unittest
    unittest.main()
