"""A GTK 3 window with one focused text field of the kind named on the command line: text
(multi-line), line, password (hidden, purpose password), hidden (hidden only, as GNOME's path
sees a GTK 3 password entry), pin (hidden, purpose PIN)."""
import sys

import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def field(kind):
    if kind == "text":
        return Gtk.TextView()
    entry = Gtk.Entry()
    if kind in ("password", "hidden", "pin"):
        entry.set_visibility(False)
    if kind == "password":
        entry.set_input_purpose(Gtk.InputPurpose.PASSWORD)
    elif kind == "pin":
        entry.set_input_purpose(Gtk.InputPurpose.PIN)
    elif kind not in ("line", "hidden"):
        sys.exit(f"unknown field kind {kind}: use text, line, password, hidden or pin")
    return entry


def main():
    kind = sys.argv[1] if len(sys.argv) > 1 else "text"
    window = Gtk.Window(title="wf-e2e-fields " + kind)
    window.set_default_size(600, 300)
    widget = field(kind)
    widget.get_accessible().set_name("wf-e2e-field")
    window.add(widget)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    widget.grab_focus()
    Gtk.main()


main()
