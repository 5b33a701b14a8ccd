"""The studio's own media in exports, in the real studio window (WebKitGTK under
Xvfb, real core, real FFmpeg): a code scene showing a project picture and clip
exports with their pixels (the scene's isolated frame cannot read them back;
the page hands them over); a local clip that the media server is slow to serve
(its answers held past the preloader's limit) is waited for and exported; a
clip that is missing is named in the final status and the log; a clip at 2x
exports its frames and its sound at that speed."""
import array
import json
import math
import os
import shutil
import subprocess
import tempfile
import unittest

from studio_page import StudioPage
from export_frames_window_test import bundle
from export_road_window_test import ffmpeg, frame_of, streams

BODY = r"""
%(bundle)s
on_load(async function () {
  var road = window.fennickExportRoad;
  var m = %(media)s;
  try {
    report('own', await road.runMediaExport({ kind: 'own', picture: m.picture, clip: m.clip, outputPath: m.own }));
    report('slow', await road.runMediaExport({ kind: 'clip', clip: m.clip, outputPath: m.slow }));
    report('gone', await road.runMediaExport({ kind: 'clip', clip: m.gone, outputPath: m.missing }));
    report('fast', await road.runMediaExport({ kind: 'clip', clip: m.colours, outputPath: m.fast, sceneSec: 2, videoSpeed: 2 }));
  } catch (e) {
    report('__error__', String(e && (e.message + ' ' + e.stack) || e));
  }
  done();
});
"""

DONE = "🎉 Kết xuất video MP4 thành công!"
# held before each media-server answer, past the preloader's limit the page is given (1 s)
DELAY_MS = 2500
FRAMES = 10  # the 0.5 s scene in an export of at least 1 s, at 10 fps


def near(pixel, colour, tol=28):
    return all(abs(a - b) <= tol for a, b in zip(pixel, colour))


def pixel(frame, x, y, w=360):
    at = (y * w + x) * 4
    return list(frame[at:at + 3])


