"""Two machines share the snippets folder through two real Syncthing daemons, and on each a
Wrenfold expands while snippets are added, edited and deleted there at once: in the end both
files are the same, nothing either side made is lost, every deletion stays, every use is counted
exactly once, and no conflict copy is left."""
import json
import os
import random
import socket
import subprocess
import sys
import threading
import time
import urllib.request
import xml.etree.ElementTree as ElementTree

import harness
from harness import snippet, wait_for

FOLDER_ID = "wrenfold-snippets"
ROUNDS = 100
# Syncthing's watcher waits this long after a change before it scans; its full rescans come rarely.
WATCH_DELAY_SECONDS = 1
RESCAN_SECONDS = 10
# Wrenfold takes an outside version in a quarter of a second after it lands.
SETTLED_SECONDS = 0.5
CORE = {".c1": "core one", ".c2": "core two", ".c3": "core three"}


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def set_text(parent, tag, text):
    element = parent.find(tag)
    if element is None:
        element = ElementTree.SubElement(parent, tag)
    element.text = str(text)


class TextReader:
    """Mousepad's text over AT-SPI, read by a process of its own: AT-SPI serves one session per
    process, and each machine has a session of its own."""

    def __init__(self, desktop, pid):
        self.process = desktop.start("text-reader", [sys.executable, "-u", os.path.abspath(__file__), "read",
                                                     str(pid)], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.lock = threading.Lock()
        wait_for("the text reader", lambda: self.text() is not None, timeout=30)

    def text(self):
        with self.lock:
            self.process.stdin.write(b"\n")
            self.process.stdin.flush()
            line = self.process.stdout.readline()
        if not line:
            raise AssertionError("the text reader ended")
        return json.loads(line)

    def wait_text(self, expected, timeout=10):
        seen = []
        try:
            wait_for(f"the text {expected!r}", lambda: seen.append(self.text()) or seen[-1] == expected, timeout)
        except harness.Timeout as timeout_error:
            raise harness.Timeout(f"{timeout_error}; the field holds {seen[-1]!r}") from None


def serve_text(pid):
    """The reader's side: one line of JSON, the text or null until the widget is found, per line asked."""
    class Session:
        env = {"DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"], "DISPLAY": os.environ["DISPLAY"]}
    editor = None
    for _ in sys.stdin:
        if editor is None:
            try:
                editor = harness.AccessibleText(Session(), pid, timeout=1)
            except harness.Timeout:
                pass
        sys.stdout.write(json.dumps(editor.text() if editor else None) + "\n")
        sys.stdout.flush()


