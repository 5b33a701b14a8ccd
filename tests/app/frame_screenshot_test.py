"""The app frame in the real studio window under Xvfb: the first screen a user
sees, checked in the page and kept as screenshots (build/test-artefacts/)."""
import os
import subprocess
import time
import unittest

from fennick_test import BUILD_DIR, TempHome
from studio_page import StudioPage

ARTEFACTS = os.path.join(BUILD_DIR, "test-artefacts")

# Runs at document start: `accept` decides whether the first-run notice was
# already accepted; the report comes once the frame has drawn.
PAGE = r"""
var accept = %(accept)s;
if (accept) { try { localStorage.setItem('fennick_ai_permissions_accepted', 'true'); } catch (e) {} }
var violations = [], errors = [];
document.addEventListener('securitypolicyviolation', function (e) {
  violations.push(e.violatedDirective + ' ' + e.blockedURI);
});
window.addEventListener('error', function (e) { errors.push(String(e.message)); });
on_load(async function () {
  var sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  for (var i = 0; i < 400 && !document.querySelector('html[data-hydrated] [data-testid=studio-top-nav]'); i++) await sleep(50);
  await document.fonts.ready;
  var logo = document.querySelector('[data-testid=studio-top-nav] img');
  for (var j = 0; j < 100 && logo && !logo.complete; j++) await sleep(50);
  await sleep(600);  // the notice's fade-in
  var library = document.querySelector('[data-tab=library]');
  report('frame', {
    nav: !!document.querySelector('[data-testid=studio-top-nav]'),
    hero: !!document.querySelector('[data-testid=app-shell-frame]'),
    notice: !!document.querySelector('[data-testid=ai-permissions-notice]'),
    language: navigator.language,
    library: library ? library.textContent.trim() : null,
    dark: document.documentElement.classList.contains('dark'),
    logo: logo ? logo.naturalWidth : 0,
    size: [innerWidth, innerHeight],
    scrolls: document.documentElement.scrollWidth > innerWidth,
    violations: violations,
    errors: errors,
  });
});
"""


def grab_window(path, size):
    """The window's corner of the X screen as a PNG (FFmpeg's X11 capture); no
    window manager runs under Xvfb, so the window sits at the origin."""
    subprocess.run(
        ["ffmpeg", "-y", "-nostats", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0",
         "-video_size", "%dx%d" % tuple(size), "-i", os.environ["DISPLAY"], "-frames:v", "1", path],
        check=True, stdout=subprocess.DEVNULL)


class FrameScreenshotTest(unittest.TestCase):
    def run_frame(self, accept, shot):
        with TempHome() as home, StudioPage(PAGE % {"accept": "true" if accept else "false"}) as page:
            env = dict(home.env)
            env.update({"LANG": "vi_VN.UTF-8", "LANGUAGE": "vi"})
            page.start(env)
            try:
                deadline = time.time() + 90
                while time.time() < deadline:
                    with page.lock:
                        frame = page.results.get("frame")
                    if frame is not None or page.proc.poll() is not None:
                        break
                    time.sleep(0.1)
                self.assertIsNotNone(frame, "the frame did not draw; studio output:\n" + page.stdout)
                os.makedirs(ARTEFACTS, exist_ok=True)
                grab_window(os.path.join(ARTEFACTS, shot), frame["size"])
            finally:
                page.stop()
        return frame

    def test_first_screen_after_the_notice(self):
        frame = self.run_frame(True, "app-frame-webkitgtk.png")
        self.assertTrue(frame["nav"] and frame["hero"], frame)
        self.assertFalse(frame["notice"])
        self.assertFalse(frame["scrolls"])  # the frame fits the window's width (the video tab's home scrolls down)
        self.assertTrue(frame["dark"])
        self.assertGreater(frame["logo"], 0)  # the picture loaded from the embedded files
        expected = "Thư viện" if frame["language"].lower().startswith("vi") else "Library"
        self.assertEqual(frame["library"], expected)
        self.assertEqual(frame["violations"], [])
        self.assertEqual(frame["errors"], [])
        self.assertGreater(os.path.getsize(os.path.join(ARTEFACTS, "app-frame-webkitgtk.png")), 10000)

    def test_first_run_shows_the_permissions_notice(self):
        frame = self.run_frame(False, "app-frame-webkitgtk-first-run.png")
        self.assertTrue(frame["nav"] and frame["notice"], frame)
        self.assertEqual(frame["violations"], [])


if __name__ == "__main__":
    unittest.main()
