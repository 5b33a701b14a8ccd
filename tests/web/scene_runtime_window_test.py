"""Generated scene code in the real studio window (WebKitGTK under Xvfb, real
core): scenes drawn in their sandboxed frames (a red box, a three.js cube), the
capture's direct media road against the full inline road, and the escape
corpus, whose every entry must reach nothing of the page."""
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
  var C = window.fennickSceneChecks;
  var i = window.__VANTREL_INTERNALS__;
  report('draw', await C.runDrawChecks());
  report('roads', await C.compareCaptureRoads(i && i.convertFileSrc ? i.convertFileSrc(%(clip)s) : %(clip)s));
  report('escape', await C.runEscapeCorpus(base + '/escape/'));
  done();
});
"""

GREEN = [[0, 255, 0, 255], [0, 255, 0, 255]]


def bundle():
    out = subprocess.run(
        ["npx", "--no-install", "esbuild", "tests/harness/scene-window-entry.ts", "--bundle", "--format=iife",
         "--platform=browser", "--target=es2020", "--jsx=automatic", "--tsconfig=tsconfig.json", "--log-level=error",
         "--define:process.env=" + json.dumps({"NODE_ENV": "production"})],
        cwd=WEB, check=True, capture_output=True)
    return out.stdout.decode()


class SceneRuntimeWindowTest(unittest.TestCase):
    def test_scenes_draw_and_nothing_escapes_in_the_real_window(self):
        with tempfile.TemporaryDirectory(prefix="fennick-scene-window-") as d:
            clip = os.path.join(d, "clip.mp4")
            subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", "-f", "lavfi", "-i",
                            "testsrc=size=320x240:rate=30:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", clip],
                           check=True)
            with StudioPage(BODY % {"bundle": bundle(), "clip": json.dumps(clip)}) as page:
                # a bound for a loaded machine: the escape corpus opens fifteen frames in turn
                r = page.run(env={"HOME": d}, timeout=800)
                stray = list(page.stray)
        self.assertNotIn("__error__", r, r.get("__error__"))
        draw = r["draw"]
        self.assertEqual(draw["box"], [[255, 0, 0, 255], [0, 0, 255, 255]])
        cube = draw["cube"]
        self.assertIsNotNone(cube)
        self.assertEqual([round(v / 8) for v in cube["corner"][:3]], [2, 4, 8])
        self.assertEqual(cube["centre"][3], 255)
        self.assertNotEqual(cube["centre"], cube["corner"])
        # the same picture by both capture roads (the last scene keeps the full road: DOM under its canvas)
        for name, d in r["roads"].items():
            self.assertGreater(d["opaque"], 0.99, name)
            self.assertLess(d["mean"], 0.5, (name, d))
            self.assertLess(d["max"], 48, (name, d))

        esc = r["escape"]
        for name, px in esc["results"].items():
            want = [[0, 0, 0, 0], [0, 0, 0, 0]] if name == "throws-while-rendering" else GREEN
            self.assertEqual(px, want, name)
        self.assertEqual(stray, [])
        self.assertEqual(esc["page"]["marker"], "PAGE")
        self.assertEqual(esc["page"]["storedAfter"], esc["page"]["storedBefore"])
        self.assertTrue(esc["page"]["url"].startswith("vantrel://localhost/"), esc["page"]["url"])
        self.assertEqual(esc["after"], [[255, 0, 0, 255]])


if __name__ == "__main__":
    unittest.main()
