"""Expansion in applications that paste with keys of their own: xterm pastes the primary
selection with Shift+Insert, lxterminal the clipboard with Ctrl+Shift+V (each running cat in the
tty's line mode, which applies the erasing; Return hands the line to a file), gvim in Insert mode
the primary selection with Shift+Insert (its Ctrl+V takes the next key literally), Emacs the
clipboard with Shift+Insert (its Ctrl+V scrolls)."""
import os
import time

import harness
from harness import snippet, wait_for

SNIPPETS = [snippet(".tm", "from the terminal")]


class TerminalTest(harness.DesktopTest):
    def expand_in(self, name, argv_for):
        self.desktop.start_wrenfold(SNIPPETS)
        output = os.path.join(self.desktop.root, "typed.txt")
        self.desktop.start_app(name, argv_for(f"stty -echoctl; exec cat > '{output}'"))
        # The shell is ready once cat has made its file.
        wait_for("cat running in the terminal", lambda: os.path.exists(output))

        self.desktop.copy_text("before")
        self.desktop.type("say .tm")
        self.desktop.wait_expansion_done("from the terminal", "before")
        self.desktop.key("Return")

        def line():
            with open(output, encoding="utf-8") as f:
                text = f.read()
            return text if text.endswith("\n") else None
        self.assertEqual(wait_for("the line in the file", line), "say from the terminal\n")

    def test_xterm(self):
        self.expand_in("xterm", lambda command: ["xterm", "-e", "sh", "-c", command])

    def test_gvim(self):
        self.desktop.start_wrenfold(SNIPPETS)
        output = os.path.join(self.desktop.root, "typed.txt")
        self.desktop.start_app("gvim", ["gvim", "-f", "-i", "NONE",
                                        "-c", "startinsert", output])
        self.desktop.copy_text("before")
        self.desktop.type("say .tm")
        self.desktop.wait_expansion_done("from the terminal", "before")
        self.desktop.key("Escape")
        self.desktop.type(":wq\n")

        def saved():
            return os.path.exists(output) and open(output, encoding="utf-8").read()
        self.assertEqual(wait_for("the file gvim wrote", saved), "say from the terminal\n")

    def test_emacs(self):
        self.desktop.start_wrenfold(SNIPPETS)
        output = os.path.join(self.desktop.root, "typed.txt")
        self.desktop.start_app("emacs", ["emacs", "-Q", "--no-splash", output])
        self.desktop.copy_text("before")
        self.desktop.type("say .tm")
        self.desktop.wait_expansion_done("from the terminal", "before")
        self.desktop.key("ctrl+x", "ctrl+s")

        def saved():
            return os.path.exists(output) and open(output, encoding="utf-8").read()
        self.assertEqual(wait_for("the file Emacs wrote", saved), "say from the terminal\n")

    def test_xfce4_terminals_unsafe_paste_question(self):
        """xfce4-terminal asks before it pastes several lines: the snippet waits on the clipboard
        for the answer; Cancel pastes nothing and the user's clipboard comes back."""
        self.desktop.start_wrenfold([snippet(".ml", "line one\nline two")])
        output = os.path.join(self.desktop.root, "typed.txt")
        self.desktop.start_app("xfce4-terminal", ["xfce4-terminal", "--disable-server", "-x", "sh", "-c",
                                                  f"stty -echoctl; exec cat > '{output}'"])
        wait_for("cat running in the terminal", lambda: os.path.exists(output))

        def question_focused():
            name = self.desktop.run(["xdotool", "getwindowfocus", "getwindowname"], check=False).stdout
            return b"Unsafe Paste" in name

        def lines():
            with open(output, encoding="utf-8") as f:
                return f.read()
        for answer, expected in (("Return", "say line one\nline two\n"), ("Escape", "say line one\nline two\nsay \n")):
            with self.subTest(answer=answer):
                self.desktop.copy_text("before")
                self.desktop.type("say .ml")
                wait_for("the terminal's question", question_focused)
                # Long past the usual restore: the question still has the snippet to paste.
                time.sleep(1.0)
                self.desktop.key(answer)
                wait_for("the question answered", lambda: not question_focused())
                if answer == "Escape":
                    wait_for("the user's clipboard back", lambda: self.desktop.clipboard() == b"before")
                self.desktop.key("Return")
                self.assertEqual(wait_for("the line in the file", lambda: lines() == expected and lines()), expected)

    def test_lxterminal(self):
        self.expand_in("lxterminal", lambda command: ["lxterminal", "--no-remote", "-e", "sh", "-c", command])


if __name__ == "__main__":
    import unittest
    unittest.main()
