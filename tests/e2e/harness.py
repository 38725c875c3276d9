"""A private X desktop for one end-to-end test: Xvfb, a session bus, openbox, a tray, the real
wrenfold program and real applications, each with folders of its own. Every wait polls with a
deadline. Everything started here is ended here, by its process id."""
import datetime
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
WRENFOLD = os.environ.get("WF_E2E_WRENFOLD", "")
CLIPBOARD_OWNER = os.environ.get("WF_E2E_CLIPBOARD_OWNER", "")
POLL_SECONDS = 0.02


def with_the_test(argv, signal_name="KILL"):
    """Everything a test starts gets the signal when the test's process dies (a ctest timeout, a
    crash) before its cleanup could run."""
    prefix = ["setpriv", "--pdeathsig", signal_name]
    return prefix + (argv[1:] if argv[0] == "setpriv" else ["--"] + argv)


class Timeout(AssertionError):
    pass


def wait_for(what, probe, timeout=10.0):
    """Polls probe() until it gives a true value, which is returned."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = probe()
        if last:
            return last
        if time.monotonic() > deadline:
            raise Timeout(f"timed out after {timeout} s waiting for {what} (last seen: {last!r})")
        time.sleep(POLL_SECONDS)


def snippet(abbreviation, content, label="", enabled=True, use_count=0):
    return {"id": str(uuid.uuid4()).upper(), "abbreviation": abbreviation, "label": label,
            "content": content, "enabled": enabled, "useCount": use_count}


class Session:
    """Folders of its own, the processes started in them and their logs."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="wf-e2e-")
        self.processes = []
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self._folder("home"),
            "XDG_DATA_HOME": self._folder("data"),
            "XDG_CONFIG_HOME": self._folder("config"),
            "XDG_CACHE_HOME": self._folder("cache"),
            "XDG_RUNTIME_DIR": self._folder("runtime", mode=0o700),
            "LANG": "C.UTF-8",
            "TZ": os.environ.get("TZ", "Europe/Berlin"),
            # GTK applications keep their settings in memory, not in a shared dconf.
            "GSETTINGS_BACKEND": "memory",
            "NO_AT_BRIDGE": "0",
        }

    # --- processes -------------------------------------------------------------------------

    def _folder(self, name, mode=0o755):
        path = os.path.join(self.root, name)
        os.makedirs(path, mode=mode, exist_ok=True)
        os.chmod(path, mode)
        return path

    def start(self, name, argv, env=None, stdout=None, stdin=subprocess.DEVNULL, group=False, on_test_death="KILL"):
        """on_test_death: the signal the process gets if the test dies; TERM for one that must end
        what it started itself."""
        log = open(os.path.join(self.root, f"{name}.log"), "ab")
        process = subprocess.Popen(with_the_test(argv, on_test_death), env=dict(self.env, **(env or {})), stdin=stdin,
                                   stdout=stdout if stdout is not None else log, stderr=log,
                                   start_new_session=group)
        process.wf_name = name
        process.wf_group = group
        self.processes.append(process)
        return process

    def stop(self, process):
        if process.poll() is None:
            try:
                if process.wf_group:
                    os.killpg(process.pid, signal.SIGTERM)
                else:
                    process.terminate()
                process.wait(timeout=5)
            except (subprocess.TimeoutExpired, ProcessLookupError):
                if process.wf_group:
                    try:
                        os.killpg(process.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                else:
                    process.kill()
                process.wait(timeout=5)
        elif process.wf_group:
            # Services the bus started live on in its process group.
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass

    def close(self):
        for process in reversed(self.processes):
            self.stop(process)
        self.processes.clear()
        if os.environ.get("WF_E2E_KEEP") is None:
            shutil.rmtree(self.root, ignore_errors=True)
        else:
            print(f"kept {self.root}")

    def log(self, name):
        try:
            with open(os.path.join(self.root, f"{name}.log"), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def run(self, argv, check=True, input=None, timeout=10):
        return subprocess.run(argv, env=self.env, input=input, capture_output=True, check=check,
                              timeout=timeout)

    def _start_x(self):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.root, "xvfb.log"), "ab")
        process = subprocess.Popen(with_the_test(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                                                  "-nolisten", "tcp", "-noreset"]),
                                   pass_fds=(write_end,), stdout=log, stderr=log, env=self.env)
        process.wf_name, process.wf_group = "xvfb", False
        self.processes.append(process)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start: " + self.log("xvfb"))
                number += chunk
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_session_bus(self, config=None, variable="DBUS_SESSION_BUS_ADDRESS", name="dbus"):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.root, f"{name}.log"), "ab")
        kind = [f"--config-file={config}"] if config else ["--session"]
        process = subprocess.Popen(with_the_test(["dbus-daemon"] + kind + ["--nofork", f"--print-address={write_end}"]),
                                   pass_fds=(write_end,), stdout=log, stderr=log, env=self.env,
                                   start_new_session=True)
        process.wf_name, process.wf_group = name, True
        self.processes.append(process)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            address = pipe.readline().decode().strip()
        if not address:
            raise RuntimeError(f"the bus {name} did not start: " + self.log(name))
        self.env[variable] = address

    # --- the snippets file ---------------------------------------------------------------

    @property
    def snippets_path(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "Wrenfold", "snippets.json")

    def write_snippets(self, snippets):
        os.makedirs(os.path.dirname(self.snippets_path), exist_ok=True)
        with open(self.snippets_path, "w", encoding="utf-8") as f:
            json.dump(snippets, f, indent=2, sort_keys=True, ensure_ascii=False)

    def read_snippets(self):
        with open(self.snippets_path, encoding="utf-8") as f:
            return json.load(f)

    def use_counts(self):
        return {s["abbreviation"]: s["useCount"] for s in self.read_snippets()}

    @property
    def settings_path(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "Wrenfold", "settings.json")

    def write_settings(self, settings):
        os.makedirs(os.path.dirname(self.settings_path), exist_ok=True)
        with open(self.settings_path, "w", encoding="utf-8") as f:
            json.dump(settings, f)

    def read_settings(self):
        """The settings file's members; none before the program first wrote it."""
        try:
            with open(self.settings_path, encoding="utf-8") as f:
                return json.load(f)
        except FileNotFoundError:
            return {}

    # --- X11 windows -----------------------------------------------------------------------

    def window_of(self, pid, visible=True):
        argv = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + ["--pid", str(pid)]
        result = self.run(argv, check=False)
        windows = result.stdout.split()
        return windows[-1].decode() if windows else None

    def focus(self, window):
        def focused():
            self.run(["xdotool", "windowactivate", window], check=False)
            return self.run(["xdotool", "getwindowfocus"], check=False).stdout.strip().decode() == window
        wait_for(f"the focus on window {window}", focused)

    def xdotool(self, *arguments):
        """xdotool's answer as words (window ids), none when it fails."""
        return self.run(["xdotool"] + list(arguments), check=False).stdout.decode().split()

    # --- the tray --------------------------------------------------------------------------

    def _start_tray(self):
        self.start("trayer", ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                              "--width", "120", "--height", "24"], group=True)
        wait_for("the system tray", self._tray_window)

    def _tray_window(self):
        return self.xdotool("search", "--classname", "trayer") != []

    def _ancestors(self, window):
        chain = []
        current = window
        while len(chain) < 20:
            lines = self.run(["xwininfo", "-children", "-id", current], check=False).stdout.decode()
            parent = next((line.split()[3] for line in lines.splitlines()
                           if line.strip().startswith("Parent window id:")), None)
            if parent in (None, "0x0"):
                break
            chain.append(int(parent, 16))
            current = parent
        return chain

    def tray_icon(self):
        """The wrenfold window that the tray host has taken in, if there is one."""
        # The tray host's panel names itself by class, its other windows by instance name.
        tray_windows = {int(w) for w in self.xdotool("search", "--class", "trayer") +
                        self.xdotool("search", "--classname", "trayer")}
        for window in self.xdotool("search", "--onlyvisible", "--classname", "wrenfold"):
            if tray_windows.intersection(self._ancestors(hex(int(window)))):
                return window
        return None

    def open_tray_menu(self, wrenfold):
        """Clicks wrenfold's icon and waits for its menu; gives the icon's window."""
        icon = wait_for("wrenfold's icon in the tray", self.tray_icon)
        self.run(["xdotool", "mousemove", "--window", icon, "8", "8", "click", "1"])
        wait_for("the tray menu", lambda: self.tray_menu(wrenfold, icon))
        return icon

    def tray_menu(self, wrenfold, icon):
        """The visible windows of the wrenfold process but its icon: the menu, when it is open."""
        return [w for w in self.xdotool("search", "--onlyvisible", "--pid", str(wrenfold.pid)) if w != icon]

    def choose_in_tray_menu(self, wrenfold, *keys):
        """Opens the tray menu of the wrenfold process with a click on its icon and walks it with
        keys."""
        self.open_tray_menu(wrenfold)
        self.key(*keys)

    # --- the clipboard ---------------------------------------------------------------------

    def clipboard(self, target="text/plain", selection="clipboard"):
        result = self.run(["xclip", "-o", "-selection", selection, "-t", target], check=False)
        return result.stdout if result.returncode == 0 else None

    def clipboard_targets(self):
        result = self.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"], check=False)
        return result.stdout.decode(errors="replace").split() if result.returncode == 0 else []

    def copy_text(self, text):
        """Copies plain text as a toolkit application does (text/plain and the X text targets),
        from an owner that stays alive."""
        return self.copy_formats({"text/plain": text.encode()})

    def copy_with_xclip(self, text):
        """Copies text as xclip does: UTF8_STRING only, from an owner that ends once another
        program takes the clipboard."""
        process = self.start("xclip", ["xclip", "-quiet", "-selection", "clipboard", "-i"],
                             stdin=subprocess.PIPE)
        process.stdin.write(text.encode())
        process.stdin.close()
        wait_for("the copied text on the clipboard",
                 lambda: self.clipboard("UTF8_STRING") == text.encode())
        return process

    def _owner_arguments(self, formats):
        arguments = []
        for mime, data in formats.items():
            path = os.path.join(self.root, f"format-{uuid.uuid4().hex}")
            with open(path, "wb") as f:
                f.write(data)
            arguments.append(f"{mime}={path}")
        return arguments

    def copy_formats(self, formats, answering=()):
        """Copies one item with several formats ({mime type: bytes}) from an owner that stays;
        `answering` are the owner's options on how it answers (--answer-after-ms N, --silent)."""
        process = self.start("clipboard-owner", [CLIPBOARD_OWNER] + list(answering) + self._owner_arguments(formats),
                             stdout=subprocess.PIPE)
        if process.stdout.readline().strip() != b"owned":
            raise AssertionError("the clipboard owner failed: " + self.log("clipboard-owner"))
        if not answering:
            first_mime, first_data = next(iter(formats.items()))
            wait_for("the copied formats on the clipboard", lambda: self.clipboard(first_mime) == first_data)
        return process

    def prepare_copy(self, formats):
        """An owner that copies when its copy() is called, within a few milliseconds."""
        process = self.start("clipboard-owner", [CLIPBOARD_OWNER, "--on-line"] + self._owner_arguments(formats),
                             stdout=subprocess.PIPE, stdin=subprocess.PIPE)
        if process.stdout.readline().strip() != b"ready":
            raise AssertionError("the clipboard owner failed: " + self.log("clipboard-owner"))

        def copy():
            process.stdin.write(b"copy\n")
            process.stdin.flush()
            if process.stdout.readline().strip() != b"owned":
                raise AssertionError("the clipboard owner failed: " + self.log("clipboard-owner"))
        process.copy = copy
        return process


