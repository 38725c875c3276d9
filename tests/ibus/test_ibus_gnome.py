"""Expansion on GNOME's own path: headless gnome-shell picks the engine from the input sources,
GTK 3 applications use their default (Wayland) input method, the program runs its input-method
backend."""
import os
import unittest

import harness
import imsession
from harness import snippet, wait_for

SNIPPETS = [
    snippet(".ty", "Thank you!"),
    snippet(".cur", "one{cursor}two"),
    snippet(".dt", "on {date}"),
    snippet(".caf\u00e9", "coffee"),
    snippet(".gr\u00fc", "Gr\u00fc\u00dfe!"),
]


class GnomeTestBase(imsession.ImSessionTest):
    sources = ()
    layout = "us"

    def make_session(self):
        return imsession.GnomeSession(sources=self.sources, layout=self.layout,
                                      component_dirs=imsession.ibus_component_dirs())

    def start(self, engine):
        wait_for(f"the shell choosing {engine}", lambda: self.session.input_method.current() == engine, timeout=20)
        # No tray here: offscreen, the editor it then opens takes no focus from the test's windows.
        imsession.start_wrenfold(self.session, "ibus", SNIPPETS, env={"QT_QPA_PLATFORM": "offscreen"})


class IbusGnomeTest(GnomeTestBase):
    sources = (("ibus", "wrenfold-us"), ("xkb", "us"))

    def test_gtk3_app_expands_cursor_and_date_and_counts_each_use(self):
        self.start("wrenfold-us")
        field = self.session.start_app("gtk:text").field
        self.session.type("hi .ty .cur")
        field.wait_text("hi Thank you! onetwo")
        wait_for("the caret at the cursor", lambda: field.caret() == len("hi Thank you! one"))
        self.session.type("X")
        field.wait_text("hi Thank you! oneXtwo")
        self.session.key("End")
        self.session.type(" .dt")
        prefix = "hi Thank you! oneXtwo on "
        text = wait_for("the date", lambda: (lambda t: t if t.startswith(prefix) and
                                             len(t) >= len(prefix + "01 Jan 2000") else None)(field.text()))
        self.assertIn(text[len(prefix):], harness.today_texts())
        wait_for("the uses in the file", lambda: self.session.use_counts() == {".ty": 1, ".cur": 1, ".dt": 1, ".caf\u00e9": 0,
                                                                ".gr\u00fc": 0},
                 timeout=5)

    def test_fast_typing_comes_out_exact(self):
        self.start("wrenfold-us")
        field = self.session.start_app("gtk:text").field
        self.session.type("fast .ty and .cur, then .ty!", delay_ms=12)
        field.wait_text("fast Thank you! and one, then Thank you!!two")

    def test_hidden_entry_and_pin_field_are_not_expanded(self):
        self.start("wrenfold-us")
        for kind in ("hidden", "pin", "password"):
            with self.subTest(field=kind):
                app = self.session.start_app(f"gtk:{kind}")
                self.session.type(".ty1")
                app.wait_true_text(".ty1")
                self.session.stop(app.process)
        # The shell repeats the password purpose to the next field before that field's own.
        field = self.session.start_app("gtk:line").field
        self.session.type(".ty")
        field.wait_text("Thank you!")


class IbusGnomeGermanTest(GnomeTestBase):
    sources = (("ibus", "wrenfold-de"), ("xkb", "de"))
    layout = "de"

    def test_german_variant_types_the_layout_and_expands_after_a_dead_key(self):
        self.start("wrenfold-de")
        field = self.session.start_app("gtk:text").field
        self.session.type("Grüße, ")
        self.session.key("dead_circumflex", "e")
        field.wait_text("Grüße, ê")
        self.session.type(" .caf")
        self.session.key("dead_acute", "e")
        field.wait_text("Grüße, ê coffee")
        # An abbreviation with a letter of the layout's own: GNOME 43 counts what it deletes in bytes.
        self.session.type(" .grü")
        field.wait_text("Grüße, ê coffee Grüße!")


