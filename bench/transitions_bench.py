#!/usr/bin/python3
"""Transition frames per second in the real studio window (WebKitGTK, software
GL under Xvfb; run after `make build`):

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/transitions_bench.py

Each body draws 30 frames at 1080x1920 between two full-size pictures, reading
one pixel back after every frame so that the frame is really drawn.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
from studio_page import StudioPage  # noqa: E402

WEB = os.path.join(HERE, "..", "web")
IDS = ["fade", "GlitchMemories", "cube", "CrossZoom", "InvertedPageCurl", "Swirl"]

BODY = r"""
%(bundle)s
on_load(function () {
  report('fps', window.fennickTransitionsWindow.transitionFps(%(ids)s));
  done();
});
"""


def main():
    bundle = subprocess.run(
        ["npx", "--no-install", "esbuild", "tests/harness/transitions-window-entry.ts", "--bundle", "--format=iife",
         "--platform=browser", "--target=es2020", "--tsconfig=tsconfig.json", "--log-level=error"],
        cwd=WEB, check=True, capture_output=True).stdout.decode()
    with tempfile.TemporaryDirectory(prefix="fennick-transitions-bench-") as d:
        with StudioPage(BODY % {"bundle": bundle, "ids": IDS}) as page:
            r = page.run(env={"HOME": d}, timeout=600)
    if "__error__" in r:
        raise SystemExit(r["__error__"])
    print("| transition (1080x1920) | fps |")
    print("|---|---|")
    for id in IDS:
        print("| %s | %.1f |" % (id, r["fps"][id]))


if __name__ == "__main__":
    main()
