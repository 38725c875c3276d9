"""fcitx5 with the addon in an X11 session (Xvfb, openbox, a tray): with wrenfold's X11 backend
the addon stays out of the way; with the input-method backend it expands, and the tray menu's
pause and quit stop it."""
import unittest

import harness
import imsession
from fcitx5_wrenfold import wait_expanding, fcitx5_addon_dirs, start_wrenfold
from harness import wait_for

# GTK and Qt apps reach fcitx5 through its own toolkit modules on X11.
FCITX_APPS = imsession.FCITX5_X11_ENV


class AddonOnXorgTest(harness.DesktopTest):
    def setUp(self):
        super().setUp()
        self.fcitx5 = imsession.Fcitx5(self.desktop, ["keyboard-us"], fcitx5_addon_dirs(), "us", ())

    def start_mousepad(self, expanding=True):
        process, window = self.desktop.start_app("mousepad", ["mousepad", "--disable-server"], env=FCITX_APPS)
        editor = harness.AccessibleText(self.desktop, process.pid)
        if expanding:
            wait_expanding(self.desktop, editor)
        else:
            wait_for("mousepad taking keys", lambda: self.desktop.type("#") or editor.text().startswith("#"))
            self.desktop.key("ctrl+a", "BackSpace")
            editor.wait_text("")
        return window, editor

    def menu_entry(self, *keys):
        self.desktop.choose_in_tray_menu(self.desktop.wrenfold, *keys)

    def test_with_the_x11_backend_each_abbreviation_expands_once(self):
        self.desktop.wrenfold = start_wrenfold(self.desktop, backend="x11")
        _, editor = self.start_mousepad(expanding=False)
        self.desktop.copy_text("copied")
        self.desktop.type("hi .ty")
        # The X11 backend pastes: its expansion ends when the clipboard comes back.
        self.desktop.wait_expansion_done("Thank you!", "copied")
        # Typed on, the marker shows the expansion is over and made once: the addon stayed out.
        self.desktop.type(" Z")
        editor.wait_text("hi Thank you! Z")
        wait_for("the use in the file", lambda: self.desktop.use_counts()[".ty"] == 1)

    def test_with_the_input_method_backend_pause_and_quit_stop_expansion(self):
        self.desktop.wrenfold = start_wrenfold(self.desktop, backend="input-method")
        window, editor = self.start_mousepad()
        self.desktop.type(".ty ")
        editor.wait_text("Thank you! ")
        self.menu_entry("Down", "Down", "Down", "Return")  # Pause expansion
        self.desktop.focus(window)
        self.desktop.type(".ty ")
        # Keys after the pause: what is typed stays as it is.
        self.desktop.type("Z")
        editor.wait_text("Thank you! .ty Z")
        self.menu_entry("Down", "Down", "Down", "Return")  # Pause expansion again: expansion resumes
        self.desktop.focus(window)
        self.desktop.type(" .ty")
        editor.wait_text("Thank you! .ty Z Thank you!")
        self.menu_entry("Up", "Return")  # Quit Wrenfold
        wait_for("wrenfold to end", lambda: self.desktop.wrenfold.poll() is not None)
        self.desktop.focus(window)
        self.desktop.type(" .ty")
        editor.wait_text("Thank you! .ty Z Thank you! .ty")
        self.assertEqual(self.desktop.use_counts()[".ty"], 2)

    def test_the_tray_menu_excludes_the_program_typed_into_last(self):
        self.desktop.wrenfold = start_wrenfold(self.desktop, backend="input-method")
        window, editor = self.start_mousepad()
        self.desktop.type(".ty ")
        editor.wait_text("Thank you! ")
        # Open Snippets, Insert Snippet, Pause expansion, then the exclusion, named from the
        # program fcitx5's GTK module reported.
        self.menu_entry("Down", "Down", "Down", "Down", "Return")
        wait_for("the exclusion in the settings file",
                 lambda: self.desktop.read_settings().get("excludedApps") == ["mousepad"])
        self.desktop.focus(window)
        self.desktop.type(".ty Z")
        editor.wait_text("Thank you! .ty Z")
        self.assertEqual(self.desktop.use_counts()[".ty"], 1)

    def test_gtk_password_and_pin_fields_are_never_expanded(self):
        self.desktop.wrenfold = start_wrenfold(self.desktop, backend="input-method")
        for kind in ("password", "pin"):
            process, window = self.desktop.start_app(f"gtk-{kind}", ["/usr/bin/python3", imsession.GTK_FIELDS, kind],
                                                     env=FCITX_APPS)
            self.desktop.type(".ty")
        # Keys reach fcitx5 in order, and so do the reports: once the plain field's expansion is
        # counted, one in a secret field would have been counted before it.
        _, editor = self.start_mousepad()
        self.desktop.type(".ty")
        editor.wait_text("Thank you!")
        wait_for("the plain field's use counted", lambda: self.desktop.use_counts()[".ty"] >= 1)
        self.assertEqual(self.desktop.use_counts()[".ty"], 1)

    def test_a_gtk_password_field_shown_as_typed_stays_secret_until_the_focus_leaves(self):
        self.desktop.wrenfold = start_wrenfold(self.desktop, backend="input-method")
        self.desktop.start_app("gtk-reveal", ["/usr/bin/python3", imsession.GTK_FIELDS, "reveal"], env=FCITX_APPS)
        # Until the field's input context has fcitx5's focus, keys pass fcitx5 by.
        self.fcitx5.wait_focus(["text_fields.py"], None, "gtk", True)
        self.desktop.type("a")
        # Shown, it no longer says it is a password field.
        self.desktop.key("ctrl+h")
        self.desktop.type(".ty1")
        _, editor = self.start_mousepad()
        self.desktop.type(".ty")
        editor.wait_text("Thank you!")
        wait_for("the plain field's use counted", lambda: self.desktop.use_counts()[".ty"] >= 1)
        self.assertEqual(self.desktop.use_counts()[".ty"], 1)


if __name__ == "__main__":
    unittest.main()
