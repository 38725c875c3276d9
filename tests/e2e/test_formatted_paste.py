"""A formatted snippet pasted into applications that take HTML: the formatting arrives there,
and the user's own formatted clipboard comes back byte for byte afterwards."""
import os
import re

import harness
from harness import snippet, wait_for

PLAIN = "Bold and a link"
HTML = '<p><b>Bold</b> {cursor}and <a href="https://example.org/">a link</a></p>'
FORMATTED = dict(snippet(";fmt", "Bold {cursor}and a link"), html=HTML)
USERS_CLIPBOARD = {
    "text/plain": "the user's own \u2713".encode(),
    "text/html": b'<meta charset="utf-8"><p style="color:red">the <i>user\'s</i> own \xe2\x9c\x93</p>\r\n',
}
# A first start of either application is slow on a loaded machine.
APP_START_SECONDS = 90

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>ready</title></head>
<body><div id="editor" contenteditable="true" style="min-height: 300px"></div>
<script>
const editor = document.getElementById("editor");
editor.focus();
editor.addEventListener("input", () => { document.title = "html:" + editor.innerHTML; });
</script></body></html>
"""

FIREFOX_PREFERENCES = """user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.auto", false);
user_pref("browser.sessionstore.resume_from_crash", false);
"""

LIBREOFFICE_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema"
           xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="ooSetupInstCompleted" oor:op="fuse"><value>true</value></prop></item>
</oor:items>
"""


class FormattedPasteTest(harness.DesktopTest):
    def expand_formatted(self):
        """Types the abbreviation into the focused application over the user's formatted
        clipboard, then an X where the caret landed; returns once the clipboard is the user's
        again, checked byte for byte."""
        self.desktop.copy_formats(USERS_CLIPBOARD)
        self.desktop.type(";fmt")
        self.desktop.wait_expansion_done(PLAIN, USERS_CLIPBOARD["text/plain"].decode())
        for mime, data in USERS_CLIPBOARD.items():
            self.assertEqual(self.desktop.clipboard(mime), data, f"{mime} did not come back as it was")
        self.desktop.type("X")

    def test_firefox_takes_the_formatting(self):
        self.desktop.start_wrenfold([FORMATTED])
        page = os.path.join(self.desktop.root, "editor.html")
        with open(page, "w") as f:
            f.write(PAGE)
        profile = os.path.join(self.desktop.root, "firefox-profile")
        os.makedirs(profile)
        with open(os.path.join(profile, "user.js"), "w") as f:
            f.write(FIREFOX_PREFERENCES)
        process, window = self.desktop.start_app(
            "firefox", ["firefox-esr", "--no-remote", "--new-instance", "--profile", profile, "file://" + page],
            env={"MOZ_CRASHREPORTER_DISABLE": "1"}, window_timeout=APP_START_SECONDS)
        wait_for("the page loaded", lambda: self.title(window).startswith("ready"), timeout=APP_START_SECONDS)
        self.desktop.focus(window)
        self.expand_formatted()
        shown = wait_for("the pasted HTML and the X in the page", lambda: re.search(
            r"html:(.*X.*)", self.title(window)), timeout=10).group(1)
        # The caret stood where {cursor} does.
        self.assertRegex(shown, r"<b>Bold</b>(\s|&nbsp;)Xand ")
        self.assertIn('<a href="https://example.org/">a link</a>', shown)
        self.assertNotIn("user", shown)

    def test_libreoffice_writer_takes_the_formatting(self):
        self.desktop.start_wrenfold([FORMATTED])
        profile = os.path.join(self.desktop.root, "libreoffice-profile")
        os.makedirs(os.path.join(profile, "user"))
        with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w") as f:
            f.write(LIBREOFFICE_SETTINGS)
        self.desktop.start("soffice", ["soffice", "--writer", "--norestore", "--nologo", "--nodefault",
                                       "-env:UserInstallation=file://" + profile, "private:factory/swriter"])
        # soffice hands over to soffice.bin: its window is found by name, not by process.
        window = wait_for("a Writer window", lambda: self.window_named("LibreOffice Writer"),
                          timeout=APP_START_SECONDS)
        self.desktop.focus(window)
        # The first keys can be lost while the window settles: type until one arrives.
        wait_for("Writer taking keys", lambda: self.desktop.type("x") or "x" in self.copied_text(),
                 timeout=APP_START_SECONDS)
        self.desktop.key("ctrl+a", "BackSpace")
        self.expand_formatted()
        # Writer's own copy of what it holds shows how it took the paste.
        self.desktop.key("ctrl+a", "ctrl+c")
        copied = wait_for("Writer's copy of its text", lambda: self.writer_html_holding("Bold"), timeout=10)
        bold = re.search(r"<b>\s*Bold\s*</b>|font-weight:\s*bold[^>]*>\s*Bold", copied, re.IGNORECASE)
        self.assertIsNotNone(bold, copied)
        self.assertIn("https://example.org/", copied)
        # Every erasing key arrived, and the caret stood where {cursor} does.
        self.assertEqual(self.desktop.clipboard("UTF8_STRING").decode().strip(), "Bold Xand a link")

    def test_a_plain_text_editor_takes_the_text(self):
        self.desktop.start_wrenfold([FORMATTED])
        _, _, editor = self.desktop.start_mousepad()
        self.expand_formatted()
        editor.wait_text("Bold Xand a link")

    # --- reading the applications back ----------------------------------------------------------

    def title(self, window):
        result = self.desktop.run(["xdotool", "getwindowname", window], check=False)
        return result.stdout.decode(errors="replace")

    def window_named(self, name):
        result = self.desktop.run(["xdotool", "search", "--onlyvisible", "--name", name], check=False)
        windows = result.stdout.split()
        return windows[-1].decode() if windows else None

    def copied_text(self):
        self.desktop.key("ctrl+a", "ctrl+c")
        return (self.desktop.clipboard() or b"").decode(errors="replace").strip()

    def writer_html_holding(self, text):
        html = (self.desktop.clipboard("text/html") or b"").decode(errors="replace")
        return html if text in html else None
