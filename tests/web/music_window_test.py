"""The music-video studio in the real studio window (WebKitGTK under Xvfb, real
core, real FFmpeg): songs made by our synthesiser decode to their tempo and
beats (silence to none) and the master is ducked as in Chromium; a generated
MP3 and an SRT on disk become a project, saved and reopened (no blob: address,
the master stored), then exported natively: every frame, an AAC track of the
song's length, and a frame the page draws alike."""
import base64
import json
import math
import os
import subprocess
import tempfile
import unittest

from studio_page import StudioPage
from export_frames_window_test import bundle, WEB
from export_road_window_test import frame_of, mean_colour, mean_difference, streams

BODY = r"""
%(bundle)s
on_load(async function () {
  report('road', await window.fennickMusicRoad.runMusicRoad(%(input)s));
  done();
});
"""

SONG_SEC = 6
FPS = 30
COMPARE = [20, 100, 170]
SRT = "1\n00:00:00,500 --> 00:00:02,000\nxin chào bạn\n\n2\n00:00:02,500 --> 00:00:05,000\nmột hai ba bốn\n"


CHECKS = r"""
%(bundle)s
on_load(async function () {
  report('songs', await window.fennickMusicChecks.decodedSongs(%(songs)s, %(srt)s));
  report('master', await window.fennickMusicChecks.masterLevels());
  done();
});
"""

# six lines, 1 s to 12.5 s, inside every decoded song below
CHECK_SRT = "\n\n".join("%d\n00:00:%02d,000 --> 00:00:%02d,500\nxin chào câu số %d" % (n, 2 * n - 1, 2 * n, n) for n in range(1, 7))


def synth(script):
    subprocess.run(["node", "--input-type=module", "-e", "const m = await import('./scripts/music-synth.mjs');" + script],
                   cwd=WEB, check=True)


class MusicWindowTest(unittest.TestCase):
    def test_decoded_songs_and_master(self):
        """The decoded-audio checks of the Chromium suite on the same generated songs, in WebKitGTK."""
        with tempfile.TemporaryDirectory(prefix="fennick-music-checks-") as home:
            songs = {os.path.join(home, "song-%d.mp3" % bpm): (bpm, lag) for bpm, lag in ((120, 30), (90, 40))}
            for song, (bpm, _) in songs.items():
                synth("await m.encodeSamples(m.synthTrack({ bpm: %d, category: 'songs', seed: %d, seconds: 15, rate: 44100 }), 44100, %s);"
                      % (bpm, bpm, json.dumps(song)))
            silence = os.path.join(home, "silence.wav")
            synth("await m.encodeSamples(new Float32Array(44100 * 14), 44100, %s);" % json.dumps(silence))
            songs[silence] = (0, 0)
            srt = os.path.join(home, "song.srt")
            with open(srt, "w") as f:
                f.write(CHECK_SRT)
            body = CHECKS % {"bundle": bundle("tests/harness/music-window-entry.ts"),
                             "songs": json.dumps(list(songs)), "srt": json.dumps(srt)}
            with StudioPage(body) as page:
                r = page.run(env={"HOME": home}, timeout=int(os.environ.get("ROAD_TIMEOUT", "600")))
        self.assertNotIn("__error__", r, r)
        self.assertEqual([s["song"] for s in r["songs"]], list(songs))
        for out in r["songs"]:
            bpm, lag = songs[out["song"]]
            with self.subTest(song=os.path.basename(out["song"])):
                self.assertEqual(out["bpm"], bpm)
                self.assertFalse(out["nan"])
                self.assertEqual(out["lines"], 6)
                if lag:
                    # the kicks fall on every beat from 0 s; the decoder's delay stays within a frame
                    # (WebKitGTK's decoder comes out a frame late: 0.0167 s, kept to four decimals)
                    period = lag / 60
                    self.assertGreater(len(out["beats"]), 10)
                    for b in out["beats"]:
                        self.assertLessEqual(abs(b / period - round(b / period)) * period, 1 / 60 + 5e-5, b)
        m = r["master"]
        self.assertEqual([m["rate"], m["channels"], m["length"], m["type"]], [48000, 2, 48000 * 12, "audio/wav"])
        self.assertAlmostEqual(m["at594"], 0.5 * 0.8 * 10 ** (-2.5 / 20), places=3)
        self.assertAlmostEqual(m["at606"], 0.5 * 0.8, places=2)
        self.assertAlmostEqual(m["at300"], 0.5 * 0.8, places=3)
        self.assertLessEqual(m["peak"], 0.98 + 1e-6)
        self.assertGreater(m["peak"], 0.97)

    def test_song_to_project_to_mp4(self):
        with tempfile.TemporaryDirectory(prefix="fennick-music-") as home:
            movies = os.path.join(home, "Movies")
            os.makedirs(movies)
            song, srt = os.path.join(home, "song.mp3"), os.path.join(home, "song.srt")
            subprocess.run(["node", "--input-type=module", "-e",
                            "const m = await import('./scripts/music-synth.mjs');"
                            "await m.encodeSamples(m.synthTrack({ bpm: 120, category: 'songs', seed: 7, seconds: %d, rate: 44100 }), 44100, %s);"
                            % (SONG_SEC, json.dumps(song))], cwd=WEB, check=True)
            with open(srt, "w") as f:
                f.write(SRT)
            target = os.path.join(movies, "Song.mp4")
            body = BODY % {"bundle": bundle("tests/harness/music-window-entry.ts"),
                           "input": json.dumps({"song": song, "srt": srt, "outputPath": target, "fps": FPS, "compare": COMPARE})}
            with StudioPage(body) as page:
                r = page.run(env={"HOME": home}, timeout=int(os.environ.get("ROAD_TIMEOUT", "600")))
            frames = r.get("road", {}).pop("frames", [])
            self.assertNotIn("__error__", r, r)
            road = r["road"]
            self.assertEqual(road["steps"], ["read", "decode", "analyse", "master"])
            self.assertEqual(road["bpm"], 120)
            self.assertTrue(road["saved"])
            self.assertFalse(road["blobInDocument"])
            self.assertTrue(os.path.isfile(road["localAudioPath"]), road["localAudioPath"])
            self.assertEqual(road["masterUrl"], road["audioUrl"])
            self.assertEqual((road["scenes"], road["analysed"], road["native"]), (8, True, True))
            # the stored master is the 48 kHz stereo mix
            master = streams(road["localAudioPath"])["audio"]
            self.assertEqual((int(master["sample_rate"]), master["channels"]), (48000, 2))

            s = streams(target)
            self.assertEqual((s["video"]["codec_name"], s["video"]["width"], s["video"]["height"]), ("h264", road["width"], road["height"]))
            # every frame of the scenes, which last the decoded song (the MP3's padding included)
            self.assertAlmostEqual(road["scenesSec"], road["duration"], delta=1 / 60)
            self.assertEqual(int(s["video"]["nb_read_frames"]), math.ceil(road["scenesSec"] * FPS - 1e-6))
            self.assertEqual(s["audio"]["codec_name"], "aac")
            self.assertAlmostEqual(float(s["audio"]["duration"]), road["duration"], delta=0.1)
            for index, drawn in zip(COMPARE, frames):
                mine = base64.b64decode(drawn)
                written = frame_of(target, index, road["width"], road["height"])
                self.assertLess(mean_difference(mine, written), 4, "frame %d: page drew %s, the MP4 holds %s"
                                % (index, mean_colour(mine), mean_colour(written)))


if __name__ == "__main__":
    unittest.main()
