"""Expansion in applications that paste with keys of their own: xterm pastes the primary
selection with Shift+Insert, lxterminal the clipboard with Ctrl+Shift+V (each running cat in the
tty's line mode, which applies the erasing; Return hands the line to a file), gvim in Insert mode
the primary selection with Shift+Insert (its Ctrl+V takes the next key literally), Emacs the
clipboard with Shift+Insert (its Ctrl+V scrolls); xfce4-terminal, which fetches the pasted text
twice, running bash's readline, where the caret keys edit the line."""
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

    def start_xfce4_terminal_reading_lines(self, snippets, lines):
        """xfce4-terminal running bash, which reads lines with readline (so the caret keys edit
        them) into a file; gives a function that returns the lines written so far."""
        self.desktop.start_wrenfold(snippets)
        output = os.path.join(self.desktop.root, "typed.txt")
        script = (f"stty -echoctl; : > '{output}.ready'; for i in $(seq {lines}); do "
                  f"IFS= read -r -e line; printf '%s\\n' \"$line\" >> '{output}'; done")
        self.desktop.start_app("xfce4-terminal", ["xfce4-terminal", "--disable-server", "-x", "bash", "--norc",
                                                  "--noprofile", "-c", script])
        wait_for("bash reading in the terminal", lambda: os.path.exists(output + ".ready"))

        def written():
            if not os.path.exists(output):
                return []
            with open(output, encoding="utf-8") as f:
                return f.read().splitlines()
        return written

    def test_xfce4_terminal_places_the_caret_inside_the_snippet(self):
        """xfce4-terminal asks for the pasted text twice: the caret goes into the snippet only after
        the text has arrived, so a key typed next lands there."""
        lines = 5
        written = self.start_xfce4_terminal_reading_lines([snippet(".cur", "<b>{cursor}</b>")], lines)
        for attempt in range(lines):
            with self.subTest(attempt=attempt):
                self.desktop.copy_text("before")
                self.desktop.type(".cur")
                self.desktop.wait_expansion_done("<b></b>", "before")
                self.desktop.type("X")
                self.desktop.key("Return")
                wait_for("the line in the file", lambda: len(written()) > attempt)
                self.assertEqual(written()[attempt], "<b>X</b>")

    def test_xfce4_terminal_gets_keys_typed_during_the_expansion_after_the_snippet(self):
        """The keys held while xfce4-terminal fetches the text twice go out after its second
        answer, so they follow the snippet, at 1 to 3 ms per key."""
        delays_ms = (1, 2, 3)
        written = self.start_xfce4_terminal_reading_lines([snippet(".ty", "Thank you!")], len(delays_ms))
        self.desktop.copy_text("before")
        for attempt, delay in enumerate(delays_ms):
            with self.subTest(delay_ms=delay):
                self.desktop.type("a .ty b", delay_ms=delay)
                self.desktop.wait_clipboard_taken_and_back("before")
                self.desktop.key("Return")
                wait_for("the line in the file", lambda: len(written()) > attempt)
                self.assertEqual(written()[attempt], "a Thank you! b")

    def test_lxterminal(self):
        self.expand_in("lxterminal", lambda command: ["lxterminal", "--no-remote", "-e", "sh", "-c", command])


if __name__ == "__main__":
    import unittest
    unittest.main()
