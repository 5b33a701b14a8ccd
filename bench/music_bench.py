#!/usr/bin/python3
"""The music-video studio in the real studio window (WebKitGTK under Xvfb, real core; run after `make build`):

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/music_bench.py [--minutes 10] [--frames 240]

A song made by our synthesiser (twenty seconds of bars repeated to MINUTES, MP3
by FFmpeg) and an SRT with a line every four seconds, read from disk through the
asset address: the analysis's time against the decode's, the project's making
(plan, master, thumbnails), music-video frames drawn per second at 1080x1920
(by the frame drawer, and through the export's compositor beside the
language-lesson renderer), and the project's save (project.json through the core, the master into the
media folder) and open times and its project.json size.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
from studio_page import StudioPage, WEB  # noqa: E402
from export_frames_window_test import bundle  # noqa: E402

BODY = r"""
%(bundle)s
on_load(async function () {
  report('bench', await window.fennickMusicBench.runMusicBench(%(song)s, %(srt)s, %(frames)d, %(picture)s));
  done();
});
"""


def srt(seconds):
    def clock(t):
        ms = int(round(t * 1000))
        return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)
    cues, n = [], 1
    while 4 * n < seconds:
        cues.append("%d\n%s --> %s\nmười phút câu số %d" % (n, clock(4 * n - 3), clock(4 * n - 1), n))
        n += 1
    return "\n\n".join(cues)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--minutes", type=float, default=10)
    ap.add_argument("--frames", type=int, default=240)
    a = ap.parse_args()
    seconds = int(a.minutes * 60)
    with tempfile.TemporaryDirectory(prefix="fennick-music-bench-") as home:
        song, lyrics = os.path.join(home, "song.mp3"), os.path.join(home, "song.srt")
        subprocess.run(["node", "--input-type=module", "-e",
                        "const m = await import('./scripts/music-synth.mjs');"
                        "const bars = m.synthTrack({ bpm: 120, category: 'songs', seed: 3, seconds: 20, rate: 44100 });"
                        "const n = Math.ceil(%d / 20); const out = new Float32Array(bars.length * n);"
                        "for (let k = 0; k < n; k++) out.set(bars, k * bars.length);"
                        "await m.encodeSamples(out.subarray(0, %d * 44100), 44100, %s);" % (seconds, seconds, json.dumps(song))],
                       cwd=WEB, check=True)
        with open(lyrics, "w") as f:
            f.write(srt(seconds))
        # the language lesson's background picture
        picture = os.path.join(home, "green.png")
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=green:size=360x640",
                        "-frames:v", "1", picture], check=True)
        body = BODY % {"bundle": bundle("tests/harness/music-bench-entry.ts"), "song": json.dumps(song),
                       "srt": json.dumps(lyrics), "frames": a.frames, "picture": json.dumps(picture)}
        with StudioPage(body) as page:
            r = page.run(env={"HOME": home}, timeout=1800)
        if "__error__" in r:
            sys.exit("the page failed: " + r["__error__"])
        b = r["bench"]
        sizes = [os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(home) for f in fs
                 if f == "project.json" and b["projectId"] in d]
        b["projectJsonBytes"] = max(sizes) if sizes else None
        print(json.dumps(b, indent=2))
        print("WebKitGTK: %.0f s song, %d scenes; decode %.2f s, analysis %.2f s (%.2f x decode); project %.1f s;"
              " %.1f frames/s at 1080x1920 (composed %.1f, language lesson %.1f); save %.2f s, open %.2f s; project.json %.1f MB"
              % (b["duration"], b["scenes"], b["decodeMs"] / 1000, b["analyseMs"] / 1000, b["analyseMs"] / b["decodeMs"],
                 b["createMs"] / 1000, b["fps"], b["mvComposedFps"], b["lessonFps"], b["saveMs"] / 1000, b["openMs"] / 1000,
                 (b["projectJsonBytes"] or 0) / 1e6))


if __name__ == "__main__":
    main()