class Machine:
    """A desktop of its own (HOME, display, Wrenfold) with a Syncthing daemon beside it."""

    def __init__(self, name):
        self.name = name
        self.desktop = harness.Desktop()
        self.folder = os.path.dirname(self.desktop.snippets_path)
        self.home = os.path.join(self.desktop.root, "syncthing")
        self.gui_port = free_port()
        self.listen_port = free_port()
        self.api_key = f"wrenfold-test-{name}"
        self.desktop.run(["syncthing", "generate", f"--home={self.home}", "--no-default-folder",
                          "--skip-port-probing"], timeout=60)
        self.config_path = os.path.join(self.home, "config.xml")
        self.device_id = ElementTree.parse(self.config_path).getroot().find("device").get("id")
        self.expansions = {abbreviation: 0 for abbreviation in CORE}
        self.editor = None

    def configure(self, other):
        """Loopback only, no discovery, relays or reports; the one folder shared with the other."""
        tree = ElementTree.parse(self.config_path)
        root = tree.getroot()
        gui = root.find("gui")
        set_text(gui, "address", f"127.0.0.1:{self.gui_port}")
        set_text(gui, "apikey", self.api_key)
        options = root.find("options")
        for tag, value in (("listenAddress", f"tcp://127.0.0.1:{self.listen_port}"),
                           ("globalAnnounceEnabled", "false"), ("localAnnounceEnabled", "false"),
                           ("relaysEnabled", "false"), ("natEnabled", "false"), ("urAccepted", "-1"),
                           ("crashReportingEnabled", "false"), ("startBrowser", "false"),
                           ("autoUpgradeIntervalH", "0"), ("reconnectionIntervalS", "1"),
                           ("setLowPriority", "false")):
            set_text(options, tag, value)
        device = ElementTree.SubElement(root, "device", id=other.device_id, name=other.name,
                                        compression="metadata", introducer="false")
        set_text(device, "address", f"tcp://127.0.0.1:{other.listen_port}")
        folder = ElementTree.Element("folder", id=FOLDER_ID, label="Wrenfold", path=self.folder,
                                     type="sendreceive", rescanIntervalS=str(RESCAN_SECONDS),
                                     fsWatcherEnabled="true", fsWatcherDelayS=str(WATCH_DELAY_SECONDS))
        for member in (self, other):
            ElementTree.SubElement(folder, "device", id=member.device_id)
        root.insert(0, folder)
        tree.write(self.config_path)
        os.makedirs(os.path.join(self.folder, ".stfolder"), exist_ok=True)
        # Wrenfold's own files beside the list stay on each machine.
        with open(os.path.join(self.folder, ".stignore"), "w", encoding="utf-8") as f:
            f.write("backups\n*.saving-*\n*.unreadable-*\n")

    def start_syncthing(self):
        self.desktop.start(f"syncthing-{self.name}", ["syncthing", "serve", f"--home={self.home}", "--no-browser",
                                                      "--no-restart", "--logflags=0"],
                           env={"STNODEFAULTFOLDER": "1", "STNOUPGRADE": "1"}, on_test_death="TERM")

    def rest(self, path):
        request = urllib.request.Request(f"http://127.0.0.1:{self.gui_port}{path}",
                                         headers={"X-API-Key": self.api_key})
        try:
            with urllib.request.urlopen(request, timeout=5) as answer:
                return json.load(answer)
        except OSError:
            return None

    def connected_to(self, other):
        connections = self.rest("/rest/system/connections")
        return bool(connections) and connections["connections"].get(other.device_id, {}).get("connected")

    def in_sync_with(self, other):
        status = self.rest(f"/rest/db/status?folder={FOLDER_ID}")
        completion = self.rest(f"/rest/db/completion?folder={FOLDER_ID}&device={other.device_id}")
        return (bool(status) and status["state"] == "idle" and status["needTotalItems"] == 0 and
                bool(completion) and completion["completion"] == 100)

    def conflict_copies(self):
        return sorted(name for name in os.listdir(self.folder) if "conflict" in name)

    def read_text(self):
        with open(self.desktop.snippets_path, encoding="utf-8") as f:
            return f.read()

    def snippets(self):
        return json.loads(self.read_text())

    def settled(self):
        """Nothing arriving from the other machine, and the file as it is for a while: what a person
        sees before editing it."""
        status = self.rest(f"/rest/db/status?folder={FOLDER_ID}")
        try:
            quiet = time.time() - os.stat(self.desktop.snippets_path).st_mtime > SETTLED_SECONDS
        except FileNotFoundError:
            return False
        return quiet and bool(status) and status["state"] == "idle" and status["needTotalItems"] == 0

    def edit_file(self, change):
        """As a person edits the file in an editor: once it has settled, read, change, and rename over
        it only if it is still the version read (else read again)."""
        wait_for(f"the file on {self.name} settled", self.settled, timeout=30)
        path = self.desktop.snippets_path
        temporary = os.path.join(self.desktop.root, "edit.tmp")
        def saved():
            # Syncthing puts a conflict copy aside before the version that won takes its place.
            try:
                before = os.stat(path)
                with open(path, encoding="utf-8") as f:
                    snippets = json.load(f)
                change(snippets)
                with open(temporary, "w", encoding="utf-8") as f:
                    json.dump(snippets, f, indent=2, sort_keys=True, ensure_ascii=False)
                now = os.stat(path)
            except FileNotFoundError:
                return False
            if (now.st_ino, now.st_mtime_ns, now.st_size) != (before.st_ino, before.st_mtime_ns, before.st_size):
                return False
            os.rename(temporary, path)
            return True
        wait_for(f"the file on {self.name} saved by its editor", saved, timeout=20)

    def expand(self, abbreviation):
        expected = self.editor.text() + " " + CORE[abbreviation]
        self.desktop.type(" " + abbreviation)
        self.editor.wait_text(expected, timeout=20)
        self.expansions[abbreviation] += 1


