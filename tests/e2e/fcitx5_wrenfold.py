"""The real wrenfold program beside a real fcitx5 that loads the built addon, in any session of
imsession.py or harness.py: snippets of the test's own, the program started and attached."""
import os

import harness
from harness import snippet, wait_for

ADDON = os.environ.get("WF_E2E_FCITX5_ADDON", "")

SNIPPETS = [
    snippet(".ty", "Thank you!"),
    snippet(".dt", "{date}"),
    snippet(".cur", "a{cursor}bc"),
    snippet(".caf\u00e9", "coffee"),
    snippet(".wu", "ready"),
]


def use_counts(session):
    return {s["abbreviation"]: s["useCount"] for s in session.read_snippets()}


def attached(session):
    return "Wrenfold input method attached: fcitx5" in session.log("wrenfold")


def start_wrenfold(session, snippets=SNIPPETS, backend="input-method"):
    """Starts wrenfold and waits until the addon in fcitx5 has attached to it."""
    session.write_snippets(snippets)
    env = {}
    runtime = session.env["XDG_RUNTIME_DIR"]
    if os.stat(runtime).st_uid != os.getuid():
        # sway's runtime folder belongs to the user sway runs as; Qt would then fall back to a
        # runtime folder shared by every test (and its single-instance socket with it).
        env["XDG_RUNTIME_DIR"] = session._folder("wrenfold-runtime", mode=0o700)
        if "WAYLAND_DISPLAY" in session.env:
            env["WAYLAND_DISPLAY"] = os.path.join(runtime, session.env["WAYLAND_DISPLAY"])
    process = session.start("wrenfold", [harness.WRENFOLD, f"--backend={backend}"], env=env, group=True)

    def ready():
        if process.poll() is not None:
            raise AssertionError("wrenfold ended: " + session.log("wrenfold"))
        return attached(session)
    wait_for("the addon attached to wrenfold", ready, timeout=20)
    return process


def wait_expanding(session, field):
    """Types the warm-up abbreviation until it expands, then empties the field: until then the
    toolkit may still send keys past fcitx5 while it sets up its input context."""
    def expanded():
        session.type(".wu")
        try:
            wait_for("the warm-up expansion", lambda: field.text().endswith("ready"), timeout=1)
            return True
        except harness.Timeout:
            session.key("ctrl+a", "BackSpace")
            return False
    wait_for("the field expanding through fcitx5", expanded, timeout=20)
    session.key("ctrl+a", "BackSpace")
    wait_for("the field emptied", lambda: field.text() == "")


def fcitx5_addon_dirs():
    if not ADDON or not os.path.exists(os.path.join(ADDON, "wrenfold.so")):
        raise AssertionError("WF_E2E_FCITX5_ADDON must name the folder of the built wrenfold.so")
    return [ADDON]


def wait_text(field, expected, timeout=10):
    """Waits until the field (over AT-SPI) shows the text; a failure says what it shows."""
    seen = [None]

    def shows():
        seen[0] = field.text()
        return seen[0] == expected
    try:
        wait_for(f"the text {expected!r}", shows, timeout)
    except harness.Timeout:
        raise AssertionError(f"the field shows {seen[0]!r}, not {expected!r}") from None


def _xdotool(desktop, *arguments):
    return desktop.run(["xdotool"] + list(arguments), check=False).stdout.decode().split()


def _ancestors(desktop, window):
    chain = []
    current = window
    while len(chain) < 20:
        lines = desktop.run(["xwininfo", "-children", "-id", current], check=False).stdout.decode()
        parent = next((line.split()[3] for line in lines.splitlines()
                       if line.strip().startswith("Parent window id:")), None)
        if parent in (None, "0x0"):
            break
        chain.append(int(parent, 16))
        current = parent
    return chain


def tray_icon(desktop):
    """The wrenfold window that the tray host has taken in, if there is one."""
    tray_windows = {int(w) for w in _xdotool(desktop, "search", "--class", "trayer") +
                    _xdotool(desktop, "search", "--classname", "trayer")}
    for window in _xdotool(desktop, "search", "--onlyvisible", "--classname", "wrenfold"):
        if tray_windows.intersection(_ancestors(desktop, hex(int(window)))):
            return window
    return None
