"""A GTK 3 window with one focused text field of the kind named on the command line: text
(multi-line), line, password (hidden, purpose password), hidden (hidden only, as GNOME's path
sees a GTK 3 password entry), pin (hidden, purpose PIN), reveal (a password field that Ctrl+H
shows, purpose free form from then on, as some password dialogs do). The field's accessible
description is the input method's open composition (preedit); the window's is the field's true
text, which AT-SPI shows of a hidden field only as ●."""
import sys

import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402


def field(kind):
    if kind == "text":
        return Gtk.TextView()
    entry = Gtk.Entry()
    if kind in ("password", "hidden", "pin", "reveal"):
        entry.set_visibility(False)
    if kind in ("password", "reveal"):
        entry.set_input_purpose(Gtk.InputPurpose.PASSWORD)
    elif kind == "pin":
        entry.set_input_purpose(Gtk.InputPurpose.PIN)
    elif kind not in ("line", "hidden"):
        sys.exit(f"unknown field kind {kind}: use text, line, password, hidden, pin or reveal")
    if kind == "reveal":
        entry.connect("key-press-event", reveal)
    return entry


def reveal(entry, event):
    if event.keyval not in (Gdk.KEY_h, Gdk.KEY_H) or not event.state & Gdk.ModifierType.CONTROL_MASK:
        return False
    entry.set_visibility(True)
    entry.set_input_purpose(Gtk.InputPurpose.FREE_FORM)
    return True


def main():
    kind = sys.argv[1] if len(sys.argv) > 1 else "text"
    window = Gtk.Window(title="wf-e2e-fields " + kind)
    window.set_default_size(600, 300)
    widget = field(kind)
    accessible = widget.get_accessible()
    accessible.set_name("wf-e2e-field")
    # The composition the input method shows, readable over AT-SPI as the field's description.
    widget.connect("preedit-changed", lambda _, preedit: accessible.set_description(preedit))
    if isinstance(widget, Gtk.TextView):
        buffer = widget.get_buffer()
        buffer.connect("changed", lambda _: window.get_accessible().set_description(
            buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)))
    else:
        widget.connect("changed", lambda _: window.get_accessible().set_description(widget.get_text()))
    window.add(widget)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    widget.grab_focus()
    Gtk.main()


main()
