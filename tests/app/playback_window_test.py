"""The playback engine in the real studio window under Xvfb: a provider plays
a 4 s project (a scene video served by the asset layer, a voice-over read
through the core) to its end, with the playhead sampled against the video."""
import json
import os
import subprocess
import tempfile
import unittest

from fennick_test import TempHome
from studio_page import StudioPage

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WEB = os.path.join(REPO, "web")
FPS = 30
FRAMES = 120
# the clock's rules (web/src/playback/clock.ts)
DRIFT_JUMP_SEC = 2
MAX_TICK_SEC = 0.08


def bundle():
    """The test's page script: web/tests/harness/playback-window.ts with the page's modules."""
    out = subprocess.run(
        [os.path.join(WEB, "node_modules", ".bin", "esbuild"), "tests/harness/playback-window.ts", "--bundle",
         "--format=iife", "--minify", "--platform=browser", "--target=es2022", "--jsx=automatic", "--tsconfig=tsconfig.json",
         "--define:process.env.NODE_ENV=\"production\"", "--log-level=error"],
        cwd=WEB, check=True, capture_output=True, text=True)
    return out.stdout


class PlaybackWindowTest(unittest.TestCase):
    def test_provider_follows_the_scene_video_and_ends_at_the_composition_length(self):
        with tempfile.TemporaryDirectory(prefix="fennick-playback-") as d:
            video = os.path.join(d, "scene clip.mp4")
            voice = os.path.join(d, "voice.wav")
            subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x568:rate=30", "-t", "4",
                            "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "15", "-y", video], check=True)
            subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=24000",
                            "-t", "3", "-c:a", "pcm_s16le", "-y", voice], check=True)
            project = {"video": video, "voice": voice, "fps": FPS, "durationInFrames": FRAMES}
            body = "var PROJECT = %s;\n%s" % (json.dumps(project), bundle())
            with TempHome() as home, StudioPage(body) as page:
                r = page.run(home.env, timeout=150)
                log = page.stdout
        self.assertNotIn("__error__", r, r.get("__error__"))
        ready = r["ready"]
        # the studio's own lines (the page's console among them) tell why the voice or video never came
        self.assertTrue(ready["ready"], "%s\n%s" % (ready, log[-4000:]))
        # the video plays from the loopback media server, the voice was decoded from the file
        self.assertTrue(ready["videoSrc"].startswith("http://127.0.0.1:"), ready)
        self.assertAlmostEqual(ready["voiceSec"], 3.0, places=2)
        self.assertAlmostEqual(ready["voiceDurationSec"], 3.0, places=2)

        samples = [s for s in r["samples"] if s["playing"]]
        self.assertGreater(len(samples), 3)
        # The playhead only goes forward, except where the engine's rule makes it jump back to
        # a video that fell the jump threshold behind (a decoder starved on a loaded machine):
        # then it lands on the video's time plus at most one capped tick.
        for a, b in zip(samples, samples[1:]):
            if b["frame"] >= a["frame"]:
                continue
            self.assertGreaterEqual(a["sec"] - b["sec"], DRIFT_JUMP_SEC - MAX_TICK_SEC - 1e-6, (a, b))
            self.assertLessEqual(b["sec"] - b["video"], MAX_TICK_SEC + 1e-6, (a, b))
        # While the video plays the clock follows it by the engine's rules (the window's
        # animation frames may be far slower than the video on a loaded machine): it never
        # lags or leads past the jump threshold plus one capped tick, and whenever the video
        # was ahead by the pull threshold or more, the next tick closed at least a fifth of it.
        playing = [s for s in samples if not s["videoPaused"] and 0 < s["sec"] < FRAMES / FPS]
        self.assertGreater(len(playing), 0)
        drifts = [s["video"] - s["sec"] for s in playing]
        self.assertLess(max(abs(x) for x in drifts), DRIFT_JUMP_SEC + MAX_TICK_SEC, drifts)
        pulls = 0
        for a, b in zip(samples, samples[1:]):
            ahead = a["video"] - a["sec"]
            if a["videoPaused"] or b["videoPaused"] or not b["playing"] or b["video"] < a["video"] or not 0.35 <= ahead < 2:
                continue
            pulls += 1
            self.assertGreaterEqual(b["sec"] - a["sec"], 0.2 * ahead - 1e-6, (a, b))
        # the video plays through the timeline
        self.assertGreater(max(s["video"] for s in samples), 3.0)
        self.assertGreater(pulls + len([d for d in drifts if abs(d) < 0.35]), 0)

        end = r["end"]
        self.assertEqual(end["frame"], FRAMES)
        self.assertFalse(end["isPlaying"])
        self.assertEqual(end["store"]["frame"], FRAMES)
        self.assertAlmostEqual(end["store"]["currentSec"], FRAMES / FPS, places=6)
        self.assertFalse(end["store"]["isPlaying"])
        self.assertAlmostEqual(end["clockSec"], FRAMES / FPS, places=6)
        self.assertTrue(end["videoPaused"])


if __name__ == "__main__":
    unittest.main()
