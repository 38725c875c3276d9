"""Desktop sessions for input-method tests, each with folders, a private session bus and AT-SPI
of its own; every process in its own process group, every wait bounded, all torn down on failure.

    with SwaySession(layout="de") as session:      # headless sway, one virtual keyboard ("de")
        fcitx5 = session.start_fcitx5(["keyboard-de", "anthy"], addon_dirs=[built_addon_dir])
        app = session.start_app("mousepad")          # or "featherpad", "qt6:text", "gtk:password"...
        session.type("Stra", delay_ms=12); session.key("dead_circumflex", "e", "Return")
        app.field.wait_text("Straê\\n"); app.field.caret()   # the focused field, over AT-SPI
        fcitx5.switch("anthy"); fcitx5.current()

X11Session (Xvfb + openbox, xdotool keys) and GnomeSession (headless gnome-shell with ibus-daemon,
keys through Mutter's RemoteDesktop) offer the same calls; start_ibus() starts ibus-daemon.
"""
import glob
import os
import select
import shutil
import subprocess
import time
import unittest

import harness
from harness import AccessibleText, wait_for

VIRTUAL_KEYBOARD = os.environ.get("WF_E2E_VIRTUAL_KEYBOARD", "")
TEXT_FIELDS = os.environ.get("WF_E2E_TEXT_FIELDS", "")
GTK_FIELDS = os.path.join(harness.HERE, "wayland", "text_fields.py")
NOBODY = 65534
ANSWER_SECONDS = 10.0

# Only the accessibility bus may be started on demand: nothing of the real desktop's services.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir={runtime}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class App:
    """An application started in a session: its process and its focused text field."""

    def __init__(self, process, field):
        self.process = process
        self.field = field


