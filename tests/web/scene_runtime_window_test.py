"""Generated scene code in the real studio window (WebKitGTK under Xvfb, real
core): scenes drawn in their sandboxed frames (a red box, a three.js cube) and
the escape corpus, whose every entry must reach nothing of the page."""
import os
import subprocess
import unittest

from studio_page import StudioPage

WEB = os.path.join(os.path.dirname(__file__), "..", "..", "web")

BODY = r"""
%(bundle)s
on_load(async function () {
  var C = window.fennickSceneChecks;
  report('draw', await C.runDrawChecks());
  report('escape', await C.runEscapeCorpus(base + '/escape/'));
  done();
});
"""

GREEN = [[0, 255, 0, 255], [0, 255, 0, 255]]


def bundle():
    out = subprocess.run(
        ["npx", "--no-install", "esbuild", "tests/harness/scene-window-entry.ts", "--bundle", "--format=iife",
         "--platform=browser", "--target=es2020", "--jsx=automatic", "--tsconfig=tsconfig.json", "--log-level=error"],
        cwd=WEB, check=True, capture_output=True)
    return out.stdout.decode()


class SceneRuntimeWindowTest(unittest.TestCase):
    def test_scenes_draw_and_nothing_escapes_in_the_real_window(self):
        with StudioPage(BODY % {"bundle": bundle()}) as page:
            r = page.run(timeout=240)
            stray = list(page.stray)
        self.assertNotIn("__error__", r, r.get("__error__"))
        draw = r["draw"]
        self.assertEqual(draw["box"], [[255, 0, 0, 255], [0, 0, 255, 255]])
        cube = draw["cube"]
        self.assertIsNotNone(cube)
        self.assertEqual([round(v / 8) for v in cube["corner"][:3]], [2, 4, 8])
        self.assertEqual(cube["centre"][3], 255)
        self.assertNotEqual(cube["centre"], cube["corner"])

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
