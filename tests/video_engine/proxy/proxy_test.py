"""Playback proxies with real FFmpeg over generated clips."""
import os
import tempfile
import unittest

from fennick_test import invoke_lines, request
from media_fixtures import (FFMPEG, codec_types, make_clip, probe, recorded_runs, recording_sidecar, sidecar_name,
                            video_stream, write_script)


class ProxyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._tmp = tempfile.TemporaryDirectory(prefix="fennick-proxy-")
        cls.dir = os.path.realpath(cls._tmp.name)
        cls.av = make_clip(os.path.join(cls.dir, "av.mp4"), seconds=1)
        cls.v = make_clip(os.path.join(cls.dir, "v.mp4"), seconds=1, audio=False)

    @classmethod
    def tearDownClass(cls):
        cls._tmp.cleanup()

    def setUp(self):
        self.cwd = tempfile.mkdtemp(prefix="cwd-", dir=self.dir)
        self.log = os.path.join(self.cwd, "argv.log")
        self.outdir = os.path.join(self.cwd, "proxies")

    def proxy(self, *pairs):
        answers, _, _, _ = invoke_lines([request(i, "generate_playback_proxy",
                                                 {"inputPath": p[0], "outputProxyPath": p[1]})
                                         for i, p in enumerate(pairs)], cwd=self.cwd)
        return [answers[str(i)] for i in range(len(pairs))]

    def test_proxy_made_by_software_fallback_under_a_working_name(self):
        recording_sidecar(self.cwd, self.log)
        out = os.path.join(self.outdir, "av.proxy.mp4")
        a, b = self.proxy(("/" + self.av, "//" + out.lstrip("/")), (self.v, out + ".v.mp4"))
        self.assertEqual(a, {"id": 0, "ok": True, "value": out})
        info = probe(out)
        v = video_stream(info)
        self.assertEqual((v["codec_name"], v["width"], v["height"], v["has_b_frames"], v["pix_fmt"]),
                         ("h264", 960, 720, 0, "yuv420p"))
        self.assertEqual(codec_types(info), ["audio", "video"])
        self.assertEqual(codec_types(probe(b["value"])), ["video"])
        self.assertEqual(sorted(os.listdir(self.outdir)), ["av.proxy.mp4", "av.proxy.mp4.v.mp4"])
        runs = [r for r in recorded_runs(self.log) if r[1] == self.av]
        self.assertEqual([r[r.index("-c:v") + 1] for r in runs], ["h264_videotoolbox", "libx264"])
        work = runs[0][-1]
        self.assertEqual(runs[1][-1], work)
        self.assertRegex(os.path.basename(work), r"^\.av\.proxy\.partial-[0-9a-f]{12}\.mp4$")
        self.assertEqual(runs[1][:-1], ["-i", self.av, "-vf", "scale=-2:720,format=yuv420p", "-fps_mode", "cfr",
                                        "-c:v", "libx264", "-preset", "ultrafast", "-crf", "23", "-g", "15", "-bf",
                                        "0", "-c:a", "copy", "-y"])

    def test_reuse_rule_and_missing_input(self):
        recording_sidecar(self.cwd, self.log)
        os.makedirs(self.outdir)
        big, small = os.path.join(self.outdir, "big.mp4"), os.path.join(self.outdir, "small.mp4")
        with open(big, "wb") as f:
            f.write(b"x" * 1025)
        with open(small, "wb") as f:
            f.write(b"x" * 1024)
        a, b, c = self.proxy(("//" + self.av.lstrip("/"), "//" + big.lstrip("/")), (self.av, small),
                             ("//" + self.dir.lstrip("/") + "/none.mov", big))
        self.assertEqual(a["value"], big)
        self.assertEqual(os.path.getsize(big), 1025)
        self.assertEqual(b["value"], small)
        self.assertGreater(os.path.getsize(small), 1025)
        self.assertEqual(c["error"], "Input video file not found: " + self.dir + "/none.mov")
        self.assertEqual(len(recorded_runs(self.log)), 2, "only the small proxy is encoded, twice")

    def test_failed_or_interrupted_run_leaves_no_proxy(self):
        not_video = os.path.join(self.cwd, "notes.mp4")
        with open(not_video, "w") as f:
            f.write("not a video")
        out = os.path.join(self.outdir, "n.mp4")
        (a,) = self.proxy((not_video, out))
        self.assertTrue(a["error"].startswith("Proxy generation failed: "), a)
        self.assertIn("notes.mp4", a["error"])
        # A run killed after writing part of its output.
        write_script(os.path.join(self.cwd, "binaries", sidecar_name()),
                     'for a; do last="$a"; done\nhead -c 4096 /dev/zero > "$last"\nkill -9 $$')
        (b,) = self.proxy((self.av, out))
        self.assertEqual(b["error"], "Proxy generation failed: ")
        self.assertEqual(os.listdir(self.outdir), [])

    def test_output_paths_outside_the_pages_form_are_refused(self):
        root_before = set(os.listdir("/"))
        os.makedirs(self.outdir)
        rel = os.path.relpath(os.path.join(self.outdir, "rel.mp4"), "/")
        hostile = ["asset://localhost/" + os.path.join(self.outdir, "a.mp4"),
                   "asset://localhost//" + os.path.join(self.outdir, "b.mp4").lstrip("/"),
                   "file://" + os.path.join(self.outdir, "c.mp4"), rel, "proxies/d.mp4",
                   self.outdir + "/../e.mp4", self.outdir + "/", ""]
        answers = self.proxy(*[(self.av, h) for h in hostile])
        for h, a in zip(hostile, answers):
            self.assertEqual(a.get("error"), "Invalid proxy output path: " + h, h)
        # Inputs follow the same rule.
        (a,) = self.proxy(("asset://localhost" + self.av, os.path.join(self.outdir, "f.mp4")))
        self.assertEqual(a["error"], "Input video file not found: asset://localhost" + self.av)
        self.assertEqual(set(os.listdir("/")), root_before)
        self.assertEqual(os.listdir(self.outdir), [])
        self.assertEqual(os.listdir(self.cwd), ["proxies"])
        # The output's own folder is made, never its missing parents.
        deep = os.path.join(self.outdir, "x", "y", "p.mp4")
        own = os.path.join(self.outdir, "z", "p.mp4")
        a, b = self.proxy((self.av, deep), (self.av, "//" + own))
        self.assertTrue(a["error"].startswith("Proxy generation failed: "), a)
        self.assertEqual(b, {"id": 1, "ok": True, "value": own})
        self.assertEqual(sorted(os.listdir(self.outdir)), ["z"])
        self.assertEqual(os.listdir(os.path.join(self.outdir, "z")), ["p.mp4"])

    def test_fifo_device_and_folder_inputs_are_refused_at_once(self):
        fifo = os.path.join(self.cwd, "pipe.mp4")
        os.mkfifo(fifo)
        out = os.path.join(self.outdir, "p.mp4")
        pairs = [(fifo, out), ("/dev/zero", out), (self.dir, out)]
        answers, _, _, _ = invoke_lines([request(i, "generate_playback_proxy", {"inputPath": p[0],
                                                                                 "outputProxyPath": p[1]})
                                         for i, p in enumerate(pairs)], cwd=self.cwd, timeout=30)
        for i, (name, _) in enumerate(pairs):
            self.assertEqual(answers[str(i)]["error"], "Input video file is not a regular file: " + name)
        self.assertFalse(os.path.exists(self.outdir))


if __name__ == "__main__":
    unittest.main()
