"""The snippets file under trouble: a change still waiting for its delayed save is written when
the program is hung up on or loses its display, and a save that a full or read-only disk refuses
is told, kept, and lands once the disk takes it again."""
import errno
import os
import signal
import subprocess
import time
import unittest

import harness
from harness import snippet, wait_for


def end_by_hangup(desktop):
    desktop.wrenfold.send_signal(signal.SIGHUP)


def the_server(desktop):
    return next(process for process in desktop.processes if process.wf_name == "xvfb")


def end_by_losing_the_display(desktop):
    the_server(desktop).kill()


class EndingTest(harness.DesktopTest):
    def expand_then(self, end):
        self.desktop.start_wrenfold([snippet(".sig", "Kind regards")])
        _, _, editor = self.desktop.start_mousepad(empty=False)
        self.desktop.type(" .sig")
        editor.wait_text("# Kind regards")
        # The use count is saved 0.4 s after the expansion; the end comes before that.
        end(self.desktop)
        self.desktop.wrenfold.wait(timeout=10)
        self.assertEqual(self.desktop.read_snippets()[0]["useCount"], 1)

    def test_a_hangup_writes_the_pending_save(self):
        self.expand_then(end_by_hangup)

    def test_losing_the_display_writes_the_pending_save(self):
        self.expand_then(end_by_losing_the_display)

    def test_the_server_shutting_down_writes_the_pending_save(self):
        # As at the end of a session: the server tells its clients as it goes, and which of the
        # program's connections sees it first varies from run to run. A few servers, one after another.
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                if attempt > 0:
                    self.desktop.close()
                    self.desktop = harness.Desktop()
                self.desktop.start_wrenfold([snippet(".sig", "Kind regards")])
                self.desktop.start_app("mousepad", ["mousepad", "--disable-server"])
                self.desktop.type(" .sig")
                # The use count changes as the expansion takes the clipboard and is saved 0.4 s later.
                wait_for("the expansion on the clipboard", lambda: self.desktop.clipboard() == b"Kind regards")
                time.sleep(0.1)
                the_server(self.desktop).terminate()
                self.assertEqual(self.desktop.wrenfold.wait(timeout=10), 1, "the program did not end by itself")
                self.assertEqual(self.desktop.read_snippets()[0]["useCount"], 1)


def fill(folder):
    """Takes every free byte of the file system, in one file; returns its path."""
    path = os.path.join(folder, "filler")
    with open(path, "wb", buffering=0) as f:
        for size in (1 << 16, 1 << 12, 1):
            try:
                while True:
                    f.write(b"\0" * size)
            except OSError as error:
                if error.errno != errno.ENOSPC:
                    raise
    return path


def remount(folder, option):
    """Makes the file system read-only (ro) or writable again (rw); leaves no file behind."""
    subprocess.run(["mount", "-o", f"remount,{option}", folder], check=True, capture_output=True)
    return []


class DiskTroubleTest(harness.DesktopTest):
    def mount_store_folder(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a file system of the test's own needs root")
        folder = os.path.dirname(self.desktop.snippets_path)
        os.makedirs(folder)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k,mode=0700", "tmpfs", folder],
                                 capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("no tmpfs can be mounted here: " + mounted.stderr.decode(errors="replace"))
        self.addCleanup(subprocess.run, ["umount", "-l", folder], capture_output=True)
        return folder

    def refused_then_landing(self, make_trouble, mend, reason):
        folder = self.mount_store_folder()
        self.desktop.start_wrenfold([snippet(".sig", "Kind regards")])
        _, _, editor = self.desktop.start_mousepad(empty=False)
        trouble = make_trouble(folder)
        self.desktop.type(" .sig")
        editor.wait_text("# Kind regards")

        told = f"could not save your snippets to {self.desktop.snippets_path}: {reason}"
        wait_for("the failed save in the log", lambda: told in self.desktop.log("wrenfold"))
        self.assertEqual(self.desktop.read_snippets()[0]["useCount"], 0)
        # The daily copies live in a folder of their own beside the file.
        self.assertEqual(sorted(n for n in os.listdir(folder) if n != "backups"), sorted(["snippets.json"] + trouble))
        self.assertEqual(os.listdir(os.path.join(folder, "backups")) if os.path.isdir(os.path.join(folder, "backups"))
                         else [], [], "a temporary file of a failed copy was left behind")

        mend(folder)
        # Retried after 1 s, then 2 s: no new change is needed.
        wait_for("the kept change in the file", lambda: self.desktop.read_snippets()[0]["useCount"] == 1)
        wait_for("the saved state in the log", lambda: "The snippets are saved again" in self.desktop.log("wrenfold"))
        self.assertEqual(self.desktop.wrenfold.poll(), None)

    def test_a_full_disk(self):
        self.refused_then_landing(lambda folder: [os.path.basename(fill(folder))],
                                  lambda folder: os.remove(os.path.join(folder, "filler")),
                                  "No space left on device")

    def test_a_read_only_folder(self):
        self.refused_then_landing(lambda folder: remount(folder, "ro"), lambda folder: remount(folder, "rw"),
                                  "Read-only file system")


if __name__ == "__main__":
    unittest.main()
