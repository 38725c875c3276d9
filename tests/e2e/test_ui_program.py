"""The program's own windows on a real desktop: the tray icon, one program per session, the
editor brought forward, and Quit keeping a change made a moment before."""
import os
import signal

import harness
from harness import wait_for

EDITOR_TITLE = "Wrenfold Snippets"
# The fill of the active bolt in the tray.
BOLT_RGB = (0xF6, 0xB8, 0x17)


class UiProgramTest(harness.DesktopTest):
    # --- looking at windows from outside -------------------------------------------------------

    def editors(self):
        return self.desktop.xdotool("search", "--onlyvisible", "--name", f"^{EDITOR_TITLE}$")

    def pixels(self, window):
        data = self.desktop.run(["import", "-window", window, "-depth", "8", "rgb:-"]).stdout
        return [tuple(data[i:i + 3]) for i in range(0, len(data) - 2, 3)]

    def active_window(self):
        return (self.desktop.xdotool("getactivewindow") or [None])[0]

    def start_again(self):
        """A second start: it must hand over to the running program and end at once."""
        result = self.desktop.run([harness.WRENFOLD], check=False, timeout=10)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))

    # --- the tests ------------------------------------------------------------------------

    def test_the_tray_shows_the_icon_and_its_menu_opens_the_editor(self):
        self.desktop.start_wrenfold()
        icon = wait_for("wrenfold's icon in the tray", self.desktop.tray_icon)
        bolt = lambda: len([p for p in self.pixels(icon) if all(abs(a - b) < 24 for a, b in zip(p, BOLT_RGB))])
        wait_for("the bolt drawn in the tray", lambda: bolt() > 20)
        self.assertEqual(self.editors(), [], "with a tray the editor waits to be asked for")

        # A plain click drops the menu; its first entry opens the editor.
        self.desktop.choose_in_tray_menu(self.desktop.wrenfold, "Down", "Return")
        editor = wait_for("the editor window", lambda: (self.editors() or [None])[0])
        geometry = self.desktop.run(["xdotool", "getwindowgeometry", editor]).stdout.decode()
        self.assertIn("Geometry: 880x580", geometry)

    def test_a_click_right_after_the_menu_closed_opens_it_again(self):
        # The second click comes well within the double-click time of the first.
        self.desktop.start_wrenfold()
        icon = self.desktop.open_tray_menu(self.desktop.wrenfold)
        self.desktop.key("Escape")
        wait_for("the tray menu closed", lambda: not self.desktop.tray_menu(self.desktop.wrenfold, icon))
        self.desktop.open_tray_menu(self.desktop.wrenfold)

    def test_a_second_start_brings_the_editor_forward(self):
        self.desktop.start_wrenfold()
        wait_for("wrenfold's icon in the tray", self.desktop.tray_icon)
        self.start_again()
        editor = wait_for("the editor window", lambda: (self.editors() or [None])[0])
        wait_for("the editor in front", lambda: self.active_window() == editor)

        _, other = self.desktop.start_app("xterm", ["xterm"])
        wait_for("xterm in front", lambda: self.active_window() == other)
        self.start_again()
        wait_for("the editor in front again", lambda: self.active_window() == editor)
        self.assertEqual(self.editors(), [editor], "a second editor window was made")
        self.assertIsNone(self.desktop.wrenfold.poll(), "the running wrenfold ended")

    def test_a_start_after_a_crash_runs(self):
        first = self.desktop.start_wrenfold()
        wait_for("wrenfold's icon in the tray", self.desktop.tray_icon)
        os.kill(first.pid, signal.SIGKILL)
        first.wait(timeout=5)
        wait_for("the icon gone from the tray", lambda: self.desktop.tray_icon() is None)

        self.desktop.start_wrenfold()
        wait_for("the new wrenfold's icon in the tray", self.desktop.tray_icon)
        self.start_again()
        self.assertIsNone(self.desktop.wrenfold.poll())

    def test_without_a_tray_the_editor_opens_and_quit_keeps_the_last_change(self):
        for process in self.desktop.processes:
            if process.wf_name == "trayer":
                self.desktop.stop(process)
        wait_for("the tray gone", lambda: not self.desktop._tray_window())
        wrenfold = self.desktop.start_wrenfold()
        editor = wait_for("the editor opened at launch", lambda: (self.editors() or [None])[0])
        self.desktop.focus(editor)

        # A new snippet whose abbreviation is typed as the sample's: in the editor that is the
        # user's text, never an expansion. Then its label, and Quit well within the save delay.
        self.desktop.key("ctrl+n")
        wait_for("the new snippet saved", lambda: self.desktop.read_snippets()[-1]["abbreviation"] == ".new1")
        self.desktop.key("ctrl+a")
        self.desktop.run(["xdotool", "type", "--delay", "10", ".date"])
        wait_for("the abbreviation saved", lambda: self.desktop.read_snippets()[-1]["abbreviation"] == ".date")
        self.desktop.key("Tab")
        self.desktop.run(["xdotool", "type", "--delay", "10", "zq"])
        self.assertNotEqual(self.desktop.read_snippets()[-1]["label"], "zq", "saved before Quit")
        self.desktop.run(["xdotool", "key", "ctrl+q"])
        self.assertEqual(wrenfold.wait(timeout=10), 0)
        snippets = self.desktop.read_snippets()
        self.assertEqual((snippets[-1]["abbreviation"], snippets[-1]["label"]), (".date", "zq"))
        self.assertEqual([s["useCount"] for s in snippets], [0] * len(snippets), "something expanded")
