#!/usr/bin/python3
"""Isolated code scene frames per second at 1080x1920 in the real studio window
(WebKitGTK under Xvfb; run after `make build`), by what the scene draws:

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/scene_capture_bench.py [--frames 30]

Each frame is rendered in the scene's isolated frame, drawn onto a canvas of the
page and read back (one pixel). The clip and the picture are local 1080x1920
files read through the shell's asset layer, as a project's media is.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
from studio_page import StudioPage  # noqa: E402

WEB = os.path.join(HERE, "..", "web")

BODY = r"""
%(bundle)s
on_load(async function () {
  var toAsset = function (p) {
    var i = window.__VANTREL_INTERNALS__;
    return i && i.convertFileSrc ? i.convertFileSrc(p) : p;
  };
  report('figures', await window.fennickExportBench.captureFigures(toAsset(%(clip)s), toAsset(%(picture)s), %(frames)d));
  done();
});
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--frames", type=int, default=30)
    args = parser.parse_args()
    bundle = subprocess.run(
        ["npx", "--no-install", "esbuild", "tests/harness/export-window-entry.ts", "--bundle", "--format=iife",
         "--platform=browser", "--target=es2022", "--jsx=automatic", "--tsconfig=tsconfig.json", "--log-level=error",
         "--define:process.env=" + json.dumps({"NODE_ENV": "production"})],
        cwd=WEB, check=True, capture_output=True).stdout.decode()
    with tempfile.TemporaryDirectory(prefix="fennick-capture-bench-") as d:
        clip = os.path.join(d, "tall.mp4")
        picture = os.path.join(d, "picture.png")
        subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", "-f", "lavfi", "-i",
                        "testsrc2=size=1080x1920:rate=30:duration=4", "-c:v", "libx264", "-preset", "veryfast",
                        "-pix_fmt", "yuv420p", clip], check=True)
        subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", "-f", "lavfi", "-i",
                        "testsrc2=size=1080x1920", "-frames:v", "1", picture], check=True)
        body = BODY % {"bundle": bundle, "clip": json.dumps(clip), "picture": json.dumps(picture), "frames": args.frames}
        with StudioPage(body) as page:
            r = page.run(env={"HOME": d}, timeout=900)
    if "__error__" in r:
        raise SystemExit(r["__error__"])
    print("| code scene | frames per second |")
    print("|---|---|")
    for f in r["figures"]:
        print("| %s | %.1f |" % (f["kind"], f["fps"]))


if __name__ == "__main__":
    main()