class IbusGnomeConsentTest(GnomeTestBase):
    """A German user without the Wrenfold source: the program's editor (no tray on GNOME) shows
    the access banner, whose Open Settings asks before it adds the source."""
    sources = (("xkb", "de"),)
    layout = "de"

    # What the set-up may start of the desktop's own: GNOME's settings, the handler of the help page.
    DESKTOP_PROGRAMS = ("gnome-control-center", "xdg-open")

    def desktop_programs(self):
        """A folder of stand-ins that record their arguments: whichever of these programs (and a
        browser or office suite behind xdg-open) this machine has, no window of theirs takes the
        focus from the test's fields."""
        folder = self.session._folder("desktop-programs")
        for name in self.DESKTOP_PROGRAMS:
            path = os.path.join(folder, name)
            with open(path, "w") as f:
                f.write(f"#!/bin/sh\necho \"$@\" >> '{self.launch_record(name)}'\n")
            os.chmod(path, 0o755)
        return folder

    def launch_record(self, name):
        return os.path.join(self.session.root, f"launched-{name}")

    def launched(self, name):
        """The arguments of each start of a desktop program, one line each."""
        try:
            with open(self.launch_record(name)) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def open_settings(self):
        self.session.write_snippets(SNIPPETS)
        # As from a build tree: only ibus-daemon's environment names the engine's folder.
        self.wrenfold = self.session.start(
            "wrenfold", [harness.WRENFOLD, "--backend=input-method"], group=True,
            env={"QT_QPA_PLATFORM": "wayland", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                 "PATH": self.desktop_programs() + ":" + self.session.env["PATH"]})
        wait_for("the banner's Open Settings", lambda: self.button("Open Settings"), timeout=20).do_action(0)
        return wait_for("the question before anything changes", lambda: self.button("Add Input Source"))

    def button(self, name):
        """A push button of wrenfold's windows, over AT-SPI (of this session, as AccessibleText)."""
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.session.env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ.pop("DISPLAY", None)
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi

        def search(node, depth):
            if node is None or depth > 30:
                return None
            if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name() == name:
                return node
            for index in range(node.get_child_count()):
                found = search(node.get_child_at_index(index), depth + 1)
                if found is not None:
                    return found
            return None
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            if app is not None and app.get_process_id() == self.wrenfold.pid:
                try:
                    return search(app, 0)
                except Exception:
                    return None
        return None

    def sources_now(self):
        return self.session.run(["gsettings", "get", "org.gnome.desktop.input-sources", "sources"]).stdout.decode().strip()

    def test_accepting_adds_the_source_and_the_shell_expands_with_it(self):
        self.open_settings().do_action(0)
        wait_for("the source added", lambda: self.sources_now() == "[('ibus', 'wrenfold-de'), ('xkb', 'de')]")
        # GNOME's keyboard settings come next, and nothing else: no help page takes the focus.
        wait_for("the keyboard settings asked for", lambda: self.launched("gnome-control-center") == ["keyboard"])
        wait_for("the shell choosing it", lambda: self.session.input_method.current() == "wrenfold-de", timeout=20)
        wait_for("the engine attached to wrenfold", lambda: "input method attached: ibus" in self.session.log("wrenfold"),
                 timeout=20)
        field = self.session.start_app("gtk:text").field
        self.session.type("Grüße .ty")
        field.wait_text("Grüße Thank you!")
        self.assertEqual(self.launched("xdg-open"), [])

    def test_declining_changes_nothing(self):
        self.open_settings()
        self.button("Not Now").do_action(0)
        wait_for("the question gone", lambda: self.button("Add Input Source") is None)
        self.assertEqual(self.sources_now(), "[('xkb', 'de')]")
        self.assertEqual(self.session.input_method.current(), "xkb:us::eng")
        # The help page says how to add it by hand.
        opened = wait_for("the help page opened", lambda: self.launched("xdg-open"))
        self.assertEqual(len(opened), 1)
        self.assertTrue(opened[0].startswith("file:///"), opened)
        self.assertEqual(self.launched("gnome-control-center"), [])


if __name__ == "__main__":
    unittest.main()
