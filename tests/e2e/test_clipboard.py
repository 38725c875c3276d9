"""The clipboard around an expansion: what was copied before comes back whole, a copy made
while the expansion waits to give it back is kept, and an owner slow to hand its formats over
does not hold the expansion up."""
import os
import re
import time

import harness
from harness import snippet, wait_for

SNIPPETS = [snippet(".sig", "Kind regards")]
SLOW_CLIPBOARD_OWNER = os.path.join(os.path.dirname(harness.CLIPBOARD_OWNER), "wf_e2e_slow_clipboard_owner")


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

    def start_slow_owner(self, name, formats):
        """An owner of the clipboard that hands each format over as slowly as its options say;
        formats: [(options, mime, bytes)]. It logs "sent TYPE" and "lost" as they happen."""
        arguments = []
        for number, (options, mime, data) in enumerate(formats):
            path = os.path.join(self.desktop.root, f"{name}-{number}")
            with open(path, "wb") as f:
                f.write(data)
            arguments += list(options) + [f"{mime}={path}"]
        owner = self.desktop.start(name, [SLOW_CLIPBOARD_OWNER] + arguments)
        wait_for("the slow owner owning the clipboard", lambda: "owned" in self.desktop.log(name).split())
        return owner

    def test_a_slow_owner_does_not_hold_the_expansion_up(self):
        # What the owner hands over at once comes back byte for byte; the expansion takes the
        # clipboard before the slow formats have arrived, and the log names them.
        self.open_mousepad()
        quick = [((), "text/plain", "copied before \u2713".encode()), ((), "text/html", b"<b>copied</b> before")]
        owners = {
            # A busy application answers one request at a time, each of these 300 ms after the last.
            "busy": [(("--late", "300"), "image/png", harness.png_image()), (("--late", "300"), "text/rtf", b"{\\rtf1 x}")],
            # One byte every 20 ms: a minute for this image.
            "trickling": [(("--trickle", "20"), "image/png", harness.png_image() + bytes(3000))],
        }
        for name, slow in owners.items():
            with self.subTest(owner=name):
                logged = len(self.desktop.log("wrenfold"))
                owner = self.start_slow_owner(f"slow-owner-{name}", quick + slow)
                self.desktop.type(".sig")
                self.editor.wait_text("Kind regards")
                self.desktop.wait_expansion_done("Kind regards", quick[0][2].decode())
                for _, mime, data in quick:
                    self.assertEqual(self.desktop.clipboard(mime), data, f"{mime} did not come back as it was")
                told = self.desktop.log(f"slow-owner-{name}").split("\n")
                self.assertIn("lost", told)
                sent_before_the_snippet = told[:told.index("lost")]
                log = self.desktop.log("wrenfold")[logged:]
                targets = self.desktop.clipboard_targets()
                for _, mime, _ in slow:
                    self.assertNotIn(f"sent {mime}", sent_before_the_snippet, "the expansion waited for it")
                    self.assertRegex(log, r"did not hand over .*" + re.escape(mime))
                    self.assertNotIn(mime, targets)
                self.desktop.stop(owner)
                self.desktop.key("ctrl+a", "BackSpace")
                self.editor.wait_text("")


if __name__ == "__main__":
    import unittest
    unittest.main()
