"""A process killed at any moment of a save leaves project.json as one whole
document that was written, and no draft is taken for it."""
import json
import os
import random
import signal
import subprocess
import threading
import time
import unittest

from fennick_test import INVOKE, TempHome, invoke_lines, request

ROUNDS = 40


def documents():
    docs = []
    for i in range(12):
        pad = chr(ord("a") + i) * random.choice([100, 5_000, 80_000, 300_000])
        docs.append(json.dumps({"project_id": "p", "title": "v%d" % i, "updated_at": "2025-01-%02dT00:00:00.000Z" % (i + 1),
                                "scenes": [{}] * i, "pad": pad}))
    return docs


class Answers:
    """Counts the driver's successful answers as they come; keeps the failed ones."""

    def __init__(self, stream):
        self.ok = 0
        self.errors = []
        self._cond = threading.Condition()
        self._thread = threading.Thread(target=self._read, args=(stream,))
        self._thread.start()

    def _read(self, stream):
        for raw in stream:
            try:
                obj = json.loads(raw)
            except ValueError:
                continue  # a line cut by the kill
            if "id" not in obj:
                continue
            with self._cond:
                if obj.get("ok"):
                    self.ok += 1
                else:
                    self.errors.append(obj.get("error"))
                self._cond.notify_all()

    def wait_for(self, count, timeout):
        with self._cond:
            return self._cond.wait_for(lambda: self.ok >= count or self.errors, timeout) and not self.errors

    def join(self):
        self._thread.join()


class CrashSafetyTest(unittest.TestCase):
    def test_sigkill_during_saves(self):
        random.seed(7)
        docs = documents()
        by_title = {json.loads(d)["title"]: d for d in docs}
        with TempHome() as home:
            folder = os.path.join(home.path, ".local", "share", "com.orlune.fennick", "projects", "p")
            env = dict(os.environ, **home.env)
            changed = 0
            previous = None
            for round_ in range(ROUNDS):
                proc = subprocess.Popen([INVOKE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=env)
                answered = Answers(proc.stdout)

                def feed():
                    try:
                        for k in range(400):
                            line = {"id": k, "cmd": "save_project_json_file",
                                    "args": {"projectId": "p", "jsonData": random.choice(docs)}}
                            proc.stdin.write((json.dumps(line) + "\n").encode())
                        proc.stdin.flush()
                    except (BrokenPipeError, ValueError):
                        pass

                feeder = threading.Thread(target=feed)
                feeder.start()
                # Every other round kills only after some saves have answered,
                # so saves complete between the kills however slow the machine.
                if round_ % 2:
                    wanted = random.randint(1, 4)
                    if not answered.wait_for(wanted, timeout=120):
                        proc.kill()
                        self.fail("%d of %d saves answered within 120 s: %s" % (answered.ok, wanted, answered.errors))
                time.sleep(random.uniform(0.0, 0.25))
                proc.send_signal(signal.SIGKILL)
                proc.wait()
                feeder.join()
                answered.join()
                try:
                    proc.stdin.close()
                except BrokenPipeError:
                    pass
                self.assertEqual(answered.errors, [])

                doc = os.path.join(folder, "project.json")
                if os.path.exists(doc):
                    with open(doc, encoding="utf-8") as f:
                        text = f.read()
                    self.assertIn(text, docs)
                    changed += text != previous
                    previous = text
                for name in os.listdir(folder) if os.path.isdir(folder) else []:
                    self.assertTrue(name == "project.json" or
                                    (name.startswith(".project-") and name.endswith(".json.tmp")), name)
            self.assertGreater(changed, 2)  # saves did complete between the kills

            # The store itself reads the survivor, never a draft.
            answers, _, _, _ = invoke_lines([request(1, "load_project_json_file", {"projectId": "p"}),
                                             request(2, "list_local_project_files")], env=home.env)
            loaded = answers["1"]["value"]
            self.assertIn(loaded, docs)
            listing = answers["2"]["value"]
            self.assertEqual(len(listing), 1)
            self.assertEqual(by_title[listing[0]["title"]], loaded)


if __name__ == "__main__":
    unittest.main()