class Desktop(Session):
    def __init__(self):
        super().__init__()
        self.wrenfold = None
        try:
            self._start_x()
            self._start_session_bus()
            self.start("openbox", ["openbox"])
            # With a tray, wrenfold keeps its editor closed and the focus stays with the test's apps.
            self._start_tray()
        except BaseException:
            self.close()
            raise

    # --- wrenfold --------------------------------------------------------------------------

    def start_wrenfold(self, snippets=None):
        if snippets is not None:
            self.write_snippets(snippets)
        self.wrenfold = self.start("wrenfold", [WRENFOLD])
        # The tray icon comes after the controller, which starts the keyboard tap first.
        wait_for("wrenfold's tray icon", lambda: self.wrenfold.poll() is None and self.window_of(
            self.wrenfold.pid, visible=False), timeout=15)
        if self.wrenfold.poll() is not None:
            raise AssertionError("wrenfold ended: " + self.log("wrenfold"))
        return self.wrenfold

    # --- notifications ---------------------------------------------------------------------

    def start_notification_service(self):
        """dunst, as a desktop without a shell of its own runs it, answering on the session bus."""
        self.start("dunst", ["dunst"])
        wait_for("the notification service", lambda: self.run(["dunstctl", "is-paused"], check=False).returncode == 0)

    def notifications(self):
        """(summary, body) of every notice the service was given, oldest first; closes those shown."""
        self.run(["dunstctl", "close-all"], check=False)
        history = json.loads(self.run(["dunstctl", "history"]).stdout)
        return [(entry["summary"]["data"], entry["body"]["data"]) for entry in reversed(history["data"][0])]

    def wait_notification(self, words, timeout=10):
        """The first notice whose body holds these words, once the service has it."""
        return wait_for(f"a notice saying {words!r}", lambda: next(
            (notice for notice in self.notifications() if words in notice[1]), None), timeout=timeout)

    # --- windows and keys ------------------------------------------------------------------

    def start_app(self, name, argv, env=None, window_timeout=20):
        process = self.start(name, argv, env=env)
        window = wait_for(f"a window of {name}", lambda: self.window_of(process.pid), timeout=window_timeout)
        self.focus(window)
        return process, window

    def start_mousepad(self, empty=True):
        """Mousepad, focused and taking keys: its process, window and text over AT-SPI."""
        process, window = self.start_app("mousepad", ["mousepad", "--disable-server"])
        editor = AccessibleText(self, process.pid)
        # The first keys can be lost while the window settles: type until one arrives.
        wait_for("mousepad taking keys", lambda: self.type("#") or editor.text().startswith("#"))
        if empty:
            self.key("ctrl+a", "BackSpace")
            editor.wait_text("")
        return process, window, editor

    def type(self, text, delay_ms=30):
        self.run(["xdotool", "type", "--delay", str(delay_ms), text])

    def key(self, *keys):
        self.run(["xdotool", "key", "--delay", "30"] + list(keys))

    def set_layout(self, *arguments):
        self.run(["setxkbmap"] + list(arguments))

    def wait_expansion_done(self, inserted, previous):
        """The expansion's last step gives the previous clipboard back: seeing the inserted text
        on the clipboard and then the previous one again means the paste and the caret moves
        are over."""
        wait_for("the snippet text on the clipboard", lambda: self.clipboard() == inserted.encode())
        wait_for("the previous clipboard back", lambda: self.clipboard() == previous.encode())

    def wait_clipboard_taken_and_back(self, previous, timeout=10.0):
        """An expansion took the clipboard (for whatever text) and gave the previous one back."""
        wait_for("an expansion taking the clipboard", lambda: self.clipboard() != previous.encode(), timeout)
        wait_for("the previous clipboard back", lambda: self.clipboard() == previous.encode(), timeout)

    def assert_clipboard_stays(self, expected, seconds=0.8):
        """No expansion starts for a while: an expansion would take the clipboard."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            seen = self.clipboard()
            if seen != expected.encode():
                raise AssertionError(f"the clipboard changed to {seen!r}: an expansion started")
            time.sleep(POLL_SECONDS)

    # --- reading an application's text -----------------------------------------------------

    def select_all_text(self):
        """The focused editor's whole text, through select-all and copy (changes the clipboard)."""
        marker = ("wf-e2e-" + uuid.uuid4().hex).encode()
        self.copy_text(marker.decode())
        self.key("ctrl+a", "ctrl+c")

        def copied():
            data = self.clipboard()
            return data if data not in (None, marker) else None

        text = wait_for("the editor's text on the clipboard", copied, timeout=5)
        self.key("ctrl+End")
        return text.decode()


