"""Desktop sessions for input-method tests, each with folders, a private session bus (only the
accessibility bus may start on demand) and AT-SPI of its own; every process in its own process
group, every wait bounded, everything torn down on failure. One session per test process
(libatspi keeps the first bus it finds): ctest runs each test on its own.

    session = SwaySession(layout="de")    # headless sway, one virtual keyboard with the "de" keymap
    fcitx5 = session.start_fcitx5(["keyboard-de", "anthy"], active="anthy", layout="de",
                                  addon_dirs=[a folder with an addon's .so and .conf])
    app = session.start_app("mousepad")   # featherpad, qt6:KIND, gtk:KIND (KIND: text, line,
                                          # password, pin; gtk:hidden); returns once it has the focus
    session.type("Grüße", delay_ms=12); session.key("dead_circumflex", "e", "Left", "ctrl+End")
    app.field.wait_text("Grüßeê"); app.field.text(); app.field.caret()  # the focused field (AT-SPI)
    app.field.description()               # gtk:*: the open composition (preedit)
    app.true_text()                       # qt6:*, gtk:*: the field's text, of hidden fields too
    fcitx5.switch("anthy"); fcitx5.current(); fcitx5.stop(); session.close()

X11Session(layout, tray) is Xvfb + openbox (+ a tray) with keys from xdotool or by position
(chord); GnomeSession(sources, layout, component_dirs) is headless gnome-shell with ibus-daemon,
keys through Mutter's RemoteDesktop. start_ibus(engine, component_dirs) starts ibus-daemon in the
other two. start_wrenfold(session, "ibus", snippets) starts the program once the component has
attached. ImSessionTest gives each test the session of its make_session() and prints the logs
(ctest shows them on failure).
"""
import ctypes
import glob
import json
import os
import re
import select
import shutil
import subprocess
import time
import unittest

import harness
from harness import AccessibleText, wait_for

VIRTUAL_KEYBOARD = os.environ.get("WF_E2E_VIRTUAL_KEYBOARD", "")
IBUS_COMPONENT_DIR = os.environ.get("WF_E2E_IBUS_COMPONENT_DIR", "")
TEXT_FIELDS = os.environ.get("WF_E2E_TEXT_FIELDS", "")
GTK_FIELDS = os.path.join(harness.HERE, "wayland", "text_fields.py")
NOBODY = 65534
ANSWER_SECONDS = 10.0
MODIFIER_HOLD_MS = 25
KEY_STEP_MS = 12
# Key codes of the evdev keyboard by position (the name is what a US layout prints there).
KEY_POSITIONS = {"1": 10, "minus": 20, "q": 24, "e": 26, "y": 29, "bracketleft": 34, "semicolon": 47,
                 "apostrophe": 48, "grave": 49, "z": 52, "equal": 21, "t": 28, "shift": 50, "altgr": 108}
FCITX5_X11_ENV = {"GTK_IM_MODULE": "fcitx", "QT_IM_MODULE": "fcitx", "XMODIFIERS": "@im=fcitx"}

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

    def true_text(self):
        """The field's text as the test windows (qt6:*, gtk:*) report it, also of hidden fields,
        whose text AT-SPI shows as ● or not at all."""
        node = self.field.widget
        while node.get_parent() is not None and node.get_parent().get_role() != self.field.atspi.Role.APPLICATION:
            node = node.get_parent()
        return node.get_description()

    def wait_true_text(self, expected, timeout=10):
        wait_for(f"the true text {expected!r}", lambda: self.true_text() == expected, timeout)


