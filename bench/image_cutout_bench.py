#!/usr/bin/python3
"""The image tab's cut-out of a 4000×3000 PNG in the real studio window
(WebKitGTK under Xvfb, real core; run after `make build`), against the
native command alone:

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/image_cutout_bench.py

- page: from choosing the file in "Tách Nền" to the result card's picture
  decoded (signed out on the desktop), one run after a warm-up;
- native: `remove_background_local` with the same PNG as a data URL through
  build/fennick-invoke, the median of three after a warm-up.

The model is the stand-in u2netp graph of the tests (the real weights cannot
be downloaded here): it costs little, so the figures show the road around it
(reading, resizing, encoding, the bridge and the page), not the network.
"""
import base64
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
import onnx_models  # noqa: E402
from studio_page import StudioPage  # noqa: E402

BUILD = os.environ.get("FENNICK_BUILD_DIR", os.path.join(HERE, "..", "build"))
INVOKE = os.path.join(BUILD, "fennick-invoke")
W, H = 4000, 3000
U2NETP = {"inputs": [{"name": "input.1", "type": "float", "shape": [1, 3, 320, 320]}],
          "output": {"kind": "channel", "input": "input.1", "index": 0}}

BODY = r"""
localStorage.setItem('fennick_lang', 'vi');
window.alert = function (m) { report('alert', String(m)); };
on_load(async function () {
  (await until(function () {
    var tab = button('Tách Nền');
    if (tab) return tab;
    var top = document.querySelector('button[data-tab="images"]');
    if (top) top.click();
  }, 90000)).click();
  var decode = function (b64) { return Uint8Array.from(atob(b64), function (c) { return c.charCodeAt(0); }); };
  // two different pictures, so the timed run's card is not the warm-up's
  var pictures = [decode(%(warm)s), decode(%(png)s)];
  async function once(bytes) {
    var input = await until(function () { return document.querySelector('[data-testid="removebg-picker"]'); }, 30000);
    var old = document.querySelector('[data-testid="image-result"] img');
    var oldSrc = old ? old.src : null;
    var t0 = performance.now();
    var files = new DataTransfer();
    files.items.add(new File([bytes], 'big-' + t0 + '.png', { type: 'image/png' }));
    input.files = files.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
    var run = document.querySelector('[data-testid="removebg-run"]');
    await until(function () { return !run.disabled; }, 60000);
    run.click();
    var img = await until(function () {
      var i = document.querySelector('[data-testid="image-result"] img');
      return i && i.src !== oldSrc && i.complete && i.naturalWidth > 0 && i;
    }, 600000);
    return { ms: performance.now() - t0, w: img.naturalWidth, h: img.naturalHeight };
  }
  report('warm', await once(pictures[0]));
  report('page', await once(pictures[1]));
  done();
});
"""


def source_png(path, negate=False):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=size=%dx%d" % (W, H), "-frames:v", "1"] + (["-vf", "negate"] if negate else []) + [path], check=True)
    with open(path, "rb") as f:
        return f.read()


def native(env, png, runs=3):
    url = "data:image/png;base64," + base64.b64encode(png).decode()
    proc = subprocess.Popen([INVOKE], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    times = []
    try:
        for n in range(runs + 1):
            t0 = time.perf_counter()
            proc.stdin.write((json.dumps({"id": n, "cmd": "remove_background_local", "args": {"imageInput": url}}) + "\n").encode())
            proc.stdin.flush()
            while True:
                obj = json.loads(proc.stdout.readline())
                if obj.get("id") == n:
                    break
            if not obj["ok"]:
                raise RuntimeError(obj["error"])
            if n > 0:
                times.append((time.perf_counter() - t0) * 1000)
    finally:
        proc.stdin.close()
        proc.wait()
    return times


def main():
    with tempfile.TemporaryDirectory(prefix="fennick-cutout-bench-") as home:
        models = os.path.join(home, ".local", "share", "com.orlune.fennick", "models")
        os.makedirs(models)
        onnx_models.write(os.path.join(models, "u2netp.onnx"), U2NETP)
        png = source_png(os.path.join(home, "big.png"))
        env = dict(os.environ, HOME=home)
        warm = source_png(os.path.join(home, "warm.png"), negate=True)
        times = native(env, png)
        print("native remove_background_local (fennick-invoke): %s ms" % ["%.0f" % t for t in times], flush=True)
        with StudioPage(BODY % {"png": json.dumps(base64.b64encode(png).decode()),
                                "warm": json.dumps(base64.b64encode(warm).decode())}) as page:
            r = page.run(env={"HOME": home}, timeout=1800)
        if "__error__" in r:
            raise SystemExit("page run failed: %s %s\n%s" % (r["__error__"], r, page.stdout[-3000:]))
    print("PNG %dx%d, %.1f MB" % (W, H, len(png) / 1e6))
    print("native remove_background_local (fennick-invoke): median %.0f ms of %s" % (statistics.median(times), ["%.0f" % t for t in times]))
    print("page, file to result card: %.0f ms (warm-up %.0f ms), result %dx%d" % (r["page"]["ms"], r["warm"]["ms"], r["page"]["w"], r["page"]["h"]))


if __name__ == "__main__":
    main()
