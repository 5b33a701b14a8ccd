"""Whole-file writes and reads of the page, black-box through the driver."""
import base64
import json
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

from fennick_test import INVOKE, invoke, invoke_lines, request

VIDEO = bytes(range(256)) * 40 + b"\x00\xff tail"


class FileHelpersTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="fennick-files-")
        self.tmp = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def p(self, *parts):
        return os.path.join(self.tmp, *parts)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_base64_writes(self):
        b64 = base64.b64encode(VIDEO).decode()
        cases = [
            ("data URL", "data:video/mp4;base64," + b64, VIDEO),
            ("bare", b64, VIDEO),
            ("cut after the first marker only", "data:x;base64,QUJD", b"ABC"),
            ("empty", "", b""),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                path = self.p("new", "folders", name + ".mp4")
                a = invoke("save_video_file_base64", {"filePath": path, "base64Data": text})
                self.assertEqual(a, {"id": 1, "ok": True, "value": path})
                self.assertEqual(self.read(path), expected)

    def test_bad_base64_writes_nothing(self):
        for text in ["AAE", "QUJD\nQUJD", "data:x;base64,QUJD;base64,QUJD", "QUJD QUJD", "QQ"]:
            with self.subTest(text=text):
                path = self.p("never", "out.mp4")
                a = invoke("save_video_file_base64", {"filePath": path, "base64Data": text})
                self.assertTrue(a["error"].startswith("Base64 decode error: "), a)
                self.assertFalse(os.path.exists(self.p("never")))

    def test_bytes_writes_replace_and_truncate(self):
        path = self.p("a", "b.bin")
        for data in ([1] * 1000, [0, 127, 255], []):
            with self.subTest(size=len(data)):
                a = invoke("save_video_file_bytes", {"filePath": path, "data": data})
                self.assertEqual(a["value"], path)
                self.assertEqual(self.read(path), bytes(data))

    def test_emptying_a_work_file_removes_it(self):
        cases = [(".fen_temp_sound_1_0.wav", False), (".fen_extracted_audio_1.wav", False),
                 ("fen_temp_visible.wav", True), ("Fennick_Merged_1.mp4", True)]
        for name, stays in cases:
            with self.subTest(name):
                path = self.p("Movies", name)
                self.assertEqual(invoke("save_video_file_bytes", {"filePath": path, "data": [1, 2]})["value"], path)
                self.assertEqual(invoke("save_video_file_bytes", {"filePath": path, "data": []})["value"], path)
                self.assertEqual(os.path.exists(path), stays)
                if stays:
                    self.assertEqual(self.read(path), b"")

    def test_bad_byte_arrays_write_nothing(self):
        path = self.p("x.bin")
        prefix = "invalid args `data` for command `save_video_file_bytes`: "
        for data, reason in [([1, 256], "invalid value: integer `256`, expected u8"),
                             ([-1], "invalid value: integer `-1`, expected u8"),
                             ([1.5], "invalid type: floating point `1.5`, expected u8"),
                             ("AAE=", 'invalid type: string "AAE=", expected a sequence'),
                             (None, "invalid type: null, expected a sequence")]:
            with self.subTest(data=data):
                a = invoke("save_video_file_bytes", {"filePath": path, "data": data})
                self.assertEqual(a["error"], prefix + reason)
                self.assertFalse(os.path.exists(path))

    def test_write_failures(self):
        a_file = self.p("plain")
        open(a_file, "wb").close()
        os.mkdir(self.p("folder"))
        cases = [
            (a_file + "/x.mp4", "Create dir error: Not a directory (os error 20)"),
            (self.p("folder"), "File create error: Is a directory (os error 21)"),
            # A full disk: the data never reached the file.
            ("/dev/full", "File write error: No space left on device (os error 28)"),
        ]
        for path, error in cases:
            for cmd, args in [("save_video_file_base64", {"base64Data": "QUJD"}),
                              ("save_video_file_bytes", {"data": [65, 66, 67]})]:
                with self.subTest(path=path, cmd=cmd):
                    a = invoke(cmd, dict(args, filePath=path))
                    self.assertEqual(a, {"id": 1, "ok": False, "error": error})

    def test_read_file_bytes(self):
        path = self.p("v.mp4")
        with open(path, "wb") as f:
            f.write(VIDEO)
        empty = self.p("empty")
        open(empty, "wb").close()
        answers, _, _, proc = invoke_lines([
            request(1, "read_file_bytes", {"filePath": path}),
            request(2, "read_file_bytes", {"filePath": empty}),
        ])
        self.assertEqual(answers["1"]["value"], list(VIDEO))
        self.assertEqual(answers["2"]["value"], [])
        # The answer is compact JSON.
        self.assertIn(b'"value":[0,1,2,3,', proc.stdout)

    def test_read_failures(self):
        big = self.p("big.mp4")
        with open(big, "wb") as f:
            f.truncate(256 * 1024 * 1024 + 1)  # sparse: costs no disk
        cases = [
            (self.tmp, "File read error: Is a directory (os error 21)"),
            (self.p("missing.mp4"), "File read error: No such file or directory (os error 2)"),
            (big, "File read error: file too large to read whole (268435457 bytes; at most 268435456)"),
            # A FIFO would block the worker for ever, /dev/zero grow without end.
            (self.p("pipe"), "File read error: not a regular file"),
            ("/dev/zero", "File read error: not a regular file"),
        ]
        os.mkfifo(self.p("pipe"))
        for path, error in cases:
            with self.subTest(path=path):
                self.assertEqual(invoke("read_file_bytes", {"filePath": path})["error"], error)

    def test_large_round_trip(self):
        data = os.urandom(256 * 1024)
        src, dst = self.p("src.bin"), self.p("dst.bin")
        with open(src, "wb") as f:
            f.write(data)
        a = invoke("read_file_bytes", {"filePath": src})
        b = invoke("save_video_file_bytes", {"filePath": dst, "data": a["value"]})
        self.assertEqual(b["value"], dst)
        self.assertEqual(self.read(dst), data)

    def test_20_mb_byte_arrays_are_read_without_a_json_tree(self):
        # 20,000,000 elements: built as a JSON tree they took ~1.5 GB; read
        # straight into bytes the peak stays near the request text's own size.
        n = 20_000_000
        data = (bytes(range(256)) * (n // 256 + 1))[:n]
        block = ",".join(str(b) for b in range(256))
        full, rest = divmod(n, 256)
        array = "[" + ",".join([block] * full) + "".join("," + str(b) for b in range(rest)) + "]"
        home = tempfile.mkdtemp(dir=self.tmp)
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "share"))
        media = os.path.join(home, "share", "com.orlune.fennick", "projects", "p", "media", "big.bin")
        for cmd, args, path in (("save_video_file_bytes", {"filePath": self.p("big.bin")}, self.p("big.bin")),
                                ("save_project_media_bytes", {"projectId": "p", "fileName": "big.bin"}, media)):
            with self.subTest(cmd=cmd):
                line = json.dumps({"id": 1, "cmd": cmd, "args": args})[:-2] + ', "data": ' + array + "}}\n"
                proc = subprocess.Popen([INVOKE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=env)
                proc.stdin.write(line.encode())
                proc.stdin.flush()
                out = proc.stdout.readline()
                # Still running (its input is open): the peak of the program itself.
                with open("/proc/%d/status" % proc.pid) as f:
                    peak = next(int(l.split()[1]) * 1024 for l in f if l.startswith("VmHWM"))
                proc.stdin.close()
                proc.wait(60)
                proc.stdout.close()
                self.assertEqual(json.loads(out)["value"], path)
                self.assertEqual(self.read(path), data)
                # The line itself is ~72 MB; the file 20 MB.
                self.assertLess(peak, 12 * n, "peak %.0f MB" % (peak / 1e6))
                print("%s: peak %.0f MB for a %d-element array (%.0f MB of text)" % (
                    cmd, peak / 1e6, n, len(line) / 1e6), file=sys.stderr)


def slice_headers(path, offset, total):
    return {"x-file-path": urllib.parse.quote(path, safe=""), "x-offset": str(offset), "x-total-size": str(total)}


class RawSliceTest(unittest.TestCase):
    """The raw form of save_video_file_bytes: a large file copied slice by slice."""

    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="fennick-slices-")
        self.tmp = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def send(self, path, offset, total, body):
        return invoke("save_video_file_bytes", raw=body, headers=slice_headers(path, offset, total))

    def leftovers(self, folder):
        return sorted(f for f in os.listdir(folder) if f.endswith(".partial"))

    def test_64_mib_copied_exactly_and_only_complete_files_appear(self):
        data = os.urandom(64 * 1024 * 1024)
        folder = os.path.join(self.tmp, "Phim của tôi")
        path = os.path.join(folder, "fennick_tools_src_1_clip.mp4")
        os.mkdir(folder)
        with open(path, "wb") as f:
            f.write(b"older copy")
        step = 5 * 1024 * 1024  # the last slice is a short one
        for offset in range(0, len(data), step):
            a = self.send(path, offset, len(data), data[offset:offset + step])
            self.assertEqual(a, {"id": 1, "ok": True, "value": path})
            if offset + step < len(data):
                # Until the last slice the older file stands as it was.
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), b"older copy")
        with open(path, "rb") as f:
            self.assertTrue(f.read() == data, "the copy differs from the source")
        self.assertEqual(self.leftovers(folder), [])

        # An empty file in one empty slice: how the page empties its copies.
        self.assertEqual(self.send(path, 0, 0, b"")["value"], path)
        self.assertEqual(os.path.getsize(path), 0)

    def test_refused_slices_leave_nothing_half_written(self):
        a_file = os.path.join(self.tmp, "plain")
        open(a_file, "wb").close()
        os.mkdir(os.path.join(self.tmp, "folder"))
        target = os.path.join(self.tmp, "out.mp4")
        with open(target, "wb") as f:
            f.write(b"keep me")
        head = b"0123456789"
        # (name, headers of the bad slice, body, error, a good first slice before it)
        cases = [
            ("no path", {"x-offset": "0", "x-total-size": "3"}, b"abc", "Missing header: x-file-path", False),
            ("no offset", {"x-file-path": target, "x-total-size": "3"}, b"abc", "Missing header: x-offset", False),
            ("no total", {"x-file-path": target, "x-offset": "0"}, b"abc", "Missing header: x-total-size", False),
            ("negative offset", slice_headers(target, "-5", 20), b"abc", "Invalid x-offset: -5", False),
            ("offset not a number", slice_headers(target, "1e3", 20), b"abc", "Invalid x-offset: 1e3", False),
            ("total not a number", slice_headers(target, 0, "lots"), b"abc", "Invalid x-total-size: lots", False),
            ("path not UTF-8", {"x-file-path": "%FF%FE.mp4", "x-offset": "0", "x-total-size": "3"}, b"abc",
             "Invalid x-file-path: not UTF-8 text", False),
            ("a slice without the ones before it", slice_headers(target, 10, 20), b"abc",
             "File write error: no copy of this file is in progress (a slice at offset 10 needs the slices before it)",
             False),
            ("a gap after the first slice", slice_headers(target, 12, 20), b"abc",
             "File write error: the slice at offset 12 does not follow the 10 bytes written", True),
            ("a slice sent twice", slice_headers(target, 4, 20), b"abc",
             "File write error: the slice at offset 4 does not follow the 10 bytes written", True),
            ("past the total", slice_headers(target, 10, 12), b"abc",
             "File write error: the slice of 3 bytes at offset 10 ends past the file's 12 bytes", True),
            ("offset beyond the total", slice_headers(target, 30, 20), b"",
             "File write error: the slice of 0 bytes at offset 30 ends past the file's 20 bytes", True),
            ("the path is a folder", slice_headers(os.path.join(self.tmp, "folder"), 0, 3), b"abc",
             "File create error: Is a directory (os error 21)", False),
            ("the path ends in a separator", slice_headers(self.tmp + "/", 0, 3), b"abc",
             "File create error: Is a directory (os error 21)", False),
            ("a file stands where a folder must", slice_headers(a_file + "/x.mp4", 0, 3), b"abc",
             "Create dir error: Not a directory (os error 20)", False),
            ("an empty path", slice_headers("", 0, 3), b"abc", "File create error: No such file or directory (os error 2)",
             False),
        ]
        for name, headers, body, error, started in cases:
            with self.subTest(name):
                if started:
                    self.assertTrue(self.send(target, 0, 20, head)["ok"])
                    self.assertEqual(self.leftovers(self.tmp), [".out.mp4.partial"])
                a = invoke("save_video_file_bytes", raw=body, headers=headers)
                self.assertEqual(a, {"id": 1, "ok": False, "error": error})
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), b"keep me")
                self.assertEqual(self.leftovers(self.tmp), [])
                self.assertFalse(os.path.exists(os.path.join(a_file + "/x.mp4")))
        self.assertEqual(sorted(os.listdir(self.tmp)), ["folder", "out.mp4", "plain"])


if __name__ == "__main__":
    unittest.main()
