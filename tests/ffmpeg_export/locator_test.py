"""FFmpeg locator and status, through the real dispatcher."""
import os
import tempfile
import unittest

from fennick_test import invoke
from media_fixtures import FFMPEG, sidecar_name, write_script

NOT_FOUND = "Không tìm thấy bộ thực thi FFmpeg (Sidecar hoặc System PATH)."
NOT_FOUND_RECORD = {"available": False, "version": "", "path": "", "is_sidecar": False,
                    "supports_videotoolbox": False, "supports_libx264": False}


class LocatorTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="fennick-locator-")
        self.dir = os.path.realpath(self._tmp.name)
        self.cwd = os.path.join(self.dir, "cwd")
        os.makedirs(self.cwd)
        self.bin = os.path.join(self.dir, "bin")

    def tearDown(self):
        self._tmp.cleanup()

    def status(self, system_paths="/nonexistent/ffmpeg", path=None):
        env = {"FENNICK_FFMPEG_SYSTEM_PATHS": system_paths, "PATH": path or self.bin}
        return invoke("check_ffmpeg_status", env=env, cwd=self.cwd)

    def test_sidecar_in_working_folder_wins_over_system_copy(self):
        sidecar = write_script(os.path.join(self.cwd, "binaries", sidecar_name()), f'exec {FFMPEG} "$@"')
        # A later candidate of the same group must not win.
        write_script(os.path.join(self.cwd, "src-vantrel", "binaries", "ffmpeg"), "echo wrong")
        a = self.status(system_paths=FFMPEG, path="/usr/bin:/bin")
        self.assertTrue(a["ok"], a)
        v = a["value"]
        self.assertEqual(list(v), ["available", "version", "path", "is_sidecar", "supports_videotoolbox",
                                   "supports_libx264"])
        self.assertEqual(v["path"], sidecar)
        self.assertTrue(v["is_sidecar"] and v["available"])
        self.assertTrue(v["version"].startswith("ffmpeg version "))
        self.assertNotIn("\n", v["version"])
        self.assertTrue(v["supports_libx264"])
        self.assertFalse(v["supports_videotoolbox"])

    def test_fixed_system_path_then_search_path(self):
        system = write_script(os.path.join(self.dir, "sys", "ffmpeg"), "echo 'ffmpeg version sys'")
        on_path = write_script(os.path.join(self.bin, "ffmpeg"),
                               "printf 'ffmpeg version stand-in\\r\\n--enable-libx264 VIDEOTOOLBOX\\n'")
        a = self.status(system_paths="/nonexistent/ffmpeg:" + system, path=self.bin + ":/usr/bin:/bin")
        self.assertEqual(a["value"]["path"], system)
        self.assertFalse(a["value"]["is_sidecar"])
        # Only the search path has one: the real `which` finds it.
        v = self.status(path=self.bin + ":/usr/bin:/bin")["value"]
        self.assertEqual((v["path"], v["is_sidecar"], v["version"]), (on_path, False, "ffmpeg version stand-in"))
        self.assertTrue(v["supports_libx264"])
        self.assertFalse(v["supports_videotoolbox"], "the test is case-sensitive")

    def test_which_that_misleads_or_fails_means_not_found(self):
        for body in ("echo /nonexistent/ffmpeg", f"echo {FFMPEG}; exit 1", "exit 0"):
            with self.subTest(which=body):
                write_script(os.path.join(self.bin, "which"), body)
                a = self.status()
                self.assertEqual(a, {"id": 1, "ok": True, "value": NOT_FOUND_RECORD})
        a = invoke("ffmpeg_trim_video", {"inputPath": "/x", "outputPath": "/y", "startSec": 0, "endSec": 1},
                   env={"FENNICK_FFMPEG_SYSTEM_PATHS": "/nonexistent", "PATH": self.bin}, cwd=self.cwd)
        self.assertEqual(a["error"], NOT_FOUND)

    def test_version_output_judged_whatever_the_exit_status(self):
        write_script(os.path.join(self.cwd, "binaries", sidecar_name()), "exit 3")
        v = self.status()["value"]
        self.assertEqual((v["available"], v["version"], v["supports_libx264"], v["supports_videotoolbox"]),
                         (True, "ffmpeg unknown", False, False))

    def test_executable_that_cannot_start(self):
        path = os.path.join(self.cwd, "binaries", sidecar_name())
        os.makedirs(os.path.dirname(path))
        with open(path, "w") as f:
            f.write("not a program")
        a = self.status()
        self.assertEqual(a["error"], "Không thể chạy FFmpeg: Permission denied (os error 13)")
        # A folder in its place is found too (existence is all that counts) and fails to start.
        os.remove(path)
        os.makedirs(path)
        self.assertTrue(self.status()["error"].startswith("Không thể chạy FFmpeg: "))


if __name__ == "__main__":
    unittest.main()