class ImSession(harness.Session):
    """What every kind of session shares: the private bus, AT-SPI, applications, input methods,
    keys from self.keyboard."""

    app_env = {}
    # GTK on Wayland reaches fcitx5 through text-input-v3 by itself; Qt 6.4 and Qt 5 need its module.
    fcitx5_app_env = {"QT_IM_MODULE": "fcitx"}
    # IBus 1.5.27 speaks no input-method-v2 (sway's): the toolkits reach it through its modules.
    ibus_app_env = {"GTK_IM_MODULE": "ibus", "QT_IM_MODULE": "ibus"}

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
        self.start("at-spi-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], group=True,
                   on_test_death="TERM")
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
        argv = self.app_argv(name)
        im_env = self.input_method.app_env if self.input_method else {}
        before = self.input_method.focused_context() if self.input_method else None
        process = self.start(name.replace(":", "-"), argv, env={**self.app_env, **im_env, **(env or {})},
                             group=True)
        try:
            self._show(process, name, timeout)
            field = AccessibleText(self, process.pid, focused=True, timeout=timeout)
        except harness.Timeout:
            raise harness.Timeout(f"{name} showed no focused text field; its output:\n" +
                                  self.log(name.replace(":", "-")))
        if self.input_method:
            toolkit = "qt" if name == "featherpad" or name.startswith("qt6") else "gtk"
            hidden = field.widget.get_role() == field.atspi.Role.PASSWORD_TEXT
            self.input_method.wait_focus([os.path.basename(word) for word in argv], before, toolkit, hidden)
        return App(process, field)

    def _show(self, process, name, timeout):
        """Wayland compositors focus a new window by themselves."""

    def type(self, text, delay_ms=30):
        self.keyboard.type(text, delay_ms)

    def key(self, *keys, delay_ms=30):
        self.keyboard.key(keys, delay_ms)

    # --- input methods ---------------------------------------------------------------------

    def start_fcitx5(self, input_methods, active=None, addon_dirs=(), layout="us", disable=()):
        """On Wayland give fcitx5 the session keyboard's layout: it reads keys with that keymap. On
        X11 its keyboard engine may set the X server's layout to its own."""
        self.input_method = Fcitx5(self, input_methods, addon_dirs, layout, disable, active)
        return self.input_method

    def start_ibus(self, engine=None, component_dirs=()):
        self.input_method = IBus(self, engine, component_dirs)
        return self.input_method


