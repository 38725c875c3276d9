#!/usr/bin/python3
# Another application's clipboard, served by GTK 3, until the test ends it.
#   gtk_clipboard_owner.py text TEXT
#   gtk_clipboard_owner.py image FILE
# Prints "ready" once it owns the clipboard.
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GdkPixbuf, Gtk

kind, value = sys.argv[1], sys.argv[2]
clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
if kind == "text":
    clipboard.set_text(value, -1)
else:
    clipboard.set_image(GdkPixbuf.Pixbuf.new_from_file(value))
print("ready", flush=True)
Gtk.main()
