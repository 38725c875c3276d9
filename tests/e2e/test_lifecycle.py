"""How the program starts without a display and how it ends: a change still waiting for its
delayed save is written on SIGTERM and SIGINT."""
import os
import signal
import subprocess
import unittest

import harness
from harness import snippet


class NoDisplayTest(unittest.TestCase):
    def test_without_a_display_it_says_so_and_exits_1(self):
        cases = [
            ({}, [], b"Wrenfold needs a desktop session: neither DISPLAY nor WAYLAND_DISPLAY is set."),
            ({"XDG_SESSION_TYPE": "x11"}, [], b"The X11 backend needs an X display, and DISPLAY is not set."),
            ({"WAYLAND_DISPLAY": "wayland-9"}, ["--backend=x11"],
             b"The X11 backend needs an X display, and DISPLAY is not set."),
            ({"DISPLAY": ":64999"}, [], b"the X display \":64999\" cannot be opened"),
        ]
        base = {key: value for key, value in os.environ.items()
                if key not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE")}
        for extra, arguments, message in cases:
            with self.subTest(extra=extra, arguments=arguments):
                result = subprocess.run([harness.WRENFOLD, *arguments], env={**base, **extra},
                                        capture_output=True, timeout=20)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)


class EndingTest(harness.DesktopTest):
    def expand_then_end_with(self, number):
        self.desktop.start_wrenfold([snippet(".sig", "Kind regards")])
        _, _, editor = self.desktop.start_mousepad(empty=False)
        self.desktop.type(" .sig")
        editor.wait_text("# Kind regards")
        # The use count is saved 0.4 s after the expansion; the signal comes before that.
        self.desktop.wrenfold.send_signal(number)
        self.assertEqual(self.desktop.wrenfold.wait(timeout=10), 0)
        self.assertEqual(self.desktop.read_snippets()[0]["useCount"], 1)

    def test_sigterm_writes_the_pending_save(self):
        self.expand_then_end_with(signal.SIGTERM)

    def test_sigint_writes_the_pending_save(self):
        self.expand_then_end_with(signal.SIGINT)


if __name__ == "__main__":
    unittest.main()
