#!/usr/bin/python3
"""Composed export frames per second at 1080x1920 in the real studio window
(WebKitGTK under Xvfb; run after `make build`):

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/export_frames_bench.py [--frames 60]

Five scene kinds (plain video, language lesson, news, a scene spec drawn on the
canvas, generated code in its isolated frame), each with one overlay text
element; every frame is drawn by the export frame compositor and read back
(one pixel). A last row draws the plain video scene from a sequential reader
(frames decoded in time order, as the export does). The video is a local 1080x1920 H.264 file read through the
shell's asset layer, as a project's media is.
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
from studio_page import StudioPage  # noqa: E402
from export_frames_window_test import bundle  # noqa: E402

BODY = r"""
%(bundle)s
on_load(async function () {
  var toAsset = function (p) {
    var i = window.__VANTREL_INTERNALS__;
    return i && i.convertFileSrc ? i.convertFileSrc(p) : p;
  };
  report('figures', await window.fennickExportBench.%(figures)s(toAsset(%(clip)s), toAsset(%(picture)s), %(frames)d));
  done();
});
"""


def run_figures(figures, frames, timeout):
    """Runs `fennickExportBench.<figures>(clip, picture, frames)` in the real window on a local
    1080x1920 H.264 clip and a 1080x1920 picture; answers its figures."""
    with tempfile.TemporaryDirectory(prefix="fennick-export-bench-") as d:
        clip = os.path.join(d, "tall.mp4")
        picture = os.path.join(d, "picture.png")
        subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", "-f", "lavfi", "-i",
                        "testsrc2=size=1080x1920:rate=30:duration=4", "-c:v", "libx264", "-preset", "veryfast",
                        "-pix_fmt", "yuv420p", clip], check=True)
        subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", "-f", "lavfi", "-i",
                        "testsrc2=size=1080x1920", "-frames:v", "1", picture], check=True)
        body = BODY % {"bundle": bundle(), "figures": figures, "clip": json.dumps(clip),
                       "picture": json.dumps(picture), "frames": frames}
        with StudioPage(body) as page:
            r = page.run(env={"HOME": d}, timeout=timeout)
    if "__error__" in r:
        raise SystemExit(r["__error__"])
    return r["figures"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--frames", type=int, default=60)
    args = parser.parse_args()
    figures = run_figures("composeFigures", args.frames, 600)
    print("| scene kind | prepared video frame | video element sought per frame (reader row: decoded in time order) |")
    print("|---|---|---|")
    for f in figures:
        if f.get("reader") is False:
            raise SystemExit("the sequential reader row fell back to seeking")
        prepared = "%.1f" % f["preparedFps"] if "preparedFps" in f else "–"
        print("| %s | %s | %.1f |" % (f["kind"], prepared, f["fps"]))


if __name__ == "__main__":
    main()
