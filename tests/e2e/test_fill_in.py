"""Snippets that ask: a typed abbreviation opens a form, Enter puts the filled-in text where the
abbreviation was, Escape leaves the abbreviation as typed; the picker's choice asks the same way."""
import harness
from harness import snippet, wait_for

SHORTCUT = "ctrl+alt+space"
SNIPPETS = [
    snippet(".reply", "Hello {input:Name=Sam},\n{choice:Size=small|large} it is.{cursor}"
            "{optional:Sign}\n-- {input:Name}{/optional}", label="Reply"),
    snippet(".sig", "Regards, {input:Who}", label="Signature"),
]
FORM_TITLE = "^Fill In Snippet$"


class FillInTest(harness.DesktopTest):
    def focused(self):
        return self.desktop.run(["xdotool", "getwindowfocus"], check=False).stdout.strip().decode()

    def wait_form(self):
        found = wait_for("the fill-in form", lambda: self.desktop.run(
            ["xdotool", "search", "--onlyvisible", "--name", FORM_TITLE], check=False).stdout.split())
        window = found[-1].decode()
        wait_for("the form taking the focus", lambda: self.focused() == window)
        return window

    def form_hidden(self):
        return self.desktop.run(["xdotool", "search", "--onlyvisible", "--name", FORM_TITLE],
                                check=False).stdout.strip() == b""

    def test_a_typed_abbreviation_asks_and_enter_puts_the_text_in_its_place(self):
        self.desktop.start_wrenfold(SNIPPETS)
        _, window, editor = self.desktop.start_mousepad()
        self.desktop.copy_text("kept")
        self.desktop.type("Re: .reply")
        self.wait_form()
        # The abbreviation stays until the form is filled in.
        self.assertEqual(editor.text(), "Re: .reply")
        self.desktop.key("ctrl+a")
        self.desktop.type("Ann")
        self.desktop.key("Tab", "Down", "Tab", "space", "Return")
        editor.wait_text("Re: Hello Ann,\nlarge it is.\n-- Ann")
        self.desktop.wait_expansion_done("Hello Ann,\nlarge it is.\n-- Ann", "kept")
        self.assertEqual(self.focused(), window)
        self.assertTrue(self.form_hidden())
        self.assertEqual(editor.caret(), len("Re: Hello Ann,\nlarge it is."))
        wait_for("the use in the file", lambda: self.desktop.use_counts()[".reply"] == 1, timeout=5)

    def test_escape_leaves_the_abbreviation_and_the_clipboard_as_they_were(self):
        self.desktop.start_wrenfold(SNIPPETS)
        _, window, editor = self.desktop.start_mousepad()
        self.desktop.copy_text("kept")
        self.desktop.type("x .sig")
        self.wait_form()
        self.desktop.type("Bo")
        self.desktop.key("Escape")
        wait_for("the focus back in mousepad", lambda: self.focused() == window)
        self.desktop.type("!")
        editor.wait_text("x .sig!")
        self.assertEqual(self.desktop.clipboard(), b"kept")
        self.assertEqual(self.desktop.use_counts()[".sig"], 0)

    def test_a_snippet_chosen_in_the_picker_asks_too(self):
        self.desktop.start_wrenfold(SNIPPETS)
        _, window, editor = self.desktop.start_mousepad()
        self.desktop.copy_text("kept")
        self.desktop.type("Hi ")
        editor.wait_text("Hi ")
        self.desktop.key(SHORTCUT)
        wait_for("the picker window", lambda: self.desktop.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Insert Snippet$"], check=False).stdout.split())
        self.desktop.type("signature")
        self.desktop.key("Return")
        self.wait_form()
        self.desktop.type("Kim")
        self.desktop.key("Return")
        editor.wait_text("Hi Regards, Kim")
        self.desktop.wait_expansion_done("Regards, Kim", "kept")
        self.assertEqual(self.focused(), window)