class ExportMediaWindowTest(unittest.TestCase):
    def test_own_media_slow_and_missing_clips(self):
        # The files are checked after the window closed: the folder outlives the block.
        home = tempfile.mkdtemp(prefix="fennick-export-media-")
        self.addCleanup(shutil.rmtree, home, True)
        movies = os.path.join(home, "Movies")
        project = os.path.join(home, "project", "media")
        os.makedirs(movies)
        os.makedirs(project)
        picture, clip = os.path.join(project, "green.png"), os.path.join(project, "blue clip.mp4")
        ffmpeg("-f", "lavfi", "-i", "color=c=0x00FF00:size=90x80", "-frames:v", "1", "-pix_fmt", "rgb24", picture)
        ffmpeg("-f", "lavfi", "-i", "color=c=0x0000FF:size=360x640:rate=30:duration=2", "-c:v", "libx264",
               "-pix_fmt", "yuv420p", clip)
        # one colour a second (red, green, blue, yellow), silent until a 440 Hz tone from 3 s
        colours = os.path.join(project, "colours.mp4")
        ffmpeg("-f", "lavfi", "-i", ";".join("color=c=%s:s=360x640:r=30:d=1[%s]" % (c, n) for c, n in
                                             (("red", "a"), ("lime", "b"), ("blue", "c"), ("yellow", "d"))) +
               ";[a][b][c][d]concat=n=4:v=1:a=0",
               "-f", "lavfi", "-i", "aevalsrc=exprs=if(gte(t\\,3)\\,0.5*sin(2*PI*440*t)\\,0):s=48000:d=4",
               "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", colours)
        out = {k: os.path.join(movies, k + ".mp4") for k in ("own", "slow", "missing", "fast")}
        media = dict(picture=picture, clip=clip, gone=os.path.join(project, "gone.mp4"), colours=colours, **out)
        with StudioPage(BODY % {"bundle": bundle(), "media": json.dumps(media)}) as page:
            r = page.run(env={"HOME": home, "FENNICK_MEDIA_SERVER_DELAY_MS": str(DELAY_MS)}, timeout=300)
            log = page.stdout
        self.assertNotIn("__error__", r, r.get("__error__"))
        lines = "\n".join(l for l in log.splitlines() if "[Export" in l or "[AssetPreloader]" in l)

        # the code scene: the picture and the clip it shows, with nothing left out
        own = r["own"]
        self.assertEqual((own["native"], own["saved"]["success"]), (True, True), own)
        self.assertEqual((own["statuses"][-1], own["omissions"]), (DONE, []), lines)
        s = streams(out["own"])
        # no scene video gives the size, so 9:16's own (720 x 1280); the scene lays out in frame pixels
        self.assertEqual((s["video"]["width"], s["video"]["height"], int(s["video"]["nb_read_frames"])), (720, 1280, FRAMES))
        f = frame_of(out["own"], 2, 720, 1280)
        self.assertTrue(near(pixel(f, 180, 160, 720), (0, 255, 0)), pixel(f, 180, 160, 720))
        self.assertTrue(near(pixel(f, 180, 480, 720), (0, 0, 255)), pixel(f, 180, 480, 720))
        self.assertTrue(near(pixel(f, 540, 960, 720), (0, 0, 0)), pixel(f, 540, 960, 720))

        # the slow local clip: waited for, in the file, and nothing named
        slow = r["slow"]
        self.assertEqual((slow["statuses"][-1], slow["omissions"]), (DONE, []), lines)
        self.assertGreater(slow["reader"]["frames"], 0, slow["reader"])
        f = frame_of(out["slow"], 2, 360, 640)
        self.assertTrue(near(pixel(f, 180, 320), (0, 0, 255)), pixel(f, 180, 320))

        # the missing clip: exported without it, and said so
        gone = r["gone"]
        said = "Scene clip exported without its video"
        self.assertEqual(gone["omissions"], [said])
        self.assertEqual(gone["statuses"][-1], DONE + " ⚠️ " + said)
        self.assertIn("[Export] ⚠️ " + said, log)
        self.assertTrue(os.path.getsize(out["missing"]) > 0)

        # the clip at 2x: 0.3 s, 1.2 s and 1.7 s of the scene show its 0.6 s, 2.4 s and 3.4 s
        fast = r["fast"]
        self.assertEqual((fast["statuses"][-1], fast["omissions"]), (DONE, []), lines)
        for index, colour in ((3, (255, 0, 0)), (12, (0, 0, 255)), (17, (255, 255, 0))):
            f = frame_of(out["fast"], index, 360, 640)
            self.assertTrue(near(pixel(f, 180, 320), colour), (index, pixel(f, 180, 320)))
        # its sound: the tone of the clip's 3 s comes at 1.5 s, at its own pitch, and the file ends with the scene
        s = streams(out["fast"])
        self.assertAlmostEqual(float(s["audio"]["duration"]), 2, delta=0.1)
        pcm = subprocess.run(["ffmpeg", "-v", "error", "-i", out["fast"], "-map", "0:a:0", "-ac", "1", "-ar", "48000",
                              "-f", "f32le", "-"], check=True, capture_output=True).stdout
        samples = array.array("f", pcm[:len(pcm) // 4 * 4])

        def part(a, b):
            return samples[int(a * 48000):int(b * 48000)]

        def rms(v):
            return math.sqrt(sum(x * x for x in v) / max(1, len(v)))

        tone = part(1.6, 1.95)
        crossings = sum(1 for a, b in zip(tone, tone[1:]) if (a < 0) != (b < 0))
        self.assertLess(rms(part(0, 1.3)), 0.01)
        self.assertGreater(rms(tone), 0.05)
        self.assertAlmostEqual(crossings / 2 / 0.35, 440, delta=30)


if __name__ == "__main__":
    unittest.main()
