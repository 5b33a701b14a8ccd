#!/usr/bin/python3
"""Colour-look and frame-reader figures in the real studio window (WebKitGTK
under Xvfb; run after `make build`):

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/looks_bench.py

- parse of one 33-point .cube text (35,937 lines) on the page thread and on
  the worker (median of 7, worker time includes posting and the transfer);
- graded draws of a 1080x1920 frame per second on WebGL2 (upload, look,
  skin protection, one adjustment, waiting for the GPU each frame);
- the sequential reader's decode rate on a 10 s 1080x1920 H.264 clip against
  `ffmpeg -i clip -f null -` decoding the same file on this machine.
"""
import json
import os
import subprocess
import tempfile
import time

from window_bench import StudioPage, bench_bundle

BODY = r"""
%(bundle)s
on_load(async function () {
  var B = window.fennickLooksBench;
  report('parse', await B.parseFigures());
  report('draw', B.drawFigures());
  report('reader', await B.readerFigures(%(clip)s));
  done();
});
"""


def main():
    bundle = bench_bundle("tests/harness/bench-window-entry.ts")
    with tempfile.TemporaryDirectory(prefix="fennick-looks-bench-") as d:
        clip = os.path.join(d, "clip.mp4")
        subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", "-f", "lavfi", "-i",
                        "testsrc2=size=1080x1920:rate=30:duration=10", "-c:v", "libx264", "-preset", "veryfast",
                        "-pix_fmt", "yuv420p", clip], check=True)
        t = time.time()
        subprocess.run(["ffmpeg", "-nostats", "-loglevel", "error", "-i", clip, "-f", "null", "-"], check=True)
        ffmpeg_fps = 300 / (time.time() - t)
        with StudioPage(BODY % {"bundle": bundle, "clip": json.dumps(clip)}) as page:
            r = page.run(env={"HOME": d}, timeout=300)
    if "__error__" in r:
        raise SystemExit(r["__error__"])
    print("| figure | value |")
    print("|---|---|")
    print("| parse 33³ .cube, page thread | %.1f ms |" % r["parse"]["mainMs"])
    print("| parse 33³ .cube, worker (post, parse, transfer) | %.1f ms |" % r["parse"]["workerMs"])
    print("| graded 1080x1920 draws (WebGL2: %s) | %.1f per s |" % (r["draw"]["webgl2"], r["draw"]["fps"]))
    print("| sequential reader, 1080x1920 H.264, %d frames | %.1f fps |" % (r["reader"]["frames"], r["reader"]["fps"]))
    print("| FFmpeg decoding the same file to null | %.1f fps |" % ffmpeg_fps)


if __name__ == "__main__":
    main()
