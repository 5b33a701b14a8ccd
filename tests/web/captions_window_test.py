"""Captions in the real studio window (WebKitGTK under Xvfb): the bundled fonts
load from the embedded page, Vietnamese with stacked diacritics draws in Be
Vietnam Pro (kept as a picture in build/test-artefacts/), and the clean painter
and the export's modes draw as in Chromium."""
import base64
import json
import os
import subprocess
import unittest

from fennick_test import BUILD_DIR
from studio_page import StudioPage

WEB = os.path.join(os.path.dirname(__file__), "..", "..", "web")
ARTEFACTS = os.path.join(BUILD_DIR, "test-artefacts")

BODY = r"""
%(bundle)s
on_load(async function () {
  var C = window.fennickCaptionChecks;
  report('vietnamese', await C.vietnameseText());
  report('clean', await C.cleanPresetPixels());
  report('modes', await C.exportModeBands());
  done();
});
"""


def bundle():
    out = subprocess.run(
        ["npx", "--no-install", "esbuild", "tests/harness/caption-window-entry.ts", "--bundle", "--format=iife",
         "--platform=browser", "--target=es2020", "--tsconfig=tsconfig.json", "--log-level=error",
         "--define:process.env=" + json.dumps({"NODE_ENV": "production"})],
        cwd=WEB, check=True, capture_output=True)
    return out.stdout.decode()


class CaptionsWindowTest(unittest.TestCase):
    def test_fonts_and_painters_in_the_real_window(self):
        with StudioPage(BODY % {"bundle": bundle()}) as page:
            r = page.run(timeout=120)
        self.assertNotIn("__error__", r, r.get("__error__"))
        vi = r["vietnamese"]
        os.makedirs(ARTEFACTS, exist_ok=True)
        with open(os.path.join(ARTEFACTS, "captions-vietnamese-webkitgtk.png"), "wb") as f:
            f.write(base64.b64decode(vi["png"].split(",", 1)[1]))
        self.assertIn("800 vietnamese", vi["faces"])
        self.assertGreater(abs(vi["bundled"] - vi["fallback"]), 1)
        self.assertLess(vi["inkTop"], 46)

        clean = r["clean"]
        self.assertGreater(clean["white"]["n"], 100)
        self.assertGreater(clean["highlight"]["n"], 100)
        self.assertLess(clean["white"]["maxX"], clean["highlight"]["minX"])

        modes = r["modes"]
        self.assertEqual(modes["original"]["bottom"], 0)
        self.assertGreater(modes["original"]["top"], 100)
        self.assertEqual(modes["translated"]["top"], 0)
        self.assertGreater(modes["translated"]["bottom"], 1000)


if __name__ == "__main__":
    unittest.main()
