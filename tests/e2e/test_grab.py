"""Typing into another client's keyboard grab (a screen locker, a password prompt) is not the
user's text in the focused window: nothing expands there, and it leaves nothing behind."""
import os
import subprocess
import sys

import harness
from harness import snippet


class GrabTest(harness.DesktopTest):
    def test_nothing_expands_into_a_keyboard_grab(self):
        self.desktop.start_wrenfold([snippet(".ty", "expanded")])
        mousepad, window, editor = self.desktop.start_mousepad()
        self.desktop.copy_text("before")

        logger = os.path.join(harness.HERE, "..", "platform", "key_logger.py")
        grabber = self.desktop.start("grabber", [sys.executable, logger, "--grab"], stdout=subprocess.PIPE)
        self.assertEqual(grabber.stdout.readline().strip(), b"ready", self.desktop.log("grabber"))
        received = []

        def keys_seen(count):
            while len(received) < count:
                kind, keysym, _ = grabber.stdout.readline().decode().split()
                if kind == "press":
                    received.append(keysym)
            return received

        self.desktop.type(".ty")
        self.assertEqual(keys_seen(3), ["period", "t", "y"])
        self.desktop.assert_clipboard_stays("before")
        # Half an abbreviation typed into the grab does not join what is typed after it.
        self.desktop.type(".t")
        self.assertEqual(keys_seen(5)[3:], ["period", "t"])
        self.desktop.stop(grabber)

        self.desktop.focus(window)
        self.desktop.type("y")
        editor.wait_text("y")
        self.desktop.assert_clipboard_stays("before")
        self.desktop.type(" .ty")
        editor.wait_text("y expanded")


if __name__ == "__main__":
    import unittest
    unittest.main()