class ImSession(harness.Session):
    """What every kind of session shares: the private bus, AT-SPI, applications, input methods."""

    app_env = {}

    def __init__(self):
        super().__init__()
        self.input_method = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _start_private_bus(self):
        services = self._folder("dbus-services")
        shutil.copy("/usr/share/dbus-1/services/org.a11y.Bus.service", services)
        config = os.path.join(self.root, "session-bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(runtime=self.env["XDG_RUNTIME_DIR"], services=services))
        self._start_session_bus(config)
        self.start("at-spi-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], group=True)
        # Asking for the name itself would start a second launcher through the service file.
        wait_for("the accessibility bus", lambda: b"true" in self.run(
            ["gdbus", "call", "--session", "-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus",
             "-m", "org.freedesktop.DBus.NameHasOwner", "org.a11y.Bus"], check=False).stdout)

    # --- applications ----------------------------------------------------------------------

    def app_argv(self, name):
        """mousepad, featherpad, qt6:KIND (text, line, password, pin) or gtk:KIND (the same and
        hidden)."""
        if name == "mousepad":
            return ["mousepad", "--disable-server"]
        if name == "featherpad":
            return ["featherpad", "--standalone"]
        kind, _, field = name.partition(":")
        if kind == "qt6":
            return [TEXT_FIELDS, field or "text"]
        if kind == "gtk":
            return ["/usr/bin/python3", GTK_FIELDS, field or "text"]
        raise ValueError(f"unknown application {name}")

    def start_app(self, name, env=None, timeout=20):
        """Starts the application and waits until its text field has the keyboard focus."""
        process = self.start(name.replace(":", "-"), self.app_argv(name),
                             env=dict(self.app_env, **(env or {})), group=True)
        try:
            field = AccessibleText(self, process.pid, focused=True, timeout=timeout)
        except harness.Timeout:
            raise harness.Timeout(f"{name} showed no focused text field; its output:\n" +
                                  self.log(name.replace(":", "-")))
        return App(process, field)

    # --- input methods ---------------------------------------------------------------------

    def start_fcitx5(self, input_methods, addon_dirs=(), layout="us", disable=()):
        self.input_method = Fcitx5(self, input_methods, addon_dirs, layout, disable)
        return self.input_method

    def start_ibus(self, component_dirs=(), engine=None):
        self.input_method = IBus(self, component_dirs, engine)
        return self.input_method


class ImSessionTest(unittest.TestCase):
    """A test with a session of its own, made by make_session(); the logs are printed (ctest shows
    them when the test fails)."""

    def make_session(self):
        raise NotImplementedError

    def setUp(self):
        self.session = self.make_session()
        self.addCleanup(self._close)

    def _close(self):
        for process in self.session.processes:
            print(f"--- {process.wf_name} ---\n" + self.session.log(process.wf_name)[-3000:])
        self.session.close()


class SwaySession(ImSession):
    """Headless sway (as nobody: it refuses root) with one virtual keyboard for the whole session,
    its keymap compiled from the xkb layout given."""

    app_env = {"GDK_BACKEND": "wayland", "QT_QPA_PLATFORM": "wayland",
               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    def __init__(self, layout="us", variant=""):
        super().__init__()
        try:
            # sway runs as nobody and must reach its runtime folder and configuration.
            os.chmod(self.root, 0o755)
            self._start_private_bus()
            self._start_sway()
            self.keyboard = VirtualKeyboard(self, layout, variant)
        except BaseException:
            self.close()
            raise

    def _start_sway(self):
        runtime = self.env["XDG_RUNTIME_DIR"]
        config = os.path.join(self.root, "sway.conf")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 resolution 1280x800\nxwayland disable\ndefault_border none\n")
        os.chown(runtime, NOBODY, NOBODY)
        self.env["SWAYSOCK"] = os.path.join(runtime, "sway-ipc.sock")
        self.start("sway", ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                            "sway", "-c", config],
                   env={"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                        "WLR_RENDERER": "pixman", "WLR_HEADLESS_OUTPUTS": "1"}, group=True)
        sway = self.processes[-1]

        def socket():
            if sway.poll() is not None:
                raise AssertionError("sway ended: " + self.log("sway"))
            found = glob.glob(os.path.join(runtime, "wayland-[0-9]"))
            return found and os.path.exists(self.env["SWAYSOCK"]) and os.path.basename(found[0])
        self.env["WAYLAND_DISPLAY"] = wait_for("sway's Wayland socket", socket, timeout=20)

    def type(self, text, delay_ms=30):
        self.keyboard.type(text, delay_ms)

    def key(self, *keys, delay_ms=30):
        self.keyboard.key(keys, delay_ms)

    def set_layout(self, layout, variant=""):
        self.keyboard.set_layout(layout, variant)


class VirtualKeyboard:
    """The session's one virtual keyboard: a process of our own, driven over its stdin."""

    def __init__(self, session, layout, variant):
        if not VIRTUAL_KEYBOARD or not os.access(VIRTUAL_KEYBOARD, os.X_OK):
            raise AssertionError("WF_E2E_VIRTUAL_KEYBOARD must name the built virtual keyboard")
        self.session = session
        self.process = session.start("virtual-keyboard", [VIRTUAL_KEYBOARD, layout, variant],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, group=True)
        self.pending = b""
        self._expect("ready", ANSWER_SECONDS)

    def _answer(self, timeout):
        deadline = time.monotonic() + timeout
        fd = self.process.stdout.fileno()
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise harness.Timeout(f"the virtual keyboard gave no answer in {timeout} s")
            chunk = os.read(fd, 4096)
            if not chunk:
                raise AssertionError("the virtual keyboard ended: " + self.session.log("virtual-keyboard"))
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode()

    def _expect(self, expected, timeout):
        answer = self._answer(timeout)
        if answer != expected:
            raise AssertionError(f"virtual keyboard: {answer} " + self.session.log("virtual-keyboard"))

    def _command(self, line, keys):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()
        self._expect("ok", ANSWER_SECONDS + keys * self.delay_seconds)

    def type(self, text, delay_ms):
        self.delay_seconds = delay_ms / 1000
        escaped = text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")
        self._command(f"type {int(delay_ms)} {escaped}", len(text))

    def key(self, keys, delay_ms):
        self.delay_seconds = delay_ms / 1000
        self._command(f"key {int(delay_ms)} " + " ".join(keys), len(keys))

    def set_layout(self, layout, variant):
        self.delay_seconds = 0
        self._command(f"layout {layout} {variant}".rstrip(), 0)


class Fcitx5:
    """fcitx5 with a profile of the test's own: the input methods in one group, the first active,
    the same input method for every window; extra addon folders (their .so and .conf files)."""

    def __init__(self, session, input_methods, addon_dirs, layout, disable):
        self.session = session
        config = os.path.join(session.env["XDG_CONFIG_HOME"], "fcitx5")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "profile"), "w") as f:
            f.write(self._profile(input_methods, layout))
        with open(os.path.join(config, "config"), "w") as f:
            f.write("[Behavior]\nShareInputState=All\nShowInputMethodInformation=False\n")
        libraries = []
        confs = os.path.join(session.env["XDG_DATA_HOME"], "fcitx5", "addon")
        os.makedirs(confs, exist_ok=True)
        for folder in addon_dirs:
            libraries.append(os.path.abspath(folder))
            for conf in glob.glob(os.path.join(folder, "*.conf")) + glob.glob(os.path.join(folder, "addon", "*.conf")):
                shutil.copy(conf, confs)
        env = {"FCITX_ADDON_DIRS": ":".join(libraries + ["/usr/lib/x86_64-linux-gnu/fcitx5"])}
        argv = ["fcitx5", "--verbose=*=4"] + (["--disable=" + ",".join(disable)] if disable else [])
        self.process = session.start("fcitx5", argv, env=env, group=True)
        wait_for("fcitx5 on the session bus", lambda: self._remote() is not None, timeout=20)
        wait_for(f"fcitx5's input method {input_methods[0]}", lambda: self.current() == input_methods[0])

    @staticmethod
    def _profile(input_methods, layout):
        lines = ["[Groups/0]", "Name=Default", f"Default Layout={layout}", f"DefaultIM={input_methods[0]}", ""]
        for index, name in enumerate(input_methods):
            lines += [f"[Groups/0/Items/{index}]", f"Name={name}", "Layout=", ""]
        return "\n".join(lines + ["[GroupOrder]", "0=Default", ""])

    def _remote(self, *arguments):
        if self.process.poll() is not None:
            raise AssertionError("fcitx5 ended: " + self.session.log("fcitx5"))
        result = self.session.run(["fcitx5-remote"] + list(arguments), check=False)
        return result.stdout.decode().strip() if result.returncode == 0 else None

    def current(self):
        """The current input method's name."""
        return self._remote("-n")

    def switch(self, name):
        wait_for(f"fcitx5's input method {name}", lambda: self._remote("-s", name) is not None and
                 self.current() == name)

    def log(self):
        return self.session.log("fcitx5")

    def stop(self):
        self.session.stop(self.process)
