"""The clipboard around an expansion: what was copied before comes back whole, and a copy made
while the expansion waits to give it back is kept."""
import time

import harness
from harness import snippet, wait_for

SNIPPETS = [snippet(".sig", "Kind regards")]


class ClipboardTest(harness.DesktopTest):
    def open_mousepad(self):
        self.desktop.start_wrenfold(SNIPPETS)
        _, _, self.editor = self.desktop.start_mousepad()

    def test_every_format_comes_back_byte_for_byte(self):
        self.open_mousepad()
        formats = {
            "text/plain": "plain text \u2713 with a tab\tand\nlines".encode(),
            "text/html": b"<p>Some <b>bold</b> text</p>\r\n",
            "image/png": harness.png_image(),
        }
        self.desktop.copy_formats(formats)
        self.desktop.type(".sig")
        self.editor.wait_text("Kind regards")
        self.desktop.wait_expansion_done("Kind regards", formats["text/plain"].decode())
        for mime, data in formats.items():
            self.assertEqual(self.desktop.clipboard(mime), data, f"{mime} did not come back as it was")
        self.assertTrue({"text/plain", "text/html", "image/png"} <= set(self.desktop.clipboard_targets()))
        # The snippet's own markers leave with it.
        self.assertNotIn("org.nspasteboard.TransientType", self.desktop.clipboard_targets())

    def test_a_copy_made_before_the_restore_is_kept(self):
        self.open_mousepad()
        self.desktop.copy_text("copied before")
        later = self.desktop.prepare_copy({"text/plain": b"copied meanwhile"})
        self.desktop.type(".sig")
        self.editor.wait_text("Kind regards")
        # The restore is due half a second after the caret moves; copy well inside that window.
        wait_for("the snippet text on the clipboard", lambda: self.desktop.clipboard() == b"Kind regards")
        later.copy()
        copied_at = time.monotonic()
        while time.monotonic() < copied_at + 1.0:
            self.assertEqual(self.desktop.clipboard(), b"copied meanwhile")
            time.sleep(harness.POLL_SECONDS)


if __name__ == "__main__":
    import unittest
    unittest.main()
