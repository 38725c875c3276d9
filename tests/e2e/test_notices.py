"""What Wrenfold tells about the snippets file reaches the desktop's notification service and the
editor's banner, never a window of its own: the user typing in another application keeps typing
there."""
import harness
from harness import snippet, wait_for

SNIPPETS = [snippet(".ty", "Thank you!")]


class NoticesTest(harness.DesktopTest):
    def focused(self):
        return self.desktop.run(["xdotool", "getwindowfocus"], check=False).stdout.strip().decode()

    def test_an_unreadable_outside_edit_is_a_notification_and_the_typing_stays_where_it_was(self):
        self.desktop.start_notification_service()
        self.desktop.start_wrenfold(SNIPPETS)
        _, window, editor = self.desktop.start_mousepad()
        self.desktop.type("abc")
        editor.wait_text("abc")

        with open(self.desktop.snippets_path, "w") as f:
            f.write('[{"abbreviation": ".ty", "content": ')
        wait_for("the notice", lambda: self.desktop.run(
            ["dunstctl", "count", "displayed"]).stdout.strip() not in (b"", b"0"), timeout=10)
        self.assertEqual(self.focused(), window)
        self.desktop.type(" def .ty")
        editor.wait_text("abc def Thank you!")

        notices = self.desktop.notifications()
        self.assertEqual(len(notices), 1, notices)
        title, body = notices[0]
        self.assertIn("changed", title)
        self.assertIn("cannot be read", body)
        self.assertIn("left the file as it is", body)
        with open(self.desktop.snippets_path) as f:
            self.assertEqual(f.read(), '[{"abbreviation": ".ty", "content": ')