_atspi_bus = None


class AccessibleText:
    """The text of an application's editable text widget (with focused=True: the one that has the
    keyboard focus), read over AT-SPI without touching the clipboard or the keyboard."""

    def __init__(self, desktop, pid, focused=False, timeout=20):
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = desktop.env["DBUS_SESSION_BUS_ADDRESS"]
        # On Wayland the accessibility bus is found over the session bus, not the X root window.
        if "DISPLAY" in desktop.env:
            os.environ["DISPLAY"] = desktop.env["DISPLAY"]
        else:
            os.environ.pop("DISPLAY", None)
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        global _atspi_bus
        if _atspi_bus not in (None, os.environ["DBUS_SESSION_BUS_ADDRESS"]):
            # libatspi keeps the first accessibility bus it finds for the whole process.
            raise AssertionError("AT-SPI reads one session per process: run one test per process "
                                 "(ctest does)")
        _atspi_bus = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        self.atspi = Atspi
        self.pid = pid
        self.roles = {Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.PASSWORD_TEXT}
        self.states = [Atspi.StateType.EDITABLE] + ([Atspi.StateType.FOCUSED] if focused else [])
        what = "focused" if focused else "editable"
        self.widget = wait_for(f"the application's {what} text widget over AT-SPI", self._find, timeout)

    def _find(self):
        desktop = self.atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            if app is not None and app.get_process_id() == self.pid:
                found = self._search(app, 0)
                if found is not None:
                    return found
        return None

    def _search(self, node, depth):
        if node is None or depth > 40:
            return None
        try:
            if node.get_role() in self.roles and all(node.get_state_set().contains(state)
                                                       for state in self.states):
                return node
            for index in range(node.get_child_count()):
                found = self._search(node.get_child_at_index(index), depth + 1)
                if found is not None:
                    return found
        except Exception:
            return None
        return None

    def text(self):
        return self.atspi.Text.get_text(self.widget, 0, -1)

    def caret(self):
        return self.atspi.Text.get_caret_offset(self.widget)

    def description(self):
        return self.widget.get_description()

    def selections(self):
        return self.atspi.Text.get_n_selections(self.widget)

    def wait_text(self, expected, timeout=10):
        seen = []
        try:
            wait_for(f"the text {expected!r}", lambda: seen.append(self.text()) or seen[-1] == expected, timeout)
        except Timeout as timeout_error:
            raise Timeout(f"{timeout_error}; the field holds {seen[-1]!r}") from None


