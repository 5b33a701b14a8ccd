"""The export's roads in the real studio window (WebKitGTK under Xvfb, real core,
real FFmpeg): a spec scene, a code scene and a video scene with a look and
captions, with voice and music, become an MP4 through the native session and
through the web view's own encoders with the FFmpeg remux."""
import base64
import json
import math
import os
import struct
import stat
import subprocess
import tempfile
import unittest

from media_fixtures import recorded_runs, recording_sidecar
from studio_page import StudioPage
from export_frames_window_test import bundle

BODY = r"""
%(bundle)s
on_load(async function () {
  var road = window.fennickExportRoad;
  try {
    report('support', await road.encoderSupport(360, 640));
    report('native', await road.runExportRoad(Object.assign({ outputPath: %(target)s, compare: [5, 14, 24] }, %(media)s)));
    report('remux', await road.runExportRoad(Object.assign({ inPage: 'remux', outputPath: %(in_page_target)s }, %(media)s)));
    report('raw', await road.runExportRoad(Object.assign({ inPage: 'raw', holdVoice: true }, %(media)s)));
    report('parts', await road.framesInParts(%(parts_target)s, PARTS_SIZE[0], PARTS_SIZE[1], PARTS_LEVELS));
  } catch (e) {
    report('__error__', String(e && e.stack || e));
  }
  done();
});
"""

SCENE_SEC = 0.95
# the video scene starts 2 s into its clip, whose tone steps each second (CLIP_TONES[k] in its second k)
CLIP_START = 2
CLIP_TONES = [1000, 1300, 1600, 1900]
FPS = 10
FRAMES = math.ceil(3 * SCENE_SEC * FPS)
# frames of more than two request parts each, posted from the page in parts
PARTS_SIZE = (1080, 1280)
PARTS_LEVELS = [40, 120, 200]
# frames of the video scene (the third), which the sequential decoder draws
VIDEO_FRAMES = sum(1 for i in range(FRAMES) if 2 * SCENE_SEC <= i / FPS < 3 * SCENE_SEC)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", *args], check=True)


def streams(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "json", path],
                         check=True, capture_output=True).stdout
    return {s["codec_type"]: s for s in json.loads(out)["streams"]}


def frame_of(path, n, w, h):
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", "select=eq(n\\,%d)" % n, "-frames:v", "1",
                           "-f", "rawvideo", "-pix_fmt", "rgba", "-"], check=True, capture_output=True).stdout[:w * h * 4]


def mean_difference(a, b):
    total = sum(abs(a[i] - b[i]) for i in range(len(a)) if i % 4 != 3)
    return total / (len(a) * 3 / 4)


