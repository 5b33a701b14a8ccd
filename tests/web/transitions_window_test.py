"""Transition bodies in the real studio window (WebKitGTK under Xvfb): every
body compiles in WebGL1 and WebGL2 as this web view's GL stack reads it, and
the renderer shows the from picture upright at 0 and the to picture at 1."""
import os
import subprocess
import tempfile
import unittest

from studio_page import StudioPage

WEB = os.path.join(os.path.dirname(__file__), "..", "..", "web")
IDS = ["fade", "wipeLeft", "Directional", "cube", "AdvancedMosaic", "dissolve", "perlin"]

BODY = r"""
%(bundle)s
on_load(function () {
  var C = window.fennickTransitionsWindow;
  report('compile', C.compileAll());
  report('pixels', C.endPixels(%(ids)s));
  done();
});
"""


def bundle():
    return subprocess.run(
        ["npx", "--no-install", "esbuild", "tests/harness/transitions-window-entry.ts", "--bundle", "--format=iife",
         "--platform=browser", "--target=es2020", "--tsconfig=tsconfig.json", "--log-level=error"],
        cwd=WEB, check=True, capture_output=True).stdout.decode()


class TransitionsWindowTest(unittest.TestCase):
    def test_bodies_compile_and_draw_in_the_real_window(self):
        with tempfile.TemporaryDirectory(prefix="fennick-transitions-") as d:
            with StudioPage(BODY % {"bundle": bundle(), "ids": IDS}) as page:
                r = page.run(env={"HOME": d}, timeout=180)
        self.assertNotIn("__error__", r, r.get("__error__"))
        self.assertEqual(r["compile"], {"webgl": [], "webgl2": []})
        for id in IDS:
            p = r["pixels"][id]
            for key, want in (("top0", [255, 0, 0]), ("bottom0", [0, 255, 0]), ("mid1", [0, 0, 255])):
                self.assertTrue(all(abs(a - b) <= 3 for a, b in zip(p[key], want)), (id, key, p[key]))


if __name__ == "__main__":
    unittest.main()