class X11Session(ImSession):
    """Xvfb with openbox (and with tray=True a tray); keys through XTEST (xdotool, or chord() by
    the keys' positions), the layout set with setxkbmap."""

    app_env = {"GDK_BACKEND": "x11", "QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
    fcitx5_app_env = FCITX5_X11_ENV
    ibus_app_env = {"GTK_IM_MODULE": "ibus", "QT_IM_MODULE": "ibus", "XMODIFIERS": "@im=ibus"}

    def __init__(self, layout="us", variant="", tray=False):
        super().__init__()
        self._xtest = None
        try:
            self._start_x()
            self._start_private_bus()
            self.start("openbox", ["openbox"], group=True)
            if tray:
                self._start_tray()
            self.set_layout(layout, variant)
        except BaseException:
            self.close()
            raise

    def close(self):
        if self._xtest:
            self._xtest.close()
            self._xtest = None
        super().close()

    def chord(self, *names):
        """Presses the keys by position (named as a US layout prints them, KEY_POSITIONS) in order
        and releases them in reverse, so the layout in force decides their text:
        chord("altgr", "q")."""
        if self._xtest is None:
            self._xtest = XTestKeys(self.env["DISPLAY"])
        self._xtest.chord([KEY_POSITIONS[name] for name in names], KEY_STEP_MS)

    def layout(self):
        """The X server's layout and variant."""
        query = self.run(["setxkbmap", "-query"]).stdout.decode()
        fields = dict(line.split(":", 1) for line in query.splitlines() if ":" in line)
        return fields.get("layout", "").strip(), fields.get("variant", "").strip()

    def _show(self, process, name, timeout):
        self.focus(wait_for(f"a window of {name}", lambda: self.window_of(process.pid), timeout=timeout))

    def type(self, text, delay_ms=30):
        self.run(["xdotool", "type", "--delay", str(int(delay_ms)), "--", text],
                 timeout=ANSWER_SECONDS + len(text) * delay_ms / 1000)

    def key(self, *keys, delay_ms=30):
        self.run(["xdotool", "key", "--delay", str(int(delay_ms))] + list(keys),
                 timeout=ANSWER_SECONDS + len(keys) * delay_ms / 1000)

    def set_layout(self, layout, variant=""):
        self.run(["setxkbmap", layout] + (["-variant", variant] if variant else []))


class XTestKeys:
    """Key presses by key code through XTEST on a display connection of our own."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise AssertionError(f"cannot open display {display}")

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def _event(self, code, press, delay_ms):
        self.xtest.XTestFakeKeyEvent(self.display, code, 1 if press else 0, 0)
        self.x11.XFlush(self.display)
        time.sleep(delay_ms / 1000)

    def chord(self, codes, delay_ms):
        for code in codes:
            self._event(code, True, delay_ms)
        for code in reversed(codes):
            self._event(code, False, delay_ms)


def ibus_component_dirs():
    """The folder of the built engine's component description, for start_ibus()."""
    if not IBUS_COMPONENT_DIR or not os.path.isfile(os.path.join(IBUS_COMPONENT_DIR, "wrenfold.xml")):
        raise AssertionError("WF_E2E_IBUS_COMPONENT_DIR must name the folder of the built wrenfold.xml")
    return [IBUS_COMPONENT_DIR]


def start_wrenfold(session, component, snippets, backend="input-method", env=None):
    """Starts wrenfold on the snippets and waits until the input-method component ("fcitx5",
    "ibus") has attached to it."""
    session.write_snippets(snippets)
    env = dict(env or {})
    runtime = session.env["XDG_RUNTIME_DIR"]
    if os.stat(runtime).st_uid != os.getuid():
        # sway's runtime folder belongs to the user sway runs as; Qt would then fall back to a
        # runtime folder shared by every test (and its single-instance socket with it).
        env["XDG_RUNTIME_DIR"] = session._folder("wrenfold-runtime", mode=0o700)
        if "WAYLAND_DISPLAY" in session.env:
            env["WAYLAND_DISPLAY"] = os.path.join(runtime, session.env["WAYLAND_DISPLAY"])
    process = session.start("wrenfold", [harness.WRENFOLD, f"--backend={backend}"], env=env, group=True)
    session.wrenfold = process

    def ready():
        if process.poll() is not None:
            raise AssertionError("wrenfold ended: " + session.log("wrenfold"))
        return f"input method attached: {component}" in session.log("wrenfold")
    wait_for(f"the {component} component attached to wrenfold", ready, timeout=20)
    return process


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
    """Headless sway (as nobody when we are root: it refuses root) with one virtual keyboard for the
    whole session, its keymap compiled from the xkb layout given."""

    app_env = {"GDK_BACKEND": "wayland", "QT_QPA_PLATFORM": "wayland",
               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
    # "force" starts an X server for X11-only windows, named to clients in sway's DISPLAY.
    xwayland = "disable"

    def focused_window_name(self):
        """The title of the window sway gives the keyboard focus, or None."""
        result = self.run(["swaymsg", "-t", "get_tree"], check=False)
        if result.returncode != 0:
            return None

        def focused(node):
            if node.get("focused"):
                return node.get("name")
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = focused(child)
                if found is not None:
                    return found
            return None
        return focused(json.loads(result.stdout))

    def __init__(self, layout="us", variant=""):
        super().__init__()
        try:
            # sway runs as nobody and must reach its runtime folder and configuration.
            os.chmod(self.root, 0o711)
            self._start_private_bus()
            self._start_sway()
            self.keyboard = VirtualKeyboard(self, layout, variant)
        except BaseException:
            self.close()
            raise

    def _start_sway(self):
        # sway's runtime folder is its own: a client's must belong to the client's user.
        runtime = self._folder("sway-runtime", mode=0o700)
        as_nobody = []
        if os.getuid() == 0:
            os.chown(runtime, NOBODY, NOBODY)
            as_nobody = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
        config = os.path.join(self.root, "sway.conf")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution 1280x800\nxwayland {self.xwayland}\ndefault_border none\n")
        self.env["SWAYSOCK"] = os.path.join(runtime, "sway-ipc.sock")
        self.start("sway", as_nobody + ["sway", "-c", config],
                   env={"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "XDG_RUNTIME_DIR": runtime,
                        "WLR_RENDERER": "pixman", "WLR_HEADLESS_OUTPUTS": "1"}, group=True)
        sway = self.processes[-1]

        def socket():
            if sway.poll() is not None:
                raise AssertionError("sway ended: " + self.log("sway"))
            found = glob.glob(os.path.join(runtime, "wayland-[0-9]"))
            return found and os.path.exists(self.env["SWAYSOCK"]) and found[0]
        # Clients find the socket by its full path, outside their own runtime folder.
        self.env["WAYLAND_DISPLAY"] = wait_for("sway's Wayland socket", socket, timeout=20)

    def set_layout(self, layout, variant=""):
        self.keyboard.set_layout(layout, variant)


class VirtualKeyboard:
    """The session's one virtual keyboard: a process of our own, driven over its stdin. With
    strokes=True it only turns text and key names into evdev key codes for the layout."""

    def __init__(self, session, layout, variant, strokes=False):
        if not VIRTUAL_KEYBOARD or not os.access(VIRTUAL_KEYBOARD, os.X_OK):
            raise AssertionError("WF_E2E_VIRTUAL_KEYBOARD must name the built virtual keyboard")
        self.session = session
        self.name = "keycodes" if strokes else "virtual-keyboard"
        argv = [VIRTUAL_KEYBOARD] + (["--strokes"] if strokes else []) + [layout, variant]
        self.process = session.start(self.name, argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, group=True)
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
                raise AssertionError("the virtual keyboard ended: " + self.session.log(self.name))
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode()

    def _expect(self, expected, timeout):
        answer = self._answer(timeout)
        if answer.split(" ", 1)[0] != expected:
            raise AssertionError(f"virtual keyboard: {answer} " + self.session.log(self.name))
        return answer[len(expected):].split()

    def _command(self, line, keys, delay_ms):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()
        return self._expect("ok", ANSWER_SECONDS + keys * delay_ms / 1000)

    def type(self, text, delay_ms):
        escaped = text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")
        return self._command(f"type {int(delay_ms)} {escaped}", len(text), delay_ms)

    def key(self, keys, delay_ms):
        return self._command(f"key {int(delay_ms)} " + " ".join(keys), len(keys), delay_ms)

    def set_layout(self, layout, variant):
        self._command(f"layout {layout} {variant}".rstrip(), 0, 0)


class Fcitx5:
    """fcitx5 with a profile of the test's own: the input methods in one group, every window
    starting with the active one and sharing it; extra addon folders (their .so and .conf files).
    Choosing the input method before the app starts is deterministic; switch() afterwards is seen
    by toolkit IM modules a moment later than fcitx5-remote reports it."""

    # fcitx5's frontend for the compositor's input-method protocol (v2: wlroots).
    wayland_frontend = "wayland_v2"

    def __init__(self, session, input_methods, addon_dirs=(), layout="us", disable=(), active=None):
        self.session = session
        active = active or input_methods[0]
        # Any session of harness.py is an X11 one.
        self.app_env = getattr(session, "fcitx5_app_env", FCITX5_X11_ENV)
        config = os.path.join(session.env["XDG_CONFIG_HOME"], "fcitx5")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "profile"), "w") as f:
            f.write(self._profile(input_methods, active, layout))
        with open(os.path.join(config, "config"), "w") as f:
            f.write("[Behavior]\nActiveByDefault=True\nShareInputState=All\nShowInputMethodInformation=False\n")
        libraries = []
        confs = os.path.join(session.env["XDG_DATA_HOME"], "fcitx5", "addon")
        os.makedirs(confs, exist_ok=True)
        for folder in addon_dirs:
            libraries.append(os.path.abspath(folder))
            for conf in glob.glob(os.path.join(folder, "*.conf")) + glob.glob(os.path.join(folder, "addon", "*.conf")):
                shutil.copy(conf, confs)
        env = {"FCITX_ADDON_DIRS": ":".join(libraries + ["/usr/lib/x86_64-linux-gnu/fcitx5"])}
        argv = ["fcitx5", "--verbose=*=4"] + (["--disable=" + ",".join(disable)] if disable else [])
        self.process = self._launch(argv, env)
        wait_for("fcitx5 on the session bus", lambda: self._remote() is not None, timeout=20)

    def _launch(self, argv, env):
        """The process whose end means fcitx5 is gone: here fcitx5 itself."""
        return self.session.start("fcitx5", argv, env=env, group=True)

    @staticmethod
    def _profile(input_methods, active, layout):
        lines = ["[Groups/0]", "Name=Default", f"Default Layout={layout}", f"DefaultIM={active}", ""]
        for index, name in enumerate(input_methods):
            lines += [f"[Groups/0/Items/{index}]", f"Name={name}", "Layout=", ""]
        return "\n".join(lines + ["[GroupOrder]", "0=Default", ""])

    def _remote(self, *arguments):
        if self.process.poll() is not None:
            raise AssertionError("fcitx5 ended: " + self.session.log("fcitx5"))
        # Asked before fcitx5 owns its name, a bus with the system's service files (harness.py's)
        # would start a second fcitx5, and one of the two would end.
        owned = self.session.run(["gdbus", "call", "--session", "-d", "org.freedesktop.DBus", "-o",
                                  "/org/freedesktop/DBus", "-m", "org.freedesktop.DBus.NameHasOwner",
                                  "org.fcitx.Fcitx5"], check=False).stdout
        if b"true" not in owned:
            return None
        result = self.session.run(["fcitx5-remote"] + list(arguments), check=False)
        return result.stdout.decode().strip() if result.returncode == 0 else None

    def focused_context(self):
        return None

    def wait_focus(self, programs, before, toolkit, hidden):
        """Until the program's IM module has an input context (Qt's on X11 takes the focus with the
        first key), or the Wayland input method's (which names no program) has the focus: before
        that, keys pass fcitx5 by."""
        seen = []

        def focused():
            info = self.session.run(["gdbus", "call", "--session", "-d", "org.fcitx.Fcitx5", "-o", "/controller",
                                     "-m", "org.fcitx.Fcitx.Controller1.DebugInfo"], check=False).stdout.decode()
            seen[:] = [info]
            return any(program in programs or (frontend == self.wayland_frontend and focus == "1")
                       for program, frontend, focus in
                       re.findall(r"program:(\S*) frontend:(\S+) cap:\S+ focus:(\d)", info))
        try:
            wait_for("fcitx5's input context of the focused window", focused)
        except harness.Timeout:
            raise harness.Timeout(f"no input context of {programs} has fcitx5's focus: {seen}")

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


