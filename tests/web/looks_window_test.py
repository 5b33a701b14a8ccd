"""The look pipeline and the frame reader in the real studio window (WebKitGTK
under Xvfb, real core): GPU pixels on WebGL2 and the WebGL1 strip, a lost
context, and H.264 frames read in time order through the real file commands."""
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
  var C = window.fennickLooksChecks;
  report('gpu', await C.runGpuChecks());
  report('reader', await C.runReaderCheck(%(clip)s));
  done();
});
"""


def bundle():
    out = subprocess.run(
        ["npx", "--no-install", "esbuild", "tests/harness/window-entry.ts", "--bundle", "--format=iife",
         "--platform=browser", "--target=es2020", "--jsx=automatic", "--tsconfig=tsconfig.json", "--log-level=error",
         "--define:process.env=" + json.dumps({"NODE_ENV": "production"})],
        cwd=WEB, check=True, capture_output=True)
    return out.stdout.decode()


class LooksWindowTest(unittest.TestCase):
    def test_gpu_and_reader_in_the_real_window(self):
        with tempfile.TemporaryDirectory(prefix="fennick-looks-") as d:
            clip = os.path.join(d, "pattern30.mp4")
            subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", "-f", "lavfi", "-i",
                            "testsrc=size=320x240:rate=30:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", clip],
                           check=True)
            with StudioPage(BODY % {"bundle": bundle(), "clip": json.dumps(clip)}) as page:
                r = page.run(env={"HOME": d}, timeout=120)
        self.assertNotIn("__error__", r, r.get("__error__"))
        gpu = r["gpu"]
        self.assertTrue(gpu["webgl2"], gpu)
        self.assertTrue(gpu["webgl1Fallback"], gpu)
        for key, limit in (("noTable", 1), ("identityAtZero", 1), ("skinNoEffectAtZero", 1),
                           ("invertAtOne", 2), ("stripVsCube", 2), ("greyEffectSpread", 1),
                           ("plainAfterEffects", 1)):
            self.assertLessEqual(gpu[key], limit, key)
        self.assertGreater(gpu["cubeLookChangesPicture"], 20)
        self.assertGreater(gpu["mirrorEffectChanges"], 100)
        self.assertRegex(gpu["tooLargeStrip"], r"^LUT strip of 65536 pixels exceeds")
        if gpu["lost"] is not None:
            self.assertFalse(gpu["lost"]["readyWhileLost"])
            self.assertTrue(gpu["lost"]["readyAfter"])
            self.assertLessEqual(gpu["lost"]["invertAfter"], 2)

        reader = r["reader"]
        self.assertTrue(reader["ok"], reader)
        self.assertEqual([reader["width"], reader["height"]], [320, 240])
        self.assertEqual(reader["at50000"], 33333)
        self.assertTrue(reader["closedBefore50000"])
        self.assertTrue(reader["inOrder"])
        self.assertGreaterEqual(len(reader["answered"]), 55)
        self.assertLessEqual(reader["maxOpen"], 20)
        self.assertEqual(reader["openAfterDispose"], 0)


if __name__ == "__main__":
    unittest.main()
