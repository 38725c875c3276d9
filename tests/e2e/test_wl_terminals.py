"""Expansion through the fcitx5 addon in Wayland terminals on headless sway (foot, xfce4-terminal,
Konsole through Qt 5's fcitx module). Terminals report no
text around the caret, whatever the input method is told: the addon erases with the bytes of
BackSpace keys. Each terminal runs a readline loop (bash's read -e, so Left moves the caret) that
appends every line it is handed to a file."""
import os

import harness
import imsession
from fcitx5_wrenfold import SNIPPETS, fcitx5_addon_dirs, start_wrenfold, wait_expanding
from harness import snippet, wait_for
from test_wl_fill_in import FORM_TITLE

TERMINAL_SNIPPETS = SNIPPETS + [snippet(".ml", "line one\nline two"),
                                 snippet(".sig", "Regards, {input:Who}{cursor}!", label="Signature")]
# A readline loop that appends each line it is handed to the file.
READ_LOOP = ("exec bash --norc --noprofile -c "
             "'while IFS= read -r -e line; do printf \"%s\\n\" \"$line\" >> \"{output}\"; done'")


def terminal_argv(name, command):
    if name == "foot":
        return ["foot", "sh", "-c", command]
    if name == "konsole":
        return ["konsole", "--separate", "-e", "sh", "-c", command]
    return ["xfce4-terminal", "--disable-server", "-x", "sh", "-c", command]


class TerminalLines:
    """A terminal with its readline loop in a session, and the lines it has handed over."""

    def __init__(self, session, name):
        self.session = session
        self.output = os.path.join(session.root, f"{name}-lines.txt")
        command = f": > '{self.output}'; " + READ_LOOP.format(output=self.output)
        # Konsole (Qt 5) reaches the input method through its module.
        session.start(name, terminal_argv(name, command), env={**session.app_env, **session.input_method.app_env},
                      group=True)
        wait_for(f"the readline loop in {name}", lambda: os.path.exists(self.output), timeout=20)

    def lines(self):
        with open(self.output, encoding="utf-8") as f:
            return f.read().splitlines()

    def wait_expanding(self, before_each=None):
        """Until the terminal's input context takes keys, they pass the input method by."""
        def expanded():
            if before_each:
                before_each()
            count = len(self.lines())
            self.session.type(".wu\n")
            try:
                return wait_for("the warm-up line", lambda: self.lines()[count:] == ["ready"], timeout=2)
            except harness.Timeout:
                return False
        wait_for("the terminal expanding", expanded, timeout=20)

    def handed(self, test, typed, expected, delay_ms=30):
        count = len(self.lines())
        self.session.type(typed, delay_ms=delay_ms)
        # The last line typed ends each case: what came before it is all there by then.
        wait_for(f"the lines {expected!r}", lambda: len(self.lines()) >= count + len(expected))
        test.assertEqual(self.lines()[count:], expected)

    def check_every_kind(self, test):
        self.handed(test, "say .ty\n", ["say Thank you!"])
        # Left keys place the caret for the key typed next.
        self.handed(test, ".curX\n", ["aXbc"])
        # The line feed hands the first line over at once, as Return would.
        self.handed(test, "say .ml\n", ["say line one", "line two"])
        self.handed(test, "one .ty two .ty three .curY\n", ["one Thank you! two Thank you! three aYbc"],
                    delay_ms=12)


class Fcitx5SwayTerminalTest(imsession.ImSessionTest):
    def make_session(self):
        return imsession.SwaySession()

    def setUp(self):
        super().setUp()
        self.session.start_fcitx5(["keyboard-us"], addon_dirs=fcitx5_addon_dirs())
        self.wrenfold = start_wrenfold(self.session, TERMINAL_SNIPPETS)

    def test_after_an_editor_plain_caret_multi_line_and_fast_typing(self):
        # The editor's text stays with fcitx5's Wayland input context when a terminal takes the focus.
        app = self.session.start_app("mousepad")
        wait_expanding(self.session, app.field)
        self.session.type("hi .ty")
        app.field.wait_text("hi Thank you!")
        for name in ("foot", "xfce4-terminal", "konsole"):
            with self.subTest(terminal=name):
                terminal = TerminalLines(self.session, name)
                self.session.input_method.wait_focus([name], None, "gtk", False)
                terminal.wait_expanding()
                terminal.check_every_kind(self)

    def test_after_an_editor_a_filled_in_form_replaces_the_abbreviation_typed_in_a_terminal(self):
        # fcitx5 still holds the editor's text for the terminal, through the form's focus trip too.
        app = self.session.start_app("mousepad")
        wait_expanding(self.session, app.field)
        self.session.type("hi .ty")
        app.field.wait_text("hi Thank you!")
        terminal = TerminalLines(self.session, "xfce4-terminal")
        self.session.input_method.wait_focus(["xfce4-terminal"], None, "gtk", False)
        terminal.wait_expanding()
        count = len(terminal.lines())
        self.session.type("x .sig")
        wait_for("the form with the focus", lambda: self.session.focused_window_name() == FORM_TITLE)
        self.session.type("Kim")
        self.session.key("Return")
        wait_for("the focus back in the terminal",
                 lambda: self.session.focused_window_name() not in (FORM_TITLE, None))
        # fcitx5 puts the text in once the terminal's input context has the focus again; a key
        # typed before that would reach the terminal ahead of it.
        self.session.input_method.wait_focus(["xfce4-terminal"], None, "gtk", False)
        # The caret stands at the snippet's cursor, before its "!".
        self.session.type("Z\n")
        wait_for("the filled-in line", lambda: len(terminal.lines()) > count)
        self.assertEqual(terminal.lines()[count:], ["x Regards, KimZ!"])

if __name__ == "__main__":
    import unittest
    unittest.main()
