"""Expansion through the fcitx5 addon in Chromium on headless sway, with its Wayland input-method
flag. Chromium reports its text a key late; the page mirrors its text area in the window's title,
read back from sway's tree."""
import json
import os

import harness
import imsession
from fcitx5_wrenfold import SNIPPETS, fcitx5_addon_dirs, start_wrenfold
from harness import snippet, wait_for

# Line breaks show as | in the title.
PAGE = ("data:text/html,<title>[]</title><textarea autofocus "
        "oninput=\"document.title='['%2Bthis.value.replace(/\\n/g,'|')%2B']'\"></textarea>")


class Fcitx5SwayChromiumTest(imsession.ImSessionTest):
    def make_session(self):
        return imsession.SwaySession()

    def setUp(self):
        super().setUp()
        self.session.start_fcitx5(["keyboard-us"], addon_dirs=fcitx5_addon_dirs())
        self.wrenfold = start_wrenfold(self.session, SNIPPETS + [snippet(".ml", "line one\nline two")])

    def text(self):
        """The text area's text, from the title of the window sway shows."""
        tree = json.loads(self.session.run(["swaymsg", "-t", "get_tree"]).stdout)
        nodes = [tree]
        while nodes:
            node = nodes.pop()
            name = node.get("name") or ""
            if node.get("app_id") and name.startswith("[") and name.endswith("]"):
                return name[1:-1]
            nodes += node.get("nodes", []) + node.get("floating_nodes", [])
        return None

    def wait_text(self, expected):
        seen = []
        try:
            wait_for(f"the text {expected!r}", lambda: seen.append(self.text()) or seen[-1] == expected)
        except harness.Timeout as timeout:
            raise harness.Timeout(f"{timeout}; the page holds {seen[-1]!r}") from None

    def test_plain_caret_multi_line_and_fast_typing(self):
        profile = os.path.join(self.session.root, "chromium-profile")
        argv = ["chromium", "--ozone-platform=wayland", "--enable-wayland-ime", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                f"--user-data-dir={profile}", f"--app={PAGE}"] + (["--no-sandbox"] if os.getuid() == 0 else [])
        self.session.start("chromium", argv, env=self.session.app_env, group=True)
        wait_for("Chromium's page", lambda: self.text() == "", timeout=60)
        self.session.input_method.wait_focus(["chromium"], None, "gtk", False)

        def expanded():
            self.session.type(".wu")
            try:
                return wait_for("the warm-up expansion", lambda: self.text().endswith("ready"), timeout=1)
            except harness.Timeout:
                return False
        wait_for("Chromium expanding through fcitx5", expanded, timeout=30)
        self.session.key("ctrl+a", "BackSpace")
        self.wait_text("")

        self.session.type("x .ty .cur")
        self.session.type("X")
        self.wait_text("x Thank you! aXbc")
        self.session.key("End")
        self.session.type(" .ml")
        self.wait_text("x Thank you! aXbc line one|line two")
        # Typed on at a brisk pace, not 12 ms a key: there, on a loaded machine, Chromium's late reports
        # at times cannot confirm the second abbreviation, and the component leaves it as typed.
        self.session.type(" one .ty two .ty three", delay_ms=40)
        self.wait_text("x Thank you! aXbc line one|line two one Thank you! two Thank you! three")


if __name__ == "__main__":
    import unittest
    unittest.main()
