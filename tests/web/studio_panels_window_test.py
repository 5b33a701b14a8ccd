"""The studio's panels in the real studio window (WebKitGTK under Xvfb, real
core): the vocal filter on an MP3 and an M4A that the web view decodes, an
inspector font loaded before the choice is written, and a project voice
previewed from the audio panel through the loopback media server."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from studio_page import StudioPage

WEB = os.path.join(os.path.dirname(__file__), "..", "..", "web")

BODY = r"""
// the cloud client's address points at this test's own server (nothing leaves 127.0.0.1)
window.__FENNICK_TEST_SERVICES__ = { aiServiceUrl: base + '/api' };
%(bundle)s
on_load(async function () {
  var P = window.fennickStudioPanels;
  var m = %(media)s;
  report('mp3', await P.vocalFilterOnFile(m.mp3));
  report('m4a', await P.vocalFilterOnFile(m.m4a));
  try { report('font', await P.fontLoadedBeforeWrite('"Pacifico", cursive')); } catch (e) { report('font', String(e)); }
  try { report('voice', await P.previewProjectVoice(m.voice)); } catch (e) { report('voice', String(e)); }
  done();
});
"""


def bundle():
    out = subprocess.run(
        ["npx", "--no-install", "esbuild", "tests/harness/studio-panels-window-entry.ts", "--bundle", "--format=iife",
         "--platform=browser", "--target=es2020", "--jsx=automatic", "--tsconfig=tsconfig.json", "--log-level=error",
         "--define:process.env=" + json.dumps({"NODE_ENV": "production"})],
        cwd=WEB, check=True, capture_output=True)
    return out.stdout.decode()


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", *args], check=True)


class StudioPanelsWindowTest(unittest.TestCase):
    def test_vocal_filter_font_and_voice_preview(self):
        home = tempfile.mkdtemp(prefix="fennick-panels-")
        self.addCleanup(shutil.rmtree, home, True)
        media = os.path.join(home, "project", "media")
        os.makedirs(media)
        os.makedirs(os.path.join(home, "Movies"))
        files = {k: os.path.join(media, n) for k, n in (("mp3", "voice 1.mp3"), ("m4a", "voice.m4a"), ("voice", "narration.mp3"))}
        tone = ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "2"]
        ffmpeg(*tone, "-c:a", "libmp3lame", "-b:a", "128k", files["mp3"])
        ffmpeg(*tone, "-c:a", "aac", files["m4a"])
        ffmpeg("-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=2", "-c:a", "libmp3lame", files["voice"])
        with StudioPage(BODY % {"bundle": bundle(), "media": json.dumps(files)}) as page:
            r = page.run(env={"HOME": home}, timeout=180)
        self.assertNotIn("__error__", r, r.get("__error__"))
        for kind in ("mp3", "m4a"):
            f = r[kind]
            self.assertFalse(f["same"], kind)
            self.assertEqual((f["channels"], f["rate"], f["byteRate"]), (1, 16000, 32000), kind)
            # one second of tone, give or take the coders' padding
            self.assertTrue(15000 <= f["samples"] <= 17600, f)
            self.assertGreater(f["rms"], 0.02, f)
        self.assertEqual(r["font"], {"family": '"Pacifico", cursive', "check": True, "loaded": True})
        v = r["voice"]
        self.assertTrue(v["src"].startswith("http://127.0.0.1:"), v)
        self.assertIsNone(v["error"], v)
        self.assertGreaterEqual(v["readyState"], 1, v)
        self.assertAlmostEqual(v["duration"], 2, delta=0.2)


if __name__ == "__main__":
    unittest.main()