def start_featherpad(desktop):
    """Featherpad, focused, empty and taking keys; gives what start_app gives."""
    started = desktop.start_app("featherpad", ["featherpad", "--standalone"])

    # The first keys can be lost while the window settles: type until one arrives.
    def takes_keys():
        desktop.type("#")
        return desktop.select_all_text().startswith("#")
    wait_for("featherpad taking keys", takes_keys)
    desktop.key("ctrl+a", "BackSpace")
    return started


def png_image(width=3, height=2):
    """A small RGB PNG, made here so its bytes are known exactly."""
    import struct
    import zlib

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + b"".join(bytes((x * 80, y * 120, 200)) for x in range(width))
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def today_texts():
    """Today's date as "dd MMM yyyy", and tomorrow's in case the test runs over midnight."""
    now = datetime.datetime.now()
    return {day.strftime("%d %b %Y") for day in (now, now + datetime.timedelta(minutes=1))}


class DesktopTest(unittest.TestCase):
    def setUp(self):
        if not WRENFOLD or not os.access(WRENFOLD, os.X_OK):
            self.fail("WF_E2E_WRENFOLD must name the built wrenfold program")
        self.desktop = Desktop()
        self.addCleanup(self._close)

    def _close(self):
        # ctest shows this only when the test fails.
        print("--- wrenfold's output ---\n" + self.desktop.log("wrenfold"))
        self.desktop.close()
