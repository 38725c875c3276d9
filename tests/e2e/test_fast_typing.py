"""Keys typed right after an abbreviation, while its expansion runs, end up after the snippet, in
order, and none is erased: in a GTK editor (mousepad, read over AT-SPI) and a Qt editor
(featherpad, read by select-all and copy), with the next key 10 to 100 ms after the last one of
the abbreviation, with a clipboard owner that answers late or never, and in a window that another
client grabs a key on."""
import ctypes
import os
import signal
import time

import harness
from harness import snippet, wait_for

SNIPPETS = [snippet(".sig", "Kind regards")]
# Milliseconds between keys: the abbreviation and the keys after it come at this pace.
DELAYS_MS = (10, 30, 60, 100)
TYPED = "hi .sig, ok"
EXPECTED = "hi Kind regards, ok"


class KeyGrab:
    """A grab of one key on a window, held by a connection of its own, as an application takes a
    shortcut of its own."""

    def __init__(self, display, window, keysym):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_int, ctypes.c_int]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        keycode = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(keysym.encode()))
        self.x11.XGrabKey(self.display, keycode, 0, window, 0, 1, 1)
        self.x11.XSync(self.display, 0)

    def close(self):
        self.x11.XCloseDisplay(self.display)


class FastTypingTest(harness.DesktopTest):
    def type_into_mousepad(self, editor):
        self.desktop.copy_text("before")
        for delay in DELAYS_MS:
            with self.subTest(delay_ms=delay):
                self.desktop.type(TYPED, delay_ms=delay)
                self.desktop.wait_clipboard_taken_and_back("before")
                self.assertEqual(editor.text(), EXPECTED)
                self.desktop.key("ctrl+a", "BackSpace")
                editor.wait_text("")

    def test_mousepad(self):
        self.desktop.start_wrenfold(SNIPPETS)
        _, _, editor = self.desktop.start_mousepad()
        self.type_into_mousepad(editor)

    def test_a_window_with_a_key_grab_of_another_client(self):
        # The keys of that window cannot all be held for us: the whole keyboard is, instead.
        self.desktop.start_wrenfold(SNIPPETS)
        _, _, editor = self.desktop.start_mousepad()
        grab = KeyGrab(self.desktop.env["DISPLAY"], int(self.desktop.xdotool("getwindowfocus", "-f")[0]), "F12")
        try:
            self.type_into_mousepad(editor)
        finally:
            grab.close()

    def test_featherpad(self):
        self.desktop.start_wrenfold(SNIPPETS)
        harness.start_featherpad(self.desktop)
        for delay in DELAYS_MS:
            with self.subTest(delay_ms=delay):
                self.desktop.copy_text("before")
                self.desktop.type(TYPED, delay_ms=delay)
                self.desktop.wait_clipboard_taken_and_back("before")
                self.assertEqual(self.desktop.select_all_text(), EXPECTED)
                self.desktop.key("ctrl+a", "BackSpace")


    def test_an_application_that_stalls_at_the_paste_gets_the_keys_typed_meanwhile_after_the_snippet(self):
        # Stopped, mousepad takes the paste key and asks for the text only once it goes on: the
        # keys typed meanwhile must wait for that, however long it takes.
        self.desktop.start_wrenfold(SNIPPETS)
        mousepad, _, editor = self.desktop.start_mousepad()
        self.desktop.copy_text("before")
        os.kill(mousepad.pid, signal.SIGSTOP)
        try:
            self.desktop.type("hi .sig", delay_ms=10)
            wait_for("the snippet on the clipboard", lambda: self.desktop.clipboard() == b"Kind regards")
            self.desktop.type(", ok", delay_ms=10)
            # Well past the bound the paste's fetch is awaited for when the application is well.
            time.sleep(0.3)
        finally:
            os.kill(mousepad.pid, signal.SIGCONT)
        editor.wait_text(EXPECTED)
        self.desktop.wait_clipboard_taken_and_back("before")

    def test_keys_typed_while_a_slow_owner_hands_the_clipboard_over(self):
        # The erasing does not wait for the clipboard: a new line and more words typed meanwhile
        # are held and come after the snippet.
        self.desktop.start_wrenfold(SNIPPETS)
        _, _, editor = self.desktop.start_mousepad()
        owner = self.desktop.copy_formats({"text/plain": b"slow to hand over"}, ["--answer-after-ms", "1000"])
        self.desktop.type(".sig", delay_ms=10)
        self.desktop.key("Return")
        self.desktop.type("ok", delay_ms=10)
        editor.wait_text("Kind regards\nok")
        self.desktop.stop(owner)

    def test_slow_and_silent_clipboard_owners(self):
        self.desktop.start_wrenfold(SNIPPETS)
        _, _, editor = self.desktop.start_mousepad()
        for answering in (["--answer-after-ms", "1000"], ["--silent"]):
            with self.subTest(owner=answering[0]):
                owner = self.desktop.copy_formats({"text/plain": b"slow to hand over"}, answering)
                self.desktop.type(TYPED, delay_ms=10)
                editor.wait_text(EXPECTED)
                # What could not be read is not given back, and the log says so.
                wait_for("the clipboard given back empty", lambda: self.desktop.clipboard() in (None, b""), timeout=5)
                self.assertIn("did not answer", self.desktop.log("wrenfold"))
                self.assertEqual(editor.text(), EXPECTED)
                self.desktop.stop(owner)
                self.desktop.key("ctrl+a", "BackSpace")
                editor.wait_text("")


if __name__ == "__main__":
    import unittest
    unittest.main()
