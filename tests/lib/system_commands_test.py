"""The shell's own commands, black-box through the driver: capabilities,
default video folder, reveal in Finder and the debug log."""
import datetime
import json
import os
import platform
import re
import stat
import subprocess
import tempfile
import time
import unittest

from fennick_test import INVOKE, TempHome, invoke, invoke_lines, request

LOG_LINE = re.compile(r"^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})\] (.*)$")


class StandIns:
    """A folder of recording stand-in programs: each records its arguments to
    <name>.argv (NUL-separated), prints $STANDIN_OUT and exits as told."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="fennick-bin-")
        self.path = self._dir.name

    def add(self, name, exit_code=0):
        script = os.path.join(self.path, name)
        with open(script, "w") as f:
            f.write('#!/bin/sh\n'
                    '{ for a in "$@"; do printf \'%s\\0\' "$a"; done; } > "' + script + '.argv"\n'
                    ': > "' + script + '.done"\n'
                    'printf \'%s\' "$STANDIN_OUT"\n'
                    'exit ' + str(exit_code) + '\n')
        os.chmod(script, 0o755)

    def reset(self, name):
        for ext in (".argv", ".done"):
            if os.path.exists(os.path.join(self.path, name + ext)):
                os.unlink(os.path.join(self.path, name + ext))

    def argv(self, name, wait=5.0):
        """The recorded arguments, or None when the program did not run."""
        base = os.path.join(self.path, name)
        deadline = time.monotonic() + wait
        while not os.path.exists(base + ".done") and time.monotonic() < deadline:
            time.sleep(0.02)
        if not os.path.exists(base + ".done"):
            return None
        with open(base + ".argv", "rb") as f:
            return [a.decode() for a in f.read().split(b"\0")[:-1]]

    def first_on_path(self):
        return self.path + os.pathsep + os.environ.get("PATH", "")

    def cleanup(self):
        self._dir.cleanup()


def os_release_version():
    for name in ("/etc/os-release", "/usr/lib/os-release"):
        try:
            with open(name) as f:
                for line in f:
                    if line.startswith("VERSION_ID="):
                        return line.strip()[len("VERSION_ID="):].strip("\"'")
        except OSError:
            pass
    return None


class CapabilitiesTest(unittest.TestCase):
    FIELDS = ["os", "arch", "cpu_cores", "suggested_threads", "os_version", "os_major"]

    def caps(self, env=None):
        answers, _, _, proc = invoke_lines([request(1, "get_system_capabilities")], env)
        line = [l for l in proc.stdout.decode().splitlines() if l.strip()][0]
        # Field order is the record's declared order.
        value = json.loads(line, object_pairs_hook=lambda pairs: pairs)
        self.assertEqual([k for k, _ in dict(value)["value"]], self.FIELDS)
        self.assertTrue(answers["1"]["ok"], answers["1"])
        return answers["1"]["value"]

    def test_sw_vers_output_is_parsed(self):
        cases = [("14.6.1\n", "14.6.1", 14), ("15", "15", 15), ("no digits", "no digits", 0),
                 ("", "", 0), ("  13.0  \n", "13.0", 13), ("x.1", "x.1", 0), ("99999999999.1", "99999999999.1", 0)]
        bins = StandIns()
        try:
            bins.add("sw_vers", exit_code=3)  # the exit status is not looked at
            for printed, text, major in cases:
                with self.subTest(printed=printed):
                    c = self.caps({"PATH": bins.first_on_path(), "STANDIN_OUT": printed})
                    self.assertEqual((c["os_version"], c["os_major"]), (text, major))
                    self.assertEqual(bins.argv("sw_vers"), ["-productVersion"])
        finally:
            bins.cleanup()

    def test_without_sw_vers_the_system_release_is_reported(self):
        c = self.caps()
        self.assertEqual(c["os"], "linux")
        self.assertEqual(c["arch"], platform.machine())
        expected = os_release_version()
        if expected is None:
            self.assertEqual((c["os_version"], c["os_major"]), ("10.15", 10))
        else:
            self.assertEqual(c["os_version"], expected)
            self.assertEqual(c["os_major"], int(expected.split(".")[0]))

    def test_cores_follow_the_cpu_affinity(self):
        saved = os.sched_getaffinity(0)
        cpus = sorted(saved)
        try:
            for n, suggested in [(1, 1), (2, 1), (len(cpus), max(len(cpus) - 1, 1))]:
                if n > len(cpus):
                    continue
                with self.subTest(cores=n):
                    os.sched_setaffinity(0, cpus[:n])
                    c = self.caps()
                    self.assertEqual((c["cpu_cores"], c["suggested_threads"]), (n, suggested))
        finally:
            os.sched_setaffinity(0, saved)


class DefaultVideoDirTest(unittest.TestCase):
    def test_home_joined_with_movies_and_not_created(self):
        with TempHome() as home:
            for h in (home.path, home.path + "/"):
                with self.subTest(home=h):
                    a = invoke("get_default_video_dir", env={"HOME": h})
                    self.assertEqual(a, {"id": 1, "ok": True, "value": home.path + "/Movies"})
                    self.assertFalse(os.path.exists(os.path.join(home.path, "Movies")))


class ShowInFolderTest(unittest.TestCase):
    def setUp(self):
        self.bins = StandIns()
        self.tmp = tempfile.TemporaryDirectory(prefix="fennick-reveal-")
        self.item = os.path.join(self.tmp.name, "my video, 'final'.mp4")
        open(self.item, "wb").close()

    def tearDown(self):
        self.bins.cleanup()
        self.tmp.cleanup()

    def test_open_on_path_receives_the_macos_command_line(self):
        self.bins.add("open")
        env = {"PATH": self.bins.first_on_path()}
        for target in (self.item, self.tmp.name):
            with self.subTest(target=target):
                self.bins.reset("open")
                self.assertEqual(invoke("show_in_folder", {"filePath": target}, env=env)["value"], None)
                self.assertEqual(self.bins.argv("open"), ["-R", target])

    def test_missing_path_starts_nothing(self):
        self.bins.add("open")
        a = invoke("show_in_folder", {"filePath": self.item + ".nope"}, env={"PATH": self.bins.first_on_path()})
        self.assertEqual(a["error"], "File does not exist")
        self.assertIsNone(self.bins.argv("open", wait=0.3))

    def test_linux_reveal_asks_the_file_manager_over_dbus(self):
        self.bins.add("gdbus")
        self.bins.add("dbus-send")
        a = invoke("show_in_folder", {"filePath": self.item}, env={"PATH": self.bins.path})
        self.assertTrue(a["ok"], a)
        uri = "file://" + self.tmp.name + "/my%20video%2C%20%27final%27.mp4"
        self.assertEqual(self.bins.argv("gdbus"), [
            "call", "--session", "--timeout", "10", "--dest", "org.freedesktop.FileManager1",
            "--object-path", "/org/freedesktop/FileManager1", "--method",
            "org.freedesktop.FileManager1.ShowItems", "['" + uri + "']", ""])
        self.assertIsNone(self.bins.argv("dbus-send", wait=0.2))

    def test_linux_reveal_through_dbus_send(self):
        self.bins.add("dbus-send")
        self.assertTrue(invoke("show_in_folder", {"filePath": self.item}, env={"PATH": self.bins.path})["ok"])
        argv = self.bins.argv("dbus-send")
        self.assertEqual(argv[-2:], ["array:string:file://" + self.tmp.name + "/my%20video%2C%20%27final%27.mp4",
                                     "string:"])
        self.assertIn("--print-reply", argv)

    def test_system_open_link_is_not_the_macos_tool(self):
        # Debian's `open` links to xdg-open, which knows no "-R": the parent folder is opened instead.
        self.bins.add("xdg-open")
        os.symlink("xdg-open", os.path.join(self.bins.path, "open"))
        self.assertTrue(invoke("show_in_folder", {"filePath": self.item},
                               env={"PATH": self.bins.path})["ok"])
        self.assertEqual(self.bins.argv("xdg-open"), [self.tmp.name])

    def test_failed_dbus_call_falls_back_to_the_parent_folder(self):
        self.bins.add("gdbus", exit_code=1)
        self.bins.add("xdg-open")
        env = dict(os.environ, PATH=self.bins.path)
        # Keep the driver alive until the background fallback has run.
        proc = subprocess.Popen([INVOKE], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        try:
            proc.stdin.write((json.dumps(request(1, "show_in_folder", {"filePath": self.tmp.name + "/"})) + "\n")
                             .encode())
            proc.stdin.flush()
            self.assertEqual(json.loads(proc.stdout.readline())["value"], None)
            self.assertEqual(self.bins.argv("xdg-open"), [os.path.dirname(self.tmp.name)])
        finally:
            proc.stdin.close()
            proc.wait(timeout=30)
            proc.stdout.close()

    def test_nothing_to_start(self):
        a = invoke("show_in_folder", {"filePath": self.item}, env={"PATH": self.bins.path})
        self.assertEqual(a["error"], "Failed to reveal in Finder: No such file or directory (os error 2)")


class LogToFileTest(unittest.TestCase):
    def test_lines_appended_in_order_with_local_time(self):
        # UTC, and a zone seven hours ahead (a POSIX zone text: no zone files needed).
        for tz, offset in (("UTC", 0), ("ICT-7", 7)):
            with self.subTest(tz=tz), TempHome() as home:
                messages = ["[INFO] export started", "", "[WARN] Tiếng Việt  có dấu ", "[ERROR] x"]
                env = {"HOME": home.path, "TZ": tz}
                shift = datetime.timedelta(hours=offset)
                before = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None) + shift
                answers, _, _, proc = invoke_lines([request(i, "log_to_file", {"message": m})
                                                    for i, m in enumerate(messages)], env)
                after = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None) + shift
                for i in range(len(messages)):
                    self.assertEqual(answers[str(i)], {"id": i, "ok": True, "value": None})
                log = os.path.join(home.path, "fennick_debug.log")
                with open(log, encoding="utf-8") as f:
                    content = f.read()
                self.assertTrue(content.endswith("\n"))
                lines = content.split("\n")[:-1]
                self.assertEqual([LOG_LINE.match(l).group(2) for l in lines], messages)
                self.assertEqual(lines[1][-2:], "] ")
                for l in lines:
                    t = datetime.datetime.strptime(LOG_LINE.match(l).group(1), "%Y-%m-%d %H:%M:%S.%f")
                    self.assertTrue(before - datetime.timedelta(seconds=1) <= t <= after, (t, before, after))
                self.assertEqual(stat.S_IMODE(os.stat(log).st_mode), 0o600)
                # The message is echoed to standard output (the driver passes it on to standard error).
                self.assertIn("[ERROR] x\n", proc.stderr.decode())

    def test_existing_log_made_private_and_links_not_followed(self):
        with TempHome() as home:
            log = os.path.join(home.path, "fennick_debug.log")
            with open(log, "w") as f:
                f.write("old\n")
            os.chmod(log, 0o644)
            self.assertIsNone(invoke("log_to_file", {"message": "m"}, env={"HOME": home.path})["value"])
            self.assertEqual(stat.S_IMODE(os.stat(log).st_mode), 0o600)
            with open(log) as f:
                self.assertTrue(f.read().startswith("old\n["))
            os.remove(log)
            target = os.path.join(home.path, "elsewhere")
            with open(target, "w") as f:
                f.write("keep")
            os.symlink(target, log)
            self.assertIsNone(invoke("log_to_file", {"message": "m"}, env={"HOME": home.path})["value"])
            with open(target) as f:
                self.assertEqual(f.read(), "keep")

    def test_unwritable_log_is_silent(self):
        with tempfile.NamedTemporaryFile() as not_a_dir:
            a = invoke("log_to_file", {"message": "m"}, env={"HOME": not_a_dir.name})
            self.assertEqual(a["value"], None)


if __name__ == "__main__":
    unittest.main()
