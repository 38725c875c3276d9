"""Keys typed right after an abbreviation, while its expansion runs, end up after the snippet, in
order, and none is erased: in a GTK editor (mousepad, read over AT-SPI) and a Qt editor
(featherpad, read by select-all and copy), with the next key 10 to 100 ms after the last one of
the abbreviation, and with a clipboard owner that answers late or never."""
import harness
from harness import snippet, wait_for

SNIPPETS = [snippet(".sig", "Kind regards")]
# Milliseconds between keys: the abbreviation and the keys after it come at this pace.
DELAYS_MS = (10, 30, 60, 100)
TYPED = "hi .sig, ok"
EXPECTED = "hi Kind regards, ok"


class FastTypingTest(harness.DesktopTest):
    def test_mousepad(self):
        self.desktop.start_wrenfold(SNIPPETS)
        _, _, editor = self.desktop.start_mousepad()
        self.desktop.copy_text("before")
        for delay in DELAYS_MS:
            with self.subTest(delay_ms=delay):
                self.desktop.type(TYPED, delay_ms=delay)
                self.desktop.wait_clipboard_taken_and_back("before")
                self.assertEqual(editor.text(), EXPECTED)
                self.desktop.key("ctrl+a", "BackSpace")
                editor.wait_text("")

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
