"""The snippets file in a git work tree: a pull that brings another clone's commit is taken in
while Wrenfold runs, with the use counts made here kept; a pull that stops on a conflict leaves
the file alone, is told as a merge conflict, and once it is resolved Wrenfold takes it in."""
import json
import os

import harness
from harness import snippet, wait_for

GIT_IDENTITY = ["-c", "user.name=Test", "-c", "user.email=test@example.invalid", "-c", "init.defaultBranch=main",
                "-c", "pull.rebase=false"]


class GitSyncTest(harness.DesktopTest):
    def git(self, folder, *arguments, check=True):
        return self.desktop.run(["git", "-C", folder, *GIT_IDENTITY, *arguments], check=check, timeout=30)

    def write_json(self, path, snippets):
        with open(path, "w", encoding="utf-8") as f:
            json.dump(snippets, f, indent=2, sort_keys=True, ensure_ascii=False)
            f.write("\n")

    def read_json(self, path):
        with open(path, encoding="utf-8") as f:
            return json.load(f)

    def set_up_clones(self, snippets):
        """A bare repository, the other machine's clone holding the list, and ours as Wrenfold's folder."""
        self.remote = os.path.join(self.desktop.root, "remote.git")
        self.other = os.path.join(self.desktop.root, "other")
        self.ours = os.path.dirname(self.desktop.snippets_path)
        self.desktop.run(["git", *GIT_IDENTITY, "init", "--bare", self.remote])
        self.desktop.run(["git", *GIT_IDENTITY, "clone", self.remote, self.other])
        self.write_json(os.path.join(self.other, "snippets.json"), snippets)
        self.git(self.other, "add", "snippets.json")
        self.git(self.other, "commit", "-m", "snippets")
        self.git(self.other, "push", "origin", "HEAD:main")
        os.makedirs(os.path.dirname(self.ours), exist_ok=True)
        self.desktop.run(["git", *GIT_IDENTITY, "clone", "-b", "main", self.remote, self.ours])

    def change_other(self, change, message):
        path = os.path.join(self.other, "snippets.json")
        snippets = self.read_json(path)
        change(snippets)
        self.write_json(path, snippets)
        self.git(self.other, "commit", "-am", message)
        self.git(self.other, "push", "origin", "HEAD:main")

    def expands(self, editor, typed, expected, timeout=10):
        self.desktop.key("ctrl+a", "BackSpace")
        editor.wait_text("")
        self.desktop.type(typed)
        editor.wait_text(expected, timeout=timeout)

    def expands_once_taken_in(self, editor, typed, expected):
        """Typed again until the list Wrenfold took in from the file expands it."""
        def tried():
            try:
                self.expands(editor, typed, expected, timeout=1)
                return True
            except harness.Timeout:
                return False
        wait_for(f"{typed} expanding to {expected!r}", tried, timeout=20)

    def test_a_pull_is_taken_in_and_a_conflict_is_told_until_it_is_resolved(self):
        self.set_up_clones([snippet(".ty", "Thanks"), snippet(".hi", "Hello")])
        self.desktop.start_notification_service()
        self.desktop.start_wrenfold()
        _, _, editor = self.desktop.start_mousepad()

        # The other clone adds a snippet; a pull here brings it while Wrenfold runs.
        # Put first, far from the lines the use count here changes: git merges the two by lines.
        self.change_other(lambda s: s.insert(0, snippet(".gp", "Pulled")), "add .gp")
        self.expands(editor, ".hi", "Hello")
        wait_for("the use saved", lambda: self.desktop.use_counts()[".hi"] == 1, timeout=5)
        self.git(self.ours, "commit", "-am", "a use here")
        self.git(self.ours, "pull", "origin", "main")
        self.expands_once_taken_in(editor, ".gp", "Pulled")
        self.assertEqual(self.desktop.use_counts()[".hi"], 1)

        # Both clones change .ty: the pull stops on a conflict and the file keeps its markers.
        wait_for("the use of .gp saved", lambda: self.desktop.use_counts()[".gp"] == 1, timeout=5)
        self.git(self.ours, "commit", "-am", "a use of .gp")
        ours_file = self.desktop.snippets_path
        snippets = self.read_json(ours_file)
        next(s for s in snippets if s["abbreviation"] == ".ty")["content"] = "Thanks from here"
        self.write_json(ours_file, snippets)
        self.git(self.ours, "commit", "-am", "ours")
        self.expands_once_taken_in(editor, ".ty", "Thanks from here")
        wait_for("the use of .ty saved", lambda: self.desktop.use_counts()[".ty"] == 1, timeout=5)
        self.git(self.ours, "commit", "-am", "a use of .ty")
        self.change_other(lambda s: next(x for x in s if x["abbreviation"] == ".ty").update(content="Thanks from there"),
                          "theirs")
        pulled = self.git(self.ours, "pull", "origin", "main", check=False)
        self.assertNotEqual(pulled.returncode, 0, pulled.stdout)
        with open(ours_file, encoding="utf-8") as f:
            conflicted = f.read()
        self.assertIn("<<<<<<<", conflicted)
        self.desktop.wait_notification("git diff snippets.json")

        # Expansions go on with the list as it was, and leave the file alone.
        self.expands(editor, ".ty", "Thanks from here")
        self.expands(editor, ".hi", "Hello")
        with open(ours_file, encoding="utf-8") as f:
            self.assertEqual(f.read(), conflicted)

        # Resolved with their side: taken in, with the uses made meanwhile.
        self.git(self.ours, "checkout", "--theirs", "snippets.json")
        self.git(self.ours, "add", "snippets.json")
        self.git(self.ours, "commit", "-m", "merged")
        self.expands_once_taken_in(editor, ".ty", "Thanks from there")
        # Every use made here, counted under this machine, stays though their side had none of them:
        # .hi's two (one before the conflict, one while the file could not be read), .gp's one (.ty
        # also counts the tries that still met the list from before).
        wait_for("the uses merged into the file", lambda: self.desktop.use_counts()[".hi"] == 2, timeout=5)
        self.assertEqual(self.desktop.use_counts()[".gp"], 1)
        self.assertGreaterEqual(self.desktop.use_counts()[".ty"], 2)