class GnomeSession(ImSession):
    """Headless gnome-shell on a stand-in system bus, settings in a keyfile of its own, the input
    sources given (("xkb", "de"), ("ibus", ENGINE)...), ibus-daemon started before the shell with
    the extra component folders; the shell picks the engine from the sources. Keys through
    Mutter's RemoteDesktop D-Bus API, as the xkb layout given (that of the sources) types them."""

    app_env = {"GDK_BACKEND": "wayland", "QT_QPA_PLATFORM": "wayland",
               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
    # GTK reaches IBus through text-input-v3 and the shell; Qt 6.4 needs IBus's own module.
    ibus_app_env = {"QT_IM_MODULE": "ibus"}
    display_name = "wf-e2e-wayland"

    def __init__(self, sources=(("xkb", "us"),), layout="us", variant="", component_dirs=()):
        super().__init__()
        try:
            self.env["GSETTINGS_BACKEND"] = "keyfile"
            self._start_private_bus()
            config = os.path.join(self.root, "system-bus.conf")
            with open(config, "w") as f:
                f.write(BUS_CONFIG.format(runtime=self.env["XDG_RUNTIME_DIR"], services=self._folder("no-services")))
            # Without a system bus the shell aborts in its login-manager code.
            self._start_session_bus(config, "DBUS_SYSTEM_BUS_ADDRESS", "system-bus")
            sources_text = "[" + ", ".join(f"('{kind}', '{name}')" for kind, name in sources) + "]"
            self.run(["gsettings", "set", "org.gnome.desktop.input-sources", "sources", sources_text])
            self.run(["gsettings", "set", "org.gnome.desktop.interface", "enable-animations", "false"])
            self.env["WAYLAND_DISPLAY"] = self.display_name
            self.start_ibus(component_dirs=component_dirs)
            self._start_shell()
            self.keyboard = RemoteDesktopKeyboard(self, layout, variant)
        except BaseException:
            self.close()
            raise

    def _gdbus(self, *arguments):
        return self.run(["gdbus", "call", "--session"] + list(arguments), check=False)

    # The shell's own X server for X11 programs (Xwayland).
    xwayland = False

    def _start_shell(self, env=None):
        shell = self.start("gnome-shell", ["gnome-shell", "--headless", "--wayland"] +
                           ([] if self.xwayland else ["--no-x11"]) +
                           [f"--wayland-display={self.display_name}", "--virtual-monitor", "1280x800"],
                           env=env, group=True)

        def answering():
            if shell.poll() is not None:
                raise AssertionError("gnome-shell ended: " + self.log("gnome-shell"))
            return self._overview_active() is not None
        wait_for("gnome-shell on the session bus", answering, timeout=60)

    def _overview_active(self):
        result = self._gdbus("-d", "org.gnome.Shell", "-o", "/org/gnome/Shell", "-m",
                             "org.freedesktop.DBus.Properties.Get", "org.gnome.Shell", "OverviewActive")
        return None if result.returncode != 0 else b"true" in result.stdout

    def _show(self, process, name, timeout):
        # The shell opens its overview, which holds the keyboard focus, when its start-up ends,
        # maybe after the window maps: close it until the window's field has the focus.
        def focused():
            if self._overview_active():
                self._gdbus("-d", "org.gnome.Shell", "-o", "/org/gnome/Shell", "-m",
                            "org.freedesktop.DBus.Properties.Set", "org.gnome.Shell", "OverviewActive", "<false>")
            try:
                return AccessibleText(self, process.pid, focused=True, timeout=0)
            except harness.Timeout:
                return None
        wait_for(f"{name} focused, out of the overview", focused, timeout)


class RemoteDesktopKeyboard:
    """Keys through a RemoteDesktop session of Mutter's, on a bus connection of our own (the
    session lives as long as the connection). Key codes, with the modifiers pressed around each
    key: with Mutter's keysym calls the app sees some level modifiers too late (gGgg for GGGG)."""

    def __init__(self, session, layout, variant):
        from gi.repository import Gio
        self.codes = VirtualKeyboard(session, layout, variant, strokes=True)
        self.bus = Gio.DBusConnection.new_for_address_sync(
            session.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        self.path = self._call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                               "CreateSession", None)[0]
        self._call(self.path, "org.gnome.Mutter.RemoteDesktop.Session", "Start", None)
        # The first event of a session is lost.
        self._press(self.codes.key(["Shift_L"], 0), 0)

    def _call(self, path, interface, method, parameters):
        result = self.bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, interface, method, parameters,
                                    None, 0, int(ANSWER_SECONDS * 1000), None)
        return result.unpack()

    def _notify(self, keycode, pressed):
        from gi.repository import GLib
        self._call(self.path, "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeycode",
                   GLib.Variant("(ub)", (keycode, pressed)))

    def _press(self, strokes, delay_ms):
        for index, stroke in enumerate(strokes):
            *modifiers, key = [int(code) for code in stroke.split("+")]
            if index > 0 and not held:
                time.sleep(delay_ms / 1000)
            for modifier in modifiers:
                self._notify(modifier, True)
            self._notify(key, True)
            self._notify(key, False)
            held = bool(modifiers)
            if held:
                # The shell hands the key to IBus and on to the app later than the modifiers:
                # held for a moment as a typist does, or the app sees the key without them.
                time.sleep(max(delay_ms, MODIFIER_HOLD_MS) / 1000)
            for modifier in reversed(modifiers):
                self._notify(modifier, False)

    def type(self, text, delay_ms):
        self._press(self.codes.type(text, 0), delay_ms)

    def key(self, keys, delay_ms):
        self._press(self.codes.key(keys, 0), delay_ms)


