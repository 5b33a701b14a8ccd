"""One-shot FFmpeg commands with real FFmpeg over generated media."""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import uuid

from fennick_test import invoke, invoke_lines, request
from hostile_models import LiveDriver
from media_fixtures import (codec_types, make_clip, make_image, make_wav, probe, recorded_runs,
                            recording_sidecar, sidecar_name, video_stream, write_script)


def duration(path):
    return float(probe(path)["format"]["duration"])


class OneShotTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._tmp = tempfile.TemporaryDirectory(prefix="fennick-oneshot-")
        cls.dir = os.path.realpath(cls._tmp.name)
        cls.av = make_clip(os.path.join(cls.dir, "av.mp4"))
        cls.v = make_clip(os.path.join(cls.dir, "v.mp4"), audio=False)
        cls.pcm = make_clip(os.path.join(cls.dir, "pcm.mkv"), seconds=1, acodec="pcm_s16le")
        cls.wav = make_wav(os.path.join(cls.dir, "tone.wav"))
        cls.png = make_image(os.path.join(cls.dir, "photo.PNG"))
        cls.quote = os.path.join(cls.dir, "it's here.mp4")
        shutil.copy(cls.av, cls.quote)

    @classmethod
    def tearDownClass(cls):
        cls._tmp.cleanup()

    def out(self, name):
        return os.path.join(self.dir, "out", self.id().rsplit(".", 1)[-1], name)

    def run_all(self, reqs, **kw):
        answers, _, _, proc = invoke_lines([request(i, c, a) for i, (c, a) in enumerate(reqs)], **kw)
        return [answers[str(i)] for i in range(len(reqs))]

    def assertValue(self, answer, value):
        self.assertEqual(answer, {"id": answer["id"], "ok": True, "value": value})

    def test_extract_audio_formats_and_errors(self):
        mp3, wav, rel = self.out("a.mp3"), self.out("a.wav"), "rel/a.mp3"
        a = self.run_all([
            ("ffmpeg_extract_audio", {"inputPath": self.av, "outputPath": mp3}),
            ("ffmpeg_extract_audio", {"inputPath": self.av, "outputPath": wav, "format": "WAV", "bitrate": None}),
            ("ffmpeg_extract_audio", {"inputPath": self.dir + "/none.mp4", "outputPath": mp3}),
            ("ffmpeg_extract_audio", {"inputPath": self.av, "outputPath": rel}),
            ("ffmpeg_extract_audio", {"inputPath": self.av, "outputPath": "-f"}),
            ("ffmpeg_extract_audio", {"inputPath": self.v, "outputPath": self.out("none.mp3")}),
        ])
        self.assertValue(a[0], mp3)
        s = probe(mp3)["streams"]
        self.assertEqual([(x["codec_name"], x.get("bit_rate")) for x in s], [("mp3", "320000")])
        self.assertValue(a[1], wav)
        s = probe(wav)["streams"][0]
        self.assertEqual((s["codec_name"], s["sample_rate"]), ("pcm_s16le", "44100"))
        self.assertEqual(a[2]["error"], "File không tồn tại: " + self.dir + "/none.mp4")
        self.assertEqual(a[3]["error"], "Đường dẫn đầu ra phải là đường dẫn tuyệt đối: rel/a.mp3")
        self.assertEqual(a[4]["error"], "Đường dẫn đầu ra phải là đường dẫn tuyệt đối: -f")
        self.assertRegex(a[5]["error"], r"^FFmpeg extract audio thất bại \(exit Some\(\d+\)\)$")

    def test_gif_resize_crop_transcode(self):
        gif, small, muted, crop, tq = (self.out(n) for n in ("a.gif", "s.mp4", "m.mp4", "c.mp4", "t.mp4"))
        a = self.run_all([
            ("ffmpeg_convert_to_gif", {"inputPath": self.av, "outputPath": gif, "fps": 5, "scaleWidth": 120}),
            ("ffmpeg_compress_resize_video", {"inputPath": self.av, "outputPath": small, "scaleFilter": "scale=160:-2"}),
            ("ffmpeg_compress_resize_video", {"inputPath": self.av, "outputPath": muted, "isMuted": True, "crf": 30}),
            ("ffmpeg_crop_video", {"inputPath": self.av, "outputPath": crop, "x": 10, "y": 20, "width": 100,
                                   "height": 80}),
            ("ffmpeg_transcode_quality", {"inputFile": self.av, "outputFile": tq, "preset": "ultrafast"}),
            ("ffmpeg_transcode_quality", {"inputFile": self.dir + "/none.mp4", "outputFile": tq}),
            ("ffmpeg_crop_video", {"inputPath": self.av, "outputPath": crop, "x": -1, "y": 0, "width": 1,
                                   "height": 1}),
        ])
        for i, path in enumerate((gif, small, muted, crop, tq)):
            self.assertValue(a[i], path)
        g = video_stream(probe(gif))
        self.assertEqual((g["codec_name"], g["width"], g["height"]), ("gif", 120, 90))
        s = probe(small)
        self.assertEqual((video_stream(s)["width"], video_stream(s)["height"], codec_types(s)),
                         (160, 120, ["audio", "video"]))
        m = probe(muted)
        self.assertEqual((video_stream(m)["width"], codec_types(m)), (320, ["video"]))
        c = video_stream(probe(crop))
        self.assertEqual((c["codec_name"], c["width"], c["height"]), ("h264", 100, 80))
        t = probe(tq)
        self.assertEqual((video_stream(t)["pix_fmt"], codec_types(t)), ("yuv420p", ["audio", "video"]))
        self.assertEqual(a[5]["error"], "File nguồn không tồn tại: " + self.dir + "/none.mp4")
        self.assertEqual(a[6]["error"], "invalid args `x` for command `ffmpeg_crop_video`: "
                                        "invalid value: integer `-1`, expected u32")

    def test_trim_and_cover(self):
        trimmed, past, jpg, late, copied = (self.out(n) for n in ("t.mp4", "p.mp4", "c.jpg", "l.jpg", "p.png"))
        os.makedirs(os.path.dirname(late))
        shutil.copy(self.png, late)  # an older image at the output must not pass for a new one
        a = self.run_all([
            ("ffmpeg_trim_video", {"inputPath": self.av, "outputPath": trimmed, "startSec": 0.5, "endSec": 1.5}),
            ("ffmpeg_trim_video", {"inputPath": self.av, "outputPath": past, "startSec": 10, "endSec": 11}),
            ("ffmpeg_extract_cover_frame", {"inputPath": self.av, "outputPath": jpg}),
            ("ffmpeg_extract_cover_frame", {"inputPath": self.av, "outputPath": late, "seekSec": 30}),
            ("ffmpeg_extract_cover_frame", {"inputPath": self.dir + "/none.mov", "outputPath": jpg}),
        ])
        self.assertValue(a[0], trimmed)
        self.assertAlmostEqual(duration(trimmed), 1.0, delta=0.1)
        self.assertEqual(a[1]["error"], "FFmpeg trim thất bại (exit Some(0)): không có dữ liệu đầu ra")
        self.assertValue(a[2], jpg)
        j = video_stream(probe(jpg))
        self.assertEqual((j["codec_name"], j["width"], j["height"]), ("mjpeg", 720, 540))
        self.assertEqual(a[3]["error"], "FFmpeg failed to extract cover (exit code: Some(0)): no image was written")
        self.assertEqual(a[4]["error"], "Input file does not exist: " + self.dir + "/none.mov")
        # A picture is copied as it is, even without any FFmpeg.
        c = invoke("ffmpeg_extract_cover_frame", {"inputPath": self.png, "outputPath": copied},
                   env={"FENNICK_FFMPEG_SYSTEM_PATHS": "/nonexistent", "PATH": "/nonexistent"}, cwd=self.dir)
        self.assertValue(c, copied)
        with open(copied, "rb") as x, open(self.png, "rb") as y:
            self.assertEqual(x.read(), y.read())

    def test_trim_past_the_end_fails_in_every_container(self):
        # FFmpeg exits 0 and leaves headers only (MKV: about 4 KB); each container is read back by ffprobe
        # (beside the system FFmpeg) or, for a sidecar without one, by FFmpeg itself.
        with tempfile.TemporaryDirectory(prefix="fennick-probe-") as cwd:
            recording_sidecar(cwd, os.path.join(cwd, "argv.log"))
            for where, folder in (("system", self.dir), ("sidecar", cwd)):
                reqs = []
                for ext in ("mkv", "avi", "ts", "mov", "mp4"):
                    reqs.append(("ffmpeg_trim_video", {"inputPath": self.av, "outputPath": self.out(where + "-p." + ext),
                                                       "startSec": 10, "endSec": 11}))
                    reqs.append(("ffmpeg_trim_video", {"inputPath": self.av, "outputPath": self.out(where + "-t." + ext),
                                                       "startSec": 0.5, "endSec": 1}))
                for (_, r), a in zip(reqs, self.run_all(reqs, cwd=folder)):
                    with self.subTest(where=where, out=r["outputPath"]):
                        if r["startSec"] == 10:
                            self.assertEqual(a["error"],
                                             "FFmpeg trim thất bại (exit Some(0)): không có dữ liệu đầu ra")
                        else:
                            self.assertValue(a, r["outputPath"])

    def test_merge_copy_reencode_and_refusals(self):
        out = self.out("joined.mp4")
        junk = os.path.join(self.dir, "notes.mp4")
        with open(junk, "w") as f:
            f.write("not a video")
        a = self.run_all([
            ("ffmpeg_merge_videos", {"inputPaths": [self.av, self.quote], "outputPath": out}),
            ("ffmpeg_merge_videos", {"inputPaths": [self.pcm, self.av], "outputPath": self.out("re.mp4")}),
            ("ffmpeg_merge_videos", {"inputPaths": [self.pcm, self.v], "outputPath": self.out("silent.mp4")}),
            ("ffmpeg_merge_videos", {"inputPaths": [], "outputPath": out}),
            ("ffmpeg_merge_videos", {"inputPaths": [self.av, self.dir + "/a\nfile '/etc/passwd"],
                                     "outputPath": self.out("nl.mp4")}),
            ("ffmpeg_merge_videos", {"inputPaths": [self.av, junk], "outputPath": self.out("bad.mp4")}),
        ])
        self.assertValue(a[0], out)
        self.assertAlmostEqual(duration(out), 4.0, delta=0.2)
        self.assertFalse(os.path.exists(self.out("joined.concat.txt")))
        self.assertValue(a[1], self.out("re.mp4"))
        r = probe(self.out("re.mp4"))
        self.assertEqual((video_stream(r)["codec_name"], codec_types(r)), ("h264", ["audio", "video"]))
        self.assertAlmostEqual(float(r["format"]["duration"]), 3.0, delta=0.2)
        # a clip without sound is joined with silence of its length
        self.assertValue(a[2], self.out("silent.mp4"))
        r = probe(self.out("silent.mp4"))
        self.assertEqual(codec_types(r), ["audio", "video"])
        self.assertAlmostEqual(float(r["format"]["duration"]), 3.0, delta=0.2)
        self.assertEqual(a[3]["error"], "Danh sách video trống")
        self.assertEqual(a[4]["error"], "Đường dẫn video chứa ký tự xuống dòng: " + self.dir + "/a\nfile '/etc/passwd")
        self.assertFalse(os.path.exists(self.out("nl.concat.txt")))
        self.assertRegex(a[5]["error"], r"^FFmpeg merge thất bại \(exit Some\(\d+\)\)$")

    def test_merge_of_clips_that_differ_plays_whole(self):
        # FFmpeg's concat copy exits 0 on these and writes a file that does not decode
        wide = make_clip(os.path.join(self.dir, "wide.mp4"), seconds=2, size="640x360", rate=30)
        tall = make_clip(os.path.join(self.dir, "tall.mp4"), seconds=1.5, size="320x568", rate=25)
        vp8 = make_clip(os.path.join(self.dir, "vp8.webm"), seconds=1, size="320x240", vcodec="libvpx",
                        acodec="libvorbis")
        cases = [("sizes and rates", [wide, tall], 3.5, (640, 360)), ("codecs", [self.av, vp8], 3.0, (320, 240)),
                 ("three of them", [tall, vp8, wide], 4.5, (320, 568))]
        a = self.run_all([("ffmpeg_merge_videos", {"inputPaths": clips, "outputPath": self.out(str(i) + ".mp4")})
                          for i, (_, clips, _, _) in enumerate(cases)])
        for i, (name, _, length, size) in enumerate(cases):
            with self.subTest(name):
                path = self.out(str(i) + ".mp4")
                self.assertValue(a[i], path)
                decode = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "null", "-"],
                                        capture_output=True, text=True, timeout=120)
                self.assertEqual((decode.returncode, decode.stderr), (0, ""))
                self.assertAlmostEqual(duration(path), length, delta=0.2)
                frames = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                         "frame=width,height", "-of", "csv=p=0", path],
                                        capture_output=True, text=True, check=True, timeout=120).stdout.split()
                self.assertEqual({f.strip(",") for f in frames}, {"%d,%d" % size})
                self.assertEqual(codec_types(probe(path)), ["audio", "video"])

    def test_mux_and_caller_arguments(self):
        out = self.out("muxed.mp4")
        a = self.run_all([
            ("ffmpeg_merge_audio_video", {"videoFile": self.v, "audioFile": self.wav, "outputFile": out}),
            ("ffmpeg_merge_audio_video", {"videoFile": self.v, "audioFile": self.dir + "/none.wav",
                                          "outputFile": self.out("x.mp4")}),
            ("run_ffmpeg_command", {"args": ["-i", self.av]}),
            ("run_ffmpeg_command", {"args": ["-hide_banner", "-version"]}),
        ])
        self.assertValue(a[0], out)
        m = probe(out)
        self.assertEqual([(s["codec_type"], s["codec_name"]) for s in m["streams"]], [("video", "h264"), ("audio", "aac")])
        self.assertTrue(a[1]["error"].startswith("FFmpeg mux thất bại: ffmpeg version "), a[1])
        self.assertIn("none.wav", a[1]["error"])
        r = a[2]["value"]
        self.assertEqual(list(r), ["success", "stdout", "stderr", "exit_code"])
        self.assertEqual((r["success"], r["exit_code"], r["stdout"]), (False, 1, ""))
        self.assertIn("Stream #0:0", r["stderr"])
        self.assertEqual((a[3]["value"]["success"], a[3]["value"]["exit_code"]), (True, 0))
        self.assertTrue(a[3]["value"]["stdout"].startswith("ffmpeg version"))

    def test_recorded_command_lines(self):
        with tempfile.TemporaryDirectory(prefix="fennick-rec-") as cwd:
            log = os.path.join(cwd, "argv.log")
            recording_sidecar(cwd, log)
            trimmed, joined, copied = self.out("t.mp4"), self.out("j.mp4"), self.out("c.mp4")
            a = self.run_all([
                ("ffmpeg_trim_video", {"inputPath": self.av, "outputPath": trimmed, "startSec": 0.25,
                                       "endSec": 0.25}),
            ], cwd=cwd)
            self.assertValue(a[0], trimmed)
            a = self.run_all([("ffmpeg_merge_videos", {"inputPaths": [self.pcm, self.av], "outputPath": joined})],
                             cwd=cwd)
            self.assertValue(a[0], joined)
            a = self.run_all([("ffmpeg_merge_videos", {"inputPaths": [self.av, self.quote], "outputPath": copied})],
                             cwd=cwd)
            self.assertValue(a[0], copied)
            runs = recorded_runs(log)
            prefix = ["-y", "-nostats", "-loglevel", "error"]
            self.assertEqual(runs[0], prefix + ["-ss", "0.250", "-i", self.av, "-t", "0.100", "-c:v", "libx264",
                                                "-preset", "fast", "-crf", "18", "-c:a", "aac", "-b:a", "192k",
                                                "-movflags", "+faststart", trimmed])
            # The trimmed file is read back for packets (no ffprobe beside this FFmpeg).
            self.assertEqual(runs[1], ["-v", "error", "-nostdin", "-i", trimmed, "-map", "0", "-c", "copy", "-f",
                                       "framecrc", "-"])
            # clips whose sound differs are re-encoded at once, then read back
            self.assertEqual(runs[2][:8], prefix + ["-i", self.pcm, "-i", self.av])
            self.assertIn("-filter_complex", runs[2])
            self.assertEqual(runs[3][:5], ["-v", "error", "-nostdin", "-i", joined])
            # identical clips are joined by copy, nothing more
            self.assertEqual(runs[4], prefix + ["-f", "concat", "-safe", "0", "-i", self.out("c.concat.txt"), "-c",
                                                "copy", "-movflags", "+faststart", copied])
            self.assertEqual(len(runs), 5)

    def test_ffmpeg_ended_by_a_signal(self):
        with tempfile.TemporaryDirectory(prefix="fennick-kill-") as cwd:
            write_script(os.path.join(cwd, "binaries", sidecar_name()), "kill -9 $$")
            a = self.run_all([
                ("ffmpeg_trim_video", {"inputPath": self.av, "outputPath": self.out("t.mp4"), "startSec": 0,
                                       "endSec": 1}),
                ("ffmpeg_extract_cover_frame", {"inputPath": self.av, "outputPath": self.out("c.jpg")}),
                ("run_ffmpeg_command", {"args": ["-version"]}),
                ("ffmpeg_transcode_quality", {"inputFile": self.av, "outputFile": self.out("q.mp4")}),
            ], cwd=cwd)
            self.assertEqual(a[0]["error"], "FFmpeg trim thất bại (exit None)")
            self.assertEqual(a[1]["error"], "FFmpeg failed to extract cover (exit code: None)")
            self.assertEqual(a[2]["value"], {"success": False, "stdout": "", "stderr": "", "exit_code": None})
            self.assertEqual(a[3]["error"], "FFmpeg transcode thất bại: ")

    def test_fifo_device_and_folder_inputs_are_refused_at_once(self):
        fifo = os.path.join(tempfile.mkdtemp(dir=self.dir), "pipe.mp4")
        os.mkfifo(fifo)
        for name in [fifo, "/dev/zero", self.dir]:
            with self.subTest(name):
                # A FIFO used to hold FFmpeg and the command for good: the
                # driver's own time limit ends the test if one still waits.
                a = self.run_all([
                    ("ffmpeg_extract_audio", {"inputPath": name, "outputPath": self.out("a.mp3")}),
                    ("ffmpeg_convert_to_gif", {"inputPath": name, "outputPath": self.out("a.gif")}),
                    ("ffmpeg_trim_video", {"inputPath": name, "outputPath": self.out("t.mp4"), "startSec": 0,
                                           "endSec": 1}),
                    ("ffmpeg_extract_cover_frame", {"inputPath": name, "outputPath": self.out("c.jpg")}),
                    ("ffmpeg_compress_resize_video", {"inputPath": name, "outputPath": self.out("r.mp4")}),
                    ("ffmpeg_transcode_quality", {"inputFile": name, "outputFile": self.out("q.mp4")}),
                ], timeout=30)
                self.assertEqual([x.get("error") for x in a], [
                    "File không phải tệp thường: " + name,
                    "File không phải tệp thường: " + name,
                    "File không phải tệp thường: " + name,
                    "Input file is not a regular file: " + name,
                    "File không phải tệp thường: " + name,
                    "File nguồn không phải tệp thường: " + name,
                ])
                self.assertFalse(os.path.exists(self.out("")), "nothing was written")

    def test_a_killed_core_leaves_no_ffmpeg_running(self):
        marker = "fennick-" + uuid.uuid4().hex
        d = LiveDriver({})
        self.addCleanup(d.close)
        # Runs until stopped: a live source read in real time into nothing.
        d.send("run_ffmpeg_command", {"args": ["-nostdin", "-re", "-f", "lavfi", "-i", "testsrc=size=32x32:rate=5",
                                               "-metadata", "title=" + marker, "-f", "null", "-"]})
        pid = wait_for(lambda: ffmpeg_with(marker), "FFmpeg to start")
        self.assertEqual(parent_of(pid), d.proc.pid)
        d.proc.send_signal(signal.SIGKILL)
        d.proc.wait(timeout=30)
        wait_for(lambda: not os.path.exists("/proc/%d" % pid) or state_of(pid) == "Z", "FFmpeg to end")


def ffmpeg_with(marker):
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if ("title=" + marker).encode() in argv:
            return int(entry)
    return None


def parent_of(pid):
    with open("/proc/%d/stat" % pid) as f:
        return int(f.read().rsplit(")", 1)[1].split()[1])


def state_of(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "gone"


def wait_for(condition, what, bound=60):
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("waited %d s for %s" % (bound, what))


if __name__ == "__main__":
    unittest.main()
