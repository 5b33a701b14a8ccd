#!/usr/bin/python3
"""The studio editor in the real studio window (WebKitGTK, software GL under
Xvfb; run after `make build`):

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/studio_editor_bench.py

One run: a 20-scene project (pictures, a heading each, captions) plays for a
few seconds in the full editor and on the bare `ScenePreviewStage`: the
animation frames the page ran while playing, and the playback frames it went
through.
Then the element inspector's size slider steps 1,000 times, and the web
process's resident memory is read before and after (a few seconds of quiet
around each reading, for the collector).
"""
import argparse
import tempfile
import time

from window_bench import StudioPage, bench_bundle
from export_road_bench import rss_kb, web_process

BODY = r"""
%(bundle)s
on_load(async function () {
  var B = window.fennickStudioBench;
  var rest = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  try {
    report('stage', await B.stagePreviewFps(%(seconds)s));
    report('editor', await B.editorPreviewFps(%(seconds)s));
    await B.openInspector();
    await rest(4000);
    report('before', Date.now());
    await rest(2000);
    report('slider', await B.stepSlider(%(steps)s));
    await rest(4000);
    report('after', Date.now());
    await rest(2000);
  } catch (e) {
    report('__error__', String(e && e.stack || e));
  }
  done();
});
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=float, default=8)
    ap.add_argument("--steps", type=int, default=1000)
    a = ap.parse_args()
    bundle = bench_bundle("tests/harness/studio-editor-bench-entry.tsx", jsx=True, production=True)
    with tempfile.TemporaryDirectory(prefix="fennick-studio-editor-bench-") as d:
        with StudioPage(BODY % {"bundle": bundle, "seconds": a.seconds, "steps": a.steps}) as page:
            page.start(env={"HOME": d})
            memory = {}
            try:
                deadline = time.time() + 900
                while time.time() < deadline and not page.finished.is_set() and page.proc.poll() is None:
                    with page.lock:
                        seen = dict(page.results)
                    for mark in ("before", "after"):
                        if mark in seen and mark not in memory:
                            web = web_process(page.proc.pid)
                            memory[mark] = rss_kb(web) if web else 0
                    time.sleep(0.1)
                r = page.wait(timeout=30)
            finally:
                page.stop()
    if "__error__" in r:
        raise SystemExit(r["__error__"])
    stage, editor = r["stage"], r["editor"]
    print("| figure | value |")
    print("|---|---|")
    print("| bare stage: animation frames / playback frames per s while playing | %.1f / %.1f |" % (stage["rafPerSec"], stage["storeFps"]))
    print("| full editor: the same | %.1f / %.1f |" % (editor["rafPerSec"], editor["storeFps"]))
    print("| editor / stage, animation frames | %.2f |" % (editor["rafPerSec"] / stage["rafPerSec"] if stage["rafPerSec"] else 0))
    s = r["slider"]
    growth = (memory.get("after", 0) - memory.get("before", 0)) / 1024
    print("| %d inspector slider steps | %.1f s (font size shown %s) |" % (s["steps"], s["seconds"], s["last"]))
    print("| web process resident memory before / after | %.0f MB / %.0f MB |" % (memory.get("before", 0) / 1024, memory.get("after", 0) / 1024))
    print("| growth over the steps | %.1f MB (%.1f KB per step) |" % (growth, growth * 1024 / max(1, s["steps"])))


if __name__ == "__main__":
    main()