class IBus:
    """ibus-daemon with components from the system and from extra folders, the engine given
    selected for every window; no panel, no emoji extension, no cache."""

    def __init__(self, session, engine, component_dirs):
        self.session = session
        self.app_env = session.ibus_app_env
        path = ":".join(["/usr/share/ibus/component"] + [os.path.abspath(d) for d in component_dirs])
        self.process = session.start("ibus-daemon", ["ibus-daemon", "--panel=disable", "--emoji-extension=disable",
                                                     "--cache=none", "--replace", "--verbose"],
                                     env={"IBUS_COMPONENT_PATH": path}, group=True)
        wait_for("ibus-daemon", lambda: self._ibus("address") is not None, timeout=20)
        if engine:
            self.switch(engine)

    def _ibus(self, *arguments):
        if self.process.poll() is not None:
            raise AssertionError("ibus-daemon ended: " + self.session.log("ibus-daemon"))
        result = self.session.run(["ibus"] + list(arguments), check=False)
        return result.stdout.decode().strip() if result.returncode == 0 else None

    def current(self):
        return self._ibus("engine")

    def switch(self, engine):
        def switched():
            # Without an X display the call fails in its setxkbmap step after setting the engine.
            self._ibus("engine", engine)
            return self.current() == engine
        wait_for(f"the IBus engine {engine}", switched)

    def focused_context(self):
        """The object path of the input context that has IBus's focus."""
        address = self._ibus("address")
        result = self.session.run(["gdbus", "call", "--address", address, "-d", "org.freedesktop.IBus",
                                   "-o", "/org/freedesktop/IBus", "-m", "org.freedesktop.DBus.Properties.Get",
                                   "org.freedesktop.IBus", "CurrentInputContext"], check=False)
        found = re.search(r"'(/org/freedesktop/IBus/InputContext_\d+)'", result.stdout.decode())
        return found.group(1) if found else None

    def wait_focus(self, programs, before, toolkit, hidden):
        """Until another input context than before has the focus: the new window's, whose keys
        reach the engine from then on. On GNOME the shell's one context serves every GTK window;
        IBus's IM modules keep hidden fields to themselves."""
        if hidden and (toolkit == "qt" or not isinstance(self.session, GnomeSession)):
            return
        shared = toolkit == "gtk" and isinstance(self.session, GnomeSession)
        wait_for(f"IBus's focus on an input context of {programs}",
                 lambda: self.focused_context() not in (None, None if shared else before))

    def log(self):
        return self.session.log("ibus-daemon")

    def stop(self):
        self.session.stop(self.process)