def tone_levels(path, start, end, freqs, rate=8000):
    """The sound's level at each frequency between two times (mono, Goertzel)."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-ss", "%.3f" % start, "-t", "%.3f" % (end - start),
                          "-vn", "-ac", "1", "-ar", str(rate), "-f", "s16le", "-"], check=True, capture_output=True).stdout
    x = struct.unpack("<%dh" % (len(raw) // 2), raw)
    out = []
    for f in freqs:
        c = 2 * math.cos(2 * math.pi * f / rate)
        s1 = s2 = 0.0
        for v in x:
            s1, s2 = v + c * s1 - s2, s1
        out.append(math.sqrt(max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / max(1, len(x)))
    return out


def mean_colour(rgba):
    n = len(rgba) // 4
    return tuple(round(sum(rgba[c::4]) / n) for c in range(4))


class ExportRoadWindowTest(unittest.TestCase):
    def test_native_and_in_page_roads(self):
        with tempfile.TemporaryDirectory(prefix="fennick-export-road-") as home:
            movies = os.path.join(home, "Movies")
            bins = os.path.join(home, "bin")
            os.makedirs(movies)
            os.makedirs(bins)
            # the macOS reveal command, recorded
            opener = os.path.join(bins, "open")
            with open(opener, "w") as f:
                f.write('#!/bin/sh\nprintf "%%s\\n" "$@" >> %s/open.argv\n' % home)
            os.chmod(opener, stat.S_IRWXU)
            # FFmpeg, its runs recorded: they show where the clip's sound was taken out
            ffmpeg_runs = os.path.join(home, "ffmpeg.argv")
            recorder = recording_sidecar(home, ffmpeg_runs)
            clip, voice, music = (os.path.join(home, n) for n in ("clip.mp4", "voice.wav", "music.wav"))
            ffmpeg("-f", "lavfi", "-i", "color=c=0x3366CC:size=360x640:rate=30:duration=4",
                   "-f", "lavfi", "-i", "aevalsrc=exprs=0.5*sin(2*PI*(1000+300*floor(t))*t):s=48000:d=4",
                   "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", clip)
            ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-ar", "48000", voice)
            ffmpeg("-f", "lavfi", "-i", "sine=frequency=660:duration=1", "-ar", "48000", music)
            target = os.path.join(movies, "Road.mp4")
            media = {"clip": clip, "voice": voice, "music": music, "sceneSec": SCENE_SEC, "fps": FPS, "clipStartSec": CLIP_START}
            # the studio names the file it saves: the remuxed file goes there and never back through the page
            in_page_target = os.path.join(movies, "InPage-remux.mp4")
            parts_target = os.path.join(movies, ".fen_temp_stream_parts.mp4")
            body = "var PARTS_SIZE = %s, PARTS_LEVELS = %s;\n" % (json.dumps(PARTS_SIZE), json.dumps(PARTS_LEVELS)) + BODY % {
                "bundle": bundle(), "target": json.dumps(target), "media": json.dumps(media),
                "in_page_target": json.dumps(in_page_target), "parts_target": json.dumps(parts_target)}
            with StudioPage(body) as page:
                r = page.run(env={"HOME": home, "PATH": bins + os.pathsep + os.environ["PATH"],
                                  "FENNICK_FFMPEG_SYSTEM_PATHS": recorder}, timeout=int(os.environ.get("ROAD_TIMEOUT", "800")))
                # the page's warnings about its media, to tell why a road went without them
                media_lines = "\n".join(l for l in page.stdout.splitlines() if "[AssetPreloader]" in l or "[Export]" in l or "[SequentialFrameReader]" in l)
            self.assertNotIn("__error__", r, r.get("__error__"))
            n = r["native"]
            # every road drew the video scene from the decoder, no element sought
            for road in ("native", "remux", "raw"):
                self.assertEqual((r[road]["reader"]["frames"], r[road]["reader"]["failed"], r[road]["seeks"]), (VIDEO_FRAMES, 0, 0), "%s\n%s" % (road, media_lines))
            self.assertEqual((n["native"], n["bytes"], n["saved"]), (True, 0, {"success": True, "filePath": target}))
            # in this window every frame goes to the session through the shell's frame command
            self.assertEqual([r[road]["framesHanded"] for road in ("native", "remux", "raw")], [FRAMES, 0, 0])
            # as the encoder's 4:2:0 planes, not RGBA
            self.assertEqual(n["handedSizes"], [360 * 640 * 3 // 2])
            self.assertIn("Bắt đầu kết xuất MP4 [Studio Pro (Pure FFmpeg Direct Stream)] (360x640)...", n["statuses"])
            s = streams(target)
            self.assertEqual((s["video"]["codec_name"], s["video"]["width"], s["video"]["height"]), ("h264", 360, 640))
            self.assertEqual(int(s["video"]["nb_read_frames"]), FRAMES)
            self.assertEqual(s["audio"]["codec_name"], "aac")
            self.assertAlmostEqual(float(s["audio"]["duration"]), 3 * SCENE_SEC, delta=0.1)
            for index, drawn in zip([5, 14, 24], n["frames"]):
                mine = base64.b64decode(drawn)
                written = frame_of(target, index, 360, 640)
                # which side went wrong shows in the two pictures' mean colours
                self.assertLess(mean_difference(mine, written), 4, "frame %d: page drew %s, the MP4 holds %s\n%s"
                                % (index, mean_colour(mine), mean_colour(written), media_lines))
            # the look swapped the clip's red and blue
            at = (100 * 360 + 180) * 4
            pixel = frame_of(target, 24, 360, 640)[at:at + 3]
            self.assertTrue(all(abs(a - b) < 12 for a, b in zip(pixel, (0xCC, 0x66, 0x33))), list(pixel))
            # the video scene's sound comes from its in-point, as its picture does
            self.assert_clip_sound(target, "native")
            with open(os.path.join(home, "open.argv")) as f:
                revealed = f.read().split("\n")

            # The web view's own encoders: H.264 and AAC, remuxed by FFmpeg.
            sup = r["support"]
            self.assertEqual((sup["avc1.640028"], sup["mp4a.40.2"]), (True, True), sup)
            self.assertEqual((r["remux"]["native"], r["remux"]["bytes"], r["remux"]["saved"]),
                             (True, 0, {"success": True, "filePath": in_page_target}))
            self.assertFalse(r["raw"]["native"])
            # the in-page encoder takes the sound once mixed: frames are drawn while the voice is still being read
            self.assertTrue(r["raw"]["voiceHeldUntilDrawn"])
            files = []
            for road in ("remux", "raw"):
                p = r[road]
                remuxed = "⚡ Đang tối ưu container & audio cho QuickTime Player & Apple Media Engine..." in p["statuses"]
                self.assertEqual(remuxed, road == "remux", p["statuses"])
                self.assertTrue(p["saved"]["success"], p["saved"])
                files.append(p["saved"]["filePath"])
                s = streams(files[-1])
                self.assertEqual((s["video"]["codec_name"], s["video"]["width"], s["video"]["height"]), ("h264", 360, 640))
                self.assertEqual(int(s["video"]["nb_read_frames"]), FRAMES, road)
                self.assertEqual(s["audio"]["codec_name"], "aac")
                self.assertAlmostEqual(float(s["audio"]["duration"]), 3 * SCENE_SEC, delta=0.1, msg=road)
                self.assert_clip_sound(files[-1], road)
            # both files revealed with the macOS command line
            self.assertEqual(revealed[:6], ["-R", target, "-R", files[0], "-R", files[1]])

            # Frames sent in parts arrive whole and in order: each frame's grey, its last rows the inverse.
            self.assertEqual(r["parts"], parts_target)
            w, h = PARTS_SIZE
            self.assertEqual(int(streams(parts_target)["video"]["nb_read_frames"]), len(PARTS_LEVELS))
            for n, level in enumerate(PARTS_LEVELS):
                got = frame_of(parts_target, n, w, h)
                top, bottom = mean_colour(got[:w * 4 * 100]), mean_colour(got[-w * 4 * 4:])
                self.assertTrue(all(abs(c - level) < 6 for c in top[:3]) and all(abs(c - 255 + level) < 6 for c in bottom[:3]),
                                "frame %d: %s above, %s at the foot" % (n, top, bottom))
            os.remove(parts_target)

            # the native road took the clip's sound out with FFmpeg rather than reading the clip in the page
            sound_runs = [run for run in recorded_runs(ffmpeg_runs)
                          if run and os.path.basename(run[-1]).startswith(".fen_temp_sound_") and "0:a:0" in run]
            self.assertTrue(sound_runs, recorded_runs(ffmpeg_runs))
            # and its work files are gone once the export is done
            self.assertEqual([f for f in os.listdir(movies) if f.startswith(".fen_temp_")], [], os.listdir(movies))


    def assert_clip_sound(self, path, road):
        # the middle of the video scene: its clip's second CLIP_START, not its first second
        levels = tone_levels(path, 2.2 * SCENE_SEC, 2.8 * SCENE_SEC, [CLIP_TONES[CLIP_START], CLIP_TONES[0]])
        self.assertGreater(levels[0], 20 * levels[1], "%s: %d Hz level %.1f, %d Hz level %.1f"
                           % (road, CLIP_TONES[CLIP_START], levels[0], CLIP_TONES[0], levels[1]))


if __name__ == "__main__":
    unittest.main()
