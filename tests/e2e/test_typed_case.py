"""The text follows the case its abbreviation is typed in: pasted into mousepad on X11, and
committed through the fcitx5 addon into a native Wayland app on headless sway."""
import unittest

import harness
import imsession
from fcitx5_wrenfold import SNIPPETS, fcitx5_addon_dirs, start_wrenfold, wait_expanding
from harness import snippet, wait_for


def following(abbreviation, content):
    made = snippet(abbreviation, content)
    made["matchCase"] = True
    return made


CASE_SNIPPETS = [following(".ty", "thank you, {clipboard}!"), following("@\u00df", "stra\u00dfe"),
                 snippet(".no", "no")]

# Typed one after another: the keys, what the field shows after them and what was pasted. The last
# two expand nothing.
SPELLINGS = [("a .ty", "a thank you, ann!", "thank you, ann!"), (" .Ty", " Thank you, ann!", "Thank you, ann!"),
             (" .TY", " THANK YOU, ann!", "THANK YOU, ann!"), (" @SS", " STRASSE", "STRASSE"),
             (" .tY", " .tY", None), (" .No", " .No", None)]


class TypedCaseX11Test(harness.DesktopTest):
    def test_each_spelling_gives_its_case_and_the_clipboard_comes_back(self):
        self.desktop.start_wrenfold(CASE_SNIPPETS)
        _, _, editor = self.desktop.start_mousepad()
        self.desktop.copy_text("ann")
        shown = ""
        for keys, result, pasted in SPELLINGS:
            self.desktop.type(keys)
            shown += result
            editor.wait_text(shown)
            if pasted:
                self.desktop.wait_expansion_done(pasted, "ann")
        self.desktop.assert_clipboard_stays("ann")
        self.assertEqual(editor.text(), shown)
        wait_for("the use counts in the file", lambda: self.desktop.use_counts() == {
            ".ty": 3, "@\u00df": 1, ".no": 0}, timeout=5)


class TypedCaseSwayTest(imsession.ImSessionTest):
    def make_session(self):
        return imsession.SwaySession(layout="us")

    def test_a_raised_spelling_is_replaced_whole_and_raises_the_text(self):
        self.session.start_fcitx5(["keyboard-us"], addon_dirs=fcitx5_addon_dirs(), layout="us")
        start_wrenfold(self.session, SNIPPETS + [following(".sig", "kind regards"), following("@\u00df", "stra\u00dfe")])
        app = self.session.start_app("mousepad")
        self.session.input_method.switch("keyboard-us")
        wait_expanding(self.session, app.field)
        self.session.type("x .Sig .SIG @SS .sIg")
        app.field.wait_text("x Kind regards KIND REGARDS STRASSE .sIg")


if __name__ == "__main__":
    unittest.main()
