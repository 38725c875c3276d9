"""The real wrenfold program beside a real fcitx5 that loads the built addon, in any session of
imsession.py or harness.py: snippets of the test's own, the program started and attached."""
import os

import harness
import imsession
from harness import snippet, wait_for

ADDON = os.environ.get("WF_E2E_FCITX5_ADDON", "")

SNIPPETS = [
    snippet(".ty", "Thank you!"),
    snippet(".dt", "{date}"),
    snippet(".cur", "a{cursor}bc"),
    snippet(".caf\u00e9", "coffee"),
    snippet(".wu", "ready"),
]


def start_wrenfold(session, snippets=SNIPPETS, backend="input-method"):
    """Starts wrenfold and waits until the addon in fcitx5 has attached to it."""
    return imsession.start_wrenfold(session, "fcitx5", snippets, backend)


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
