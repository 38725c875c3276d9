"""A long snippets list is read after the tray icon is up, on a thread of its own: what is typed
before it is in expands once it is, and a long file that cannot be read is still kept aside and
told about. The program is stopped while that thread reads, so the typing surely comes first."""
import json
import os
import signal
import time
import unittest

import harness
from harness import snippet, wait_for

LOADER_THREAD = "snippet-loader"
LIST_LENGTH = 100000
# Polled far more often than the harness's waits: the read of the list takes a fraction of a second.
LOADER_POLL_SECONDS = 0.001
THANK_YOU = " Thank you for reaching out! \n\nBest regards,\nYour Name"


def long_list_bytes(last):
    """A hundred thousand snippets of a realistic size, then `last`, as the program writes them."""
    filler = [snippet(f".r{i}", f"Reply {i}: thanks, see the café schedule for the résumé meeting. " * 3,
                      label=f"Reply {i}") for i in range(LIST_LENGTH)]
    return json.dumps(filler + [last], indent=2, sort_keys=True, ensure_ascii=False).encode()


class LongListTest(harness.DesktopTest):
    def write_file(self, data):
        os.makedirs(os.path.dirname(self.desktop.snippets_path), exist_ok=True)
        with open(self.desktop.snippets_path, "wb") as f:
            f.write(data)

    def loading(self, pid):
        """The loader thread is there: the list is still being read."""
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/comm") as comm:
                    if comm.read().strip() == LOADER_THREAD:
                        return True
            except OSError:
                pass
        return False

    def start_stopped_while_loading(self):
        """Starts wrenfold and stops it while it reads the list (its keyboard tap is on by then)."""
        process = self.desktop.start("wrenfold", [harness.WRENFOLD])
        self.desktop.wrenfold = process
        deadline = time.monotonic() + 15
        while not self.loading(process.pid):
            self.assertIsNone(process.poll(), "wrenfold ended: " + self.desktop.log("wrenfold"))
            self.assertLess(time.monotonic(), deadline, "no loader thread in wrenfold")
            time.sleep(LOADER_POLL_SECONDS)
        os.kill(process.pid, signal.SIGSTOP)
        self.addCleanup(os.kill, process.pid, signal.SIGCONT)
        self.assertTrue(self.loading(process.pid), "the list was in before wrenfold could be stopped")
        return process

    def type_while_stopped(self, editor, text):
        self.desktop.type(text)
        editor.wait_text(text)
        os.kill(self.desktop.wrenfold.pid, signal.SIGCONT)

    def test_an_abbreviation_typed_while_the_list_loads_expands_once_it_is_in(self):
        self.write_file(long_list_bytes(snippet(".sig", "Kind regards, Ana")))
        _, _, editor = self.desktop.start_mousepad()
        self.start_stopped_while_loading()
        self.type_while_stopped(editor, " .sig")
        editor.wait_text(" Kind regards, Ana")

        wait_for("the use in the file", lambda: self.desktop.use_counts()[".sig"] == 1)
        self.assertEqual(len(self.desktop.read_snippets()), LIST_LENGTH + 1)

    def test_a_long_undecodable_file_is_kept_aside_and_told_about(self):
        # Cut short before its end, so the decoder fails only at the end of a long read.
        broken = long_list_bytes(snippet(".sig", "Kind regards, Ana"))[:-40]
        self.write_file(broken)
        self.desktop.start_notification_service()
        _, _, editor = self.desktop.start_mousepad()
        process = self.start_stopped_while_loading()
        # The samples take the place of the list, and a use of one is the first save.
        self.type_while_stopped(editor, " .ty")
        editor.wait_text(THANK_YOU)

        told = f"The snippets file {self.desktop.snippets_path} could not be used ("
        wait_for("the load error in the log", lambda: told in self.desktop.log("wrenfold"))
        folder = os.path.dirname(self.desktop.snippets_path)
        # Beside it, for a moment, the temporary file of the save that replaces it.
        kept = wait_for("the file kept aside", lambda: [name for name in os.listdir(folder)
                                                        if name.startswith("snippets.json.") and ".saving-" not in name])
        self.assertEqual(len(kept), 1, kept)
        with open(os.path.join(folder, kept[0]), "rb") as f:
            self.assertEqual(f.read(), broken)
        wait_for("the samples with the use in the file", lambda: os.path.exists(self.desktop.snippets_path)
                 and self.desktop.use_counts().get(".ty") == 1)
        self.desktop.wait_notification("could not be read. Wrenfold kept it as")


if __name__ == "__main__":
    unittest.main()
