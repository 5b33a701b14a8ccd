#!/usr/bin/python3
"""Isolated code scene frames per second at 1080x1920 in the real studio window
(WebKitGTK under Xvfb; run after `make build`), by what the scene draws:

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/scene_capture_bench.py [--frames 30]

Each frame is rendered in the scene's isolated frame, drawn onto a canvas of the
page and read back (one pixel). The clip and the picture are local 1080x1920
files read through the shell's asset layer, as a project's media is.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from export_frames_bench import run_figures  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--frames", type=int, default=30)
    args = parser.parse_args()
    figures = run_figures("captureFigures", args.frames, 900)
    print("| code scene | frames per second |")
    print("|---|---|")
    for f in figures:
        print("| %s | %.1f |" % (f["kind"], f["fps"]))


if __name__ == "__main__":
    main()
