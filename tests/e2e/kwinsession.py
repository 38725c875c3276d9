"""A headless KWin session (KDE Plasma's compositor) for input-method tests: KWin starts fcitx5 as
its input method, as Plasma's Virtual Keyboard setting makes it do (only that child gets KWin's
input-method protocol), and keys come through KWin's fake-input protocol, which feeds the
compositor's own input chain as a real keyboard does.

    session = KWinSession()
    fcitx5 = session.start_fcitx5(["keyboard-us"], addon_dirs=[...])   # starts KWin with it
    app = session.start_app("gtk:text"); session.type(".ty", delay_ms=12)
"""
import os
import shutil
import subprocess
import unittest

import imsession
from harness import wait_for

FAKE_INPUT_KEYBOARD = os.environ.get("WF_E2E_FAKE_INPUT_KEYBOARD", "")
KWIN = "/usr/bin/kwin_wayland"
SOCKET = "wf-e2e-kwin"
START_SECONDS = 60


class KWinSession(imsession.ImSession):
    """KWin on a virtual output, no lock screen, no global shortcuts, no Xwayland, nothing of the
    user's Plasma settings (its configuration is the session's own). KWin starts with the input
    method, in start_fcitx5()."""

    app_env = {"GDK_BACKEND": "wayland", "QT_QPA_PLATFORM": "wayland",
               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
    # Plasma's own path: GTK through text-input-v3, Qt through text-input-v2, no toolkit module.
    fcitx5_app_env = {}

    def __init__(self):
        super().__init__()
        self.kwin = None
        try:
            self._start_private_bus()
        except BaseException:
            self.close()
            raise

    def start_fcitx5(self, input_methods, active=None, addon_dirs=(), layout="us", disable=()):
        if layout != "us":
            raise ValueError("KWin sessions type with the us layout only")
        self.input_method = KWinFcitx5(self, input_methods, addon_dirs, layout, disable, active)
        self.keyboard = FakeInputKeyboard(self, layout)
        return self.input_method

    def start_kwin(self, input_method_argv, input_method_env):
        """Starts KWin with the input method's command line; returns once its socket answers.
        Skips the test when KWin cannot run on this machine at all."""
        if not os.path.exists(KWIN):
            raise AssertionError(f"{KWIN} is missing: install the kwin-wayland package")
        # The installed binary carries file capabilities, which block its start where the test
        # runs (a container, a user without them): a copy has none, and KWin reads its own name.
        folder = self._folder("kwin-bin")
        binary = os.path.join(folder, "kwin_wayland")
        shutil.copy(KWIN, binary)
        wrapper = os.path.join(folder, "input-method")
        log = os.path.join(self.root, "fcitx5.log")
        with open(wrapper, "w") as f:
            # KWin starts the input method itself: it must end with KWin, and log where we read.
            f.write("#!/bin/sh\nexec setpriv --pdeathsig KILL -- " +
                    " ".join(f"'{word}'" for word in input_method_argv) + f" >> '{log}' 2>&1\n")
        os.chmod(wrapper, 0o755)
        # Nothing to wait for: no animations; no window decorations (Plasma's theme is not here).
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "kwinrc"), "w") as f:
            f.write("[Compositing]\nAnimationSpeed=0\n[org.kde.kdecoration2]\nNoPlugin=true\n")
        runtime = self.env["XDG_RUNTIME_DIR"]
        # Every client may use fake input (the tests' keys); software compositing (no GPU here).
        env = dict(input_method_env, KWIN_WAYLAND_NO_PERMISSION_CHECKS="1", KWIN_COMPOSE="Q")
        self.kwin = self.start("kwin", [binary, "--virtual", "--socket", SOCKET, "--width", "1280", "--height", "800",
                                        "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities",
                                        "--inputmethod", wrapper], env=env, group=True)

        def listening():
            if self.kwin.poll() is not None:
                self._kwin_ended()
            return os.path.exists(os.path.join(runtime, SOCKET))
        wait_for("KWin's Wayland socket", listening, timeout=START_SECONDS)
        self.env["WAYLAND_DISPLAY"] = SOCKET
        return self.kwin

    def _kwin_ended(self):
        log = self.log("kwin")
        # A folder mounted noexec, or a policy that forbids running copied programs: nothing the
        # project can change.
        if "failed to execute" in log:
            raise unittest.SkipTest("KWin cannot be run on this machine: " + log[-800:])
        raise AssertionError("KWin ended: " + log)


class KWinFcitx5(imsession.Fcitx5):
    """fcitx5 as KWin's input method: KWin starts it, with the environment KWin has (so the addon
    folders are given to KWin)."""

    # KWin speaks input-method-v1.
    wayland_frontend = "wayland"

    def _launch(self, argv, env):
        # The addon's own steps in the log too: what it waited for, what it replaced.
        argv = [word.replace("--verbose=*=4", "--verbose=*=4,wrenfold=5") for word in argv]
        return self.session.start_kwin(argv, env)

    def log(self):
        return self.session.log("fcitx5")

    def stop(self):
        raise AssertionError("fcitx5 belongs to KWin in a KWin session: end the session instead")


class FakeInputKeyboard(imsession.VirtualKeyboard):
    """Keys through KWin's fake-input protocol, by evdev key code: the virtual keyboard's stroke
    mode turns text and key names into codes for the layout, which is also KWin's."""

    def __init__(self, session, layout):
        if not FAKE_INPUT_KEYBOARD or not os.access(FAKE_INPUT_KEYBOARD, os.X_OK):
            raise AssertionError("WF_E2E_FAKE_INPUT_KEYBOARD must name the built fake-input keyboard")
        self.codes = imsession.VirtualKeyboard(session, layout, "", strokes=True)
        self.session = session
        self.name = "fake-input-keyboard"
        self.process = session.start(self.name, [FAKE_INPUT_KEYBOARD], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     group=True)
        self.pending = b""
        self._expect("ready", imsession.ANSWER_SECONDS)

    def _strokes(self, strokes, delay_ms):
        return self._command(f"strokes {int(delay_ms)} " + " ".join(strokes), len(strokes), delay_ms)

    def type(self, text, delay_ms):
        return self._strokes(self.codes.type(text, 0), delay_ms)

    def key(self, keys, delay_ms):
        return self._strokes(self.codes.key(keys, 0), delay_ms)

    def set_layout(self, layout, variant):
        raise ValueError("KWin sessions type with the us layout only")
