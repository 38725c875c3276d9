"""The engine through the IBus IM modules of GTK and Qt on another compositor (headless sway)."""
import unittest

import imsession
from harness import snippet


class IbusSwayTest(imsession.ImSessionTest):
    def make_session(self):
        return imsession.SwaySession(layout="us")

    def test_gtk_and_qt_apps_expand_through_the_ibus_modules(self):
        self.session.start_ibus("wrenfold-us", component_dirs=imsession.ibus_component_dirs())
        # sway's runtime folder is its user's; the program keeps one of its own, and no window.
        imsession.start_wrenfold(self.session, "ibus", [snippet(".ty", "Thank you!"), snippet(".cur", "one{cursor}two")],
                                 env={"QT_QPA_PLATFORM": "offscreen",
                                      "XDG_RUNTIME_DIR": self.session._folder("wrenfold-runtime", mode=0o700)})
        for name in ("gtk:text", "qt6:text"):
            with self.subTest(app=name):
                app = self.session.start_app(name)
                self.session.type("hi .ty .cur", delay_ms=12)
                app.field.wait_text("hi Thank you! onetwo")
                self.session.type("X")
                app.field.wait_text("hi Thank you! oneXtwo")
                self.session.stop(app.process)


if __name__ == "__main__":
    unittest.main()
