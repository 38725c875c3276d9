"""A team's snippets file in a shared folder, in use beside the user's own: its snippets expand in
mousepad with either backend, the file is never written, and an edit made to it by another
program is taken in."""
import json
import os

import fcitx5_wrenfold
import harness
import imsession
from harness import snippet, wait_for


def add_library(session, snippets):
    """The team's file in a folder of its own, listed read only in the settings; its bytes."""
    library = os.path.join(session.root, "shared", "team", "snippets.json")
    os.makedirs(os.path.dirname(library))
    with open(library, "w", encoding="utf-8") as f:
        json.dump(snippets, f, indent=2)
    session.write_settings({"libraries": [{"path": library, "readOnly": True}]})
    with open(library, "rb") as f:
        return library, f.read()


class LibrariesTest(harness.DesktopTest):
    def test_a_read_only_library_expands_stays_untouched_and_takes_in_an_outside_edit(self):
        team = [snippet(".team", "from the team"), snippet(".both", "the team's version")]
        library, written = add_library(self.desktop, team)
        self.desktop.start_wrenfold([snippet(".both", "my version")])
        _, _, editor = self.desktop.start_mousepad()

        # The user's own snippet wins a shared abbreviation.
        self.desktop.type("a .team b .both")
        editor.wait_text("a from the team b my version")

        # Another program renames a new version over the file: a snippet more, one text changed.
        team[0]["content"] = "edited by the team"
        team.append(snippet(".newer", "added by the team"))
        staged = library + ".tmp"
        with open(staged, "w", encoding="utf-8") as f:
            json.dump(team, f, indent=2)
        os.rename(staged, library)
        with open(library, "rb") as f:
            edited = f.read()

        # Typed until it expands: the watch takes the edit in a moment after it lands.
        def taken_in():
            self.desktop.type(" .newer")
            return editor.text().endswith("added by the team")

        wait_for("the library's new snippet to expand", taken_in, timeout=20)
        self.desktop.type(" .team")
        wait_for("the edited text", lambda: editor.text().endswith("added by the team edited by the team"))
        # Wrenfold counted the uses but never wrote the read-only file.
        self.desktop.run(["sync"])
        with open(library, "rb") as f:
            self.assertEqual(f.read(), edited)
        self.assertNotEqual(edited, written)


    def test_the_input_method_components_expand_a_library_after_the_own_file(self):
        add_library(self.desktop, [snippet(".team", "from the team"), snippet(".ty", "the team's thanks")])
        addon = fcitx5_wrenfold.fcitx5_addon_dirs()
        self.fcitx5 = imsession.Fcitx5(self.desktop, ["keyboard-us"], addon, "us", ())
        fcitx5_wrenfold.start_wrenfold(self.desktop, backend="input-method")
        process, _ = self.desktop.start_app("mousepad", ["mousepad", "--disable-server"],
                                            env=imsession.FCITX5_X11_ENV)
        editor = harness.AccessibleText(self.desktop, process.pid)
        fcitx5_wrenfold.wait_expanding(self.desktop, editor)
        self.desktop.type(".team .ty ")
        editor.wait_text("from the team Thank you! ")


if __name__ == "__main__":
    import unittest
    unittest.main()
