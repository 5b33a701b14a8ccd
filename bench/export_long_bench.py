#!/usr/bin/python3
"""A long export in the real studio window (WebKitGTK under Xvfb; run after `make build`):

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/export_long_bench.py [--minutes 10] [--fps 30]

A project of MINUTES at 1080x1920: one code scene first (--code-sec), then
scene specs and a 1080x1920 video scene with a look taking turns (--block-sec
each; --no-video: scene specs only), captions all along, a voice-over of the whole length and looped music,
through the native session into a file. Prints the export's frames per second,
ffprobe's view of the file, and the resident memory (all of it, and anonymous
only) of the studio process (shell and core), its web process (the page) and
its network process, sampled every 0.5 s: the peak of each, and the peak in
each tenth of the frame loop, to show whether memory grows with the frames.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
sys.path.insert(0, HERE)
from studio_page import PRELUDE, StudioPage  # noqa: E402
from export_frames_window_test import bundle  # noqa: E402
from export_road_bench import children  # noqa: E402

BODY = r"""
%(bundle)s
on_load(async function () {
  var input = Object.assign({}, %(input)s, {
    onPercent: function (p) { fetch(%(mark)s + '/' + p, { method: 'POST', body: '' }).catch(function () {}); },
  });
  report('run', await window.fennickExportLong.runLongExport(input));
  done();
});
"""

PROCS = ("core", "page", "network")


def status_kb(pid, key):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(key):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def web_children(pid):
    found = {}
    for c in children(pid):
        try:
            with open("/proc/%d/comm" % c) as f:
                name = f.read().strip()
        except OSError:
            continue
        if name.startswith("WebKitWebProces"):
            found["page"] = c
        elif name.startswith("WebKitNetworkPr"):
            found["network"] = c
    return found


def ffprobe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-show_entries",
                          "stream=codec_name,codec_type,width,height,nb_read_packets,duration", "-of", "json", path],
                         check=True, capture_output=True).stdout
    return {s["codec_type"]: s for s in json.loads(out)["streams"]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--fps", type=int, default=30)
    parser.add_argument("--block-sec", type=float, default=30)
    parser.add_argument("--code-sec", type=float, default=5)
    parser.add_argument("--no-video", action="store_true", help="every block a scene spec")
    args = parser.parse_args()
    total = args.minutes * 60
    frames = math.ceil(total * args.fps)
    with tempfile.TemporaryDirectory(prefix="fennick-export-long-bench-") as home:
        movies = os.path.join(home, "Movies")
        os.makedirs(movies)
        clip, voice, music = (os.path.join(home, n) for n in ("clip.mp4", "voice.wav", "music.wav"))
        out = os.path.join(movies, "long.mp4")
        for cmd in (["-f", "lavfi", "-i", "testsrc2=size=1080x1920:rate=30:duration=%g" % args.block_sec, "-c:v", "libx264",
                     "-preset", "veryfast", "-pix_fmt", "yuv420p", clip],
                    ["-f", "lavfi", "-i", "sine=frequency=440:duration=%g" % total, "-ar", "48000", voice],
                    ["-f", "lavfi", "-i", "sine=frequency=660:duration=3", "-ar", "48000", music]):
            subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", *cmd], check=True)
        page = StudioPage("")
        with page:
            base = "http://127.0.0.1:%d" % page.server.server_address[1]
            body = BODY % {"bundle": bundle(), "mark": json.dumps(base + "/percent"), "input": json.dumps({
                "clip": clip, "voice": voice, "music": music, "outputPath": out, "minutes": args.minutes,
                "blockSec": args.block_sec, "codeSec": args.code_sec, "fps": args.fps, "withVideo": not args.no_video})}
            with open(page.script, "w") as f:
                f.write(PRELUDE % {"base": json.dumps(base), "body": body})
            proc = page.start(env={"HOME": home})
            samples = []  # (seconds, percent, {proc: (rss, anon)})
            stop = threading.Event()
            t0 = time.time()

            def percent():
                with page.lock:
                    marks = [s for s in page.stray if s.startswith("POST /percent/")]
                return int(marks[-1].rsplit("/", 1)[1]) if marks else 0

            def sample():
                while not stop.is_set():
                    pids = dict(web_children(proc.pid), core=proc.pid)
                    samples.append((time.time() - t0, percent(),
                                    {k: (status_kb(p, "VmRSS:"), status_kb(p, "RssAnon:")) for k, p in pids.items()}))
                    time.sleep(0.5)

            sampler = threading.Thread(target=sample, daemon=True)
            sampler.start()
            try:
                r = page.wait(timeout=6 * 3600)
            finally:
                stop.set()
                sampler.join()
                page.stop()
        if "__error__" in r:
            raise SystemExit(r["__error__"])
        run = r["run"]
        streams = ffprobe(out)
        size_mb = os.path.getsize(out) / 1e6
    v, a = streams["video"], streams.get("audio", {})
    print("%g min at %d fps, %d scenes: %d frames in %.0f s, %.2f export fps" %
          (args.minutes, args.fps, run["scenes"], frames, run["seconds"], frames / run["seconds"]))
    print("file: %.0f MB, %s %sx%s, %s frames; audio %s %s s" % (size_mb, v["codec_name"], v["width"], v["height"],
                                                               v["nb_read_packets"], a.get("codec_name"), a.get("duration")))
    mb = lambda kb: kb / 1024  # noqa: E731
    print("\n| process | peak RSS (MB) | peak anonymous (MB) |")
    print("|---|---|---|")
    for k in PROCS:
        print("| %s | %.0f | %.0f |" % (k, mb(max((s[2].get(k, (0, 0))[0] for s in samples), default=0)),
                                       mb(max((s[2].get(k, (0, 0))[1] for s in samples), default=0))))
    # The frame loop runs from 25 % to 95 %: its tenths, by the progress the page reported.
    print("\nAnonymous memory (MB) in each tenth of the frame loop (peak / lowest):\n")
    print("| tenth | " + " | ".join(PROCS) + " |")
    print("|---|" + "---|" * len(PROCS))
    for tenth in range(10):
        lo, hi = 25 + 7 * tenth, 25 + 7 * (tenth + 1)
        part = [s for s in samples if lo <= s[1] < hi or (tenth == 9 and s[1] == 95)]
        if not part:
            continue
        cells = []
        for k in PROCS:
            vals = [s[2].get(k, (0, 0))[1] for s in part if k in s[2]]
            cells.append("%.0f / %.0f" % (mb(max(vals)), mb(min(vals))) if vals else "-")
        print("| %d | %s |" % (tenth + 1, " | ".join(cells)))


if __name__ == "__main__":
    main()
