"""The engine through the IBus IM modules of GTK and Qt on another compositor (headless sway)."""
import os
import unittest

import harness
import imsession
from harness import snippet, wait_for

COMPONENT_DIR = os.environ.get("WF_E2E_IBUS_COMPONENT_DIR", "")


class IbusSwayTest(imsession.ImSessionTest):
    def make_session(self):
        return imsession.SwaySession(layout="us")

    def test_gtk_and_qt_apps_expand_through_the_ibus_modules(self):
        self.session.start_ibus("wrenfold-us", component_dirs=[COMPONENT_DIR])
        self.session.write_snippets([snippet(".ty", "Thank you!"), snippet(".cur", "one{cursor}two")])
        # sway's runtime folder is its user's; the program keeps one of its own, and no window.
        wrenfold = self.session.start("wrenfold", [harness.WRENFOLD, "--backend=input-method"], group=True,
                                      env={"QT_QPA_PLATFORM": "offscreen",
                                           "XDG_RUNTIME_DIR": self.session._folder("wrenfold-runtime", mode=0o700)})
        wait_for("the engine attached to wrenfold", lambda: wrenfold.poll() is not None or
                 "input method attached: ibus" in self.session.log("wrenfold"), timeout=20)
        self.assertIsNone(wrenfold.poll(), self.session.log("wrenfold"))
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
