"""Export frames in the real studio window (WebKitGTK under Xvfb, real core): a
local video read through the shell's asset layer stays readable on the canvas,
a local picture comes through the native readers, a code scene's red box
comes back from its isolated frame as red pixels, and an editorial code scene
comes back layer by layer (paper, layers by z-index, a picture, the camera's pan;
a missing camera group stops the frame)."""
import json
import os
import subprocess
import tempfile
import unittest

from studio_page import StudioPage

WEB = os.path.join(os.path.dirname(__file__), "..", "..", "web")

BODY = r"""
%(bundle)s
on_load(async function () {
  report('checks', await window.fennickExportChecks.runExportFrameChecks(%(clip)s, %(picture)s));
  done();
});
"""


def bundle(entry="tests/harness/export-window-entry.ts"):
    out = subprocess.run(
        ["npx", "--no-install", "esbuild", entry, "--bundle", "--format=iife",
         "--platform=browser", "--target=es2022", "--jsx=automatic", "--tsconfig=tsconfig.json", "--log-level=error",
         "--define:process.env=" + json.dumps({"NODE_ENV": "production"})],
        cwd=WEB, check=True, capture_output=True)
    return out.stdout.decode()


def near(a, b, tol=3):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


class ExportFramesWindowTest(unittest.TestCase):
    def test_frames_from_local_media_and_code(self):
        with tempfile.TemporaryDirectory(prefix="fennick-export-frames-") as d:
            clip = os.path.join(d, "yellow.mp4")
            picture = os.path.join(d, "green.png")
            subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", "-f", "lavfi", "-i",
                            "color=c=0xFFFF00:size=160x120:rate=30:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                            clip], check=True)
            subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", "-f", "lavfi", "-i",
                            "color=c=0x00FF00:size=90x160", "-frames:v", "1", "-pix_fmt", "rgb24", picture], check=True)
            with StudioPage(BODY % {"bundle": bundle(), "clip": json.dumps(clip), "picture": json.dumps(picture)}) as page:
                r = page.run(env={"HOME": d}, timeout=600)
        self.assertNotIn("__error__", r, r.get("__error__"))
        c = r["checks"]
        self.assertNotIn("error", c, c.get("error"))
        self.assertEqual(c["videoWidth"], 160)
        self.assertEqual(c["pictures"], 1)
        self.assertTrue(near(c["video"], [255, 255, 0, 255], 12), c["video"])
        self.assertTrue(near(c["picture"], [0, 255, 0, 255]), c["picture"])
        self.assertTrue(near(c["code"][0], [255, 0, 0, 255]), c["code"])
        self.assertTrue(near(c["code"][1], [255, 255, 255, 255]), c["code"])
        paper, red, blue, green = [244, 239, 230, 255], [255, 0, 0, 255], [0, 0, 255, 255], [0, 255, 0, 255]
        for got, want in zip(c["editorial"]["still"] + c["editorial"]["panned"], [paper, red, blue, green, paper, red, green]):
            self.assertTrue(near(got, want), c["editorial"])
        self.assertEqual(c["editorial"]["failure"], "Editorial camera group is missing")
        self.assertEqual(c["videosLeft"], 0)


if __name__ == "__main__":
    unittest.main()