class SyncthingSyncTest(harness.DesktopTest):
    def setUp(self):
        if not harness.WRENFOLD or not os.access(harness.WRENFOLD, os.X_OK):
            self.fail("WF_E2E_WRENFOLD must name the built wrenfold program")
        # Two machines of their own instead of the one desktop.
        self.machines = []
        for name in ("left", "right"):
            machine = Machine(name)
            self.machines.append(machine)
            self.addCleanup(self.close_machine, machine)

    def close_machine(self, machine):
        print(f"--- wrenfold on {machine.name} ---\n" + machine.desktop.log("wrenfold"))
        try:
            for summary, body in machine.desktop.notifications():
                print(f"notice on {machine.name}: {summary}: {body}")
        except Exception as error:
            print(f"no notices from {machine.name}: {error}")
        machine.desktop.close()

    def run_side(self, machine, other, seed, added, deleted, edits, errors):
        try:
            chooser = random.Random(seed)
            for round_number in range(ROUNDS):
                machine.expand(chooser.choice(sorted(CORE)))
                if round_number % 10 == 9:
                    machine.desktop.key("ctrl+a", "BackSpace")
                    machine.editor.wait_text("")
                step = round_number % 6
                if step == 1:
                    new = snippet(f".n{machine.name[0]}{round_number}", f"added on {machine.name} {round_number}")
                    machine.edit_file(lambda s: s.append(new))
                    added.append(new["id"])
                elif step == 3:
                    # One of the snippets added on either side that this machine has by now.
                    def delete_one(snippets):
                        candidates = [s for s in snippets if s["id"] in added and s["id"] not in deleted]
                        if candidates:
                            victim = chooser.choice(candidates)
                            snippets.remove(victim)
                            deleted.add(victim["id"])
                    machine.edit_file(delete_one)
                elif step == 5:
                    content = f"edited on {machine.name} {round_number}"
                    own = f".e{machine.name[0]}"
                    machine.edit_file(lambda s: next(x for x in s if x["abbreviation"] == own).update(content=content))
                    edits[own] = content
                # Each machine at a pace of its own, a little different each round, as people type.
                time.sleep(chooser.uniform(0.2, 0.6))
        except BaseException as error:
            errors.append(error)

    def test_two_machines_expanding_and_editing_at_once_end_the_same_with_nothing_lost(self):
        left, right = self.machines
        left.configure(right)
        right.configure(left)
        start = [snippet(abbreviation, content) for abbreviation, content in CORE.items()]
        start += [snippet(".el", "left's own"), snippet(".er", "right's own")]
        left.desktop.write_snippets(start)
        for machine in self.machines:
            machine.start_syncthing()
        wait_for("the daemons connected", lambda: left.connected_to(right) and right.connected_to(left), timeout=60)
        wait_for("the list on the right", lambda: os.path.exists(right.desktop.snippets_path) and
                 right.read_text() == left.read_text(), timeout=60)
        for machine in self.machines:
            machine.desktop.start_notification_service()
            machine.desktop.start_wrenfold()
            process, _ = machine.desktop.start_app("mousepad", ["mousepad", "--disable-server"])
            machine.editor = TextReader(machine.desktop, process.pid)
            # The first keys can be lost while the window settles: type until one arrives.
            wait_for("mousepad taking keys", lambda: machine.desktop.type("#") or machine.editor.text().startswith("#"))
            machine.desktop.key("ctrl+a", "BackSpace")
            machine.editor.wait_text("")

        added, deleted, edits, errors = [], set(), {}, []
        sides = [threading.Thread(target=self.run_side, args=(machine, other, seed, added, deleted, edits, errors))
                 for machine, other, seed in ((left, right, 1), (right, left, 2))]
        for side in sides:
            side.start()
        for side in sides:
            side.join()
        if errors:
            raise errors[0]

        def settled():
            return (left.in_sync_with(right) and right.in_sync_with(left) and not left.conflict_copies() and
                    not right.conflict_copies() and left.snippets() == right.snippets())
        wait_for("both machines holding the same list and no conflict copy", settled, timeout=90)

        final = {s["id"]: s for s in left.snippets()}
        # A file edit that lands while the file still holds the other machine's version unmerged
        # is a true conflict: the other version is kept beside, disabled. Nothing else is doubled.
        copies = [s for s in final.values() if s["label"].endswith("(other version)")]
        self.assertEqual([s["abbreviation"] for s in copies if s["enabled"] or s["abbreviation"] not in edits], [])
        by_abbreviation = {s["abbreviation"]: s for s in final.values() if s not in copies}
        self.assertEqual(sorted(set(added) - deleted - set(final)), [], "snippets made on a side were lost")
        self.assertEqual(sorted(deleted & set(final)), [], "deleted snippets came back")
        for abbreviation in CORE:
            with self.subTest(abbreviation=abbreviation):
                self.assertEqual(by_abbreviation[abbreviation]["useCount"],
                                 left.expansions[abbreviation] + right.expansions[abbreviation])
        for own, content in edits.items():
            self.assertIn(content, [s["content"] for s in final.values() if s["abbreviation"] == own],
                          "the last edit was lost")
        self.assertGreaterEqual(sum(left.expansions.values()) + sum(right.expansions.values()), 2 * ROUNDS)


if __name__ == "__main__" and sys.argv[1:2] == ["read"]:
    serve_text(int(sys.argv[2]))
