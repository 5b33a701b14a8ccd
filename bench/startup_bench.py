#!/usr/bin/python3
"""Start-up benchmark: first contentful paint of the studio window against a
minimal WebKitGTK window showing a static page, run alternately (fresh
process and fresh storage each time) under Xvfb.

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/startup_bench.py [--runs 5] [--lang vi|en]

(after `make build`). `--lang` is the system language both windows get (the
studio's pre-rendered first screen is Vietnamese; an English user sees it once
the page has hydrated). Prints, per window, the median first contentful paint
after navigation start and after the process was started, and their ratio.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "support"))
from fennick_test import TempHome  # noqa: E402
from studio_page import XVFB_ENV, StudioPage  # noqa: E402

# The first-run notice already accepted, as for a returning user.
STUDIO_PROBE = r"""
try { localStorage.setItem('fennick_ai_permissions_accepted', 'true'); } catch (e) {}
on_load(async function () {
  var sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  var fcp = null;
  for (var i = 0; i < 200 && !fcp; i++) {
    fcp = performance.getEntriesByType('paint').filter(function (p) { return p.name === 'first-contentful-paint'; })[0];
    if (!fcp) await sleep(50);
  }
  report('paint', { fcp: fcp ? fcp.startTime : null, origin: performance.timeOrigin,
                    hydrated: document.documentElement.hasAttribute('data-hydrated') });
  done();
});
"""


LANG_ENV = {"vi": {"LANG": "vi_VN.UTF-8", "LANGUAGE": "vi"}, "en": {"LANG": "en_US.UTF-8", "LANGUAGE": "en"}}


def studio_run(lang):
    with TempHome() as home, StudioPage(STUDIO_PROBE) as page:
        env = dict(home.env)
        env.update(LANG_ENV[lang])
        started = time.time() * 1000
        results = page.run(env, timeout=120)
    paint = results["paint"]
    return paint["fcp"], paint["origin"] + paint["fcp"] - started


def minimal_run(lang):
    env = dict(os.environ)
    env.update(XVFB_ENV)
    env.update(LANG_ENV[lang])
    started = time.time() * 1000
    out = subprocess.run([sys.executable, os.path.join(HERE, "minimal_webkit_window.py"), "1440", "920"],
                         env=env, capture_output=True, timeout=120, check=True)
    paint = json.loads(out.stdout.decode().strip().splitlines()[-1])
    return paint["fcp"], paint["origin"] + paint["fcp"] - started


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--lang", choices=sorted(LANG_ENV), default="vi")
    options = parser.parse_args()
    runs, lang = options.runs, options.lang
    figures = {"studio": [], "minimal": []}
    for _ in range(runs):
        figures["minimal"].append(minimal_run(lang))
        figures["studio"].append(studio_run(lang))
    med = {k: (statistics.median(v[0] for v in vals), statistics.median(v[1] for v in vals))
           for k, vals in figures.items()}
    for name in ("minimal", "studio"):
        print("%-8s first contentful paint: %6.0f ms after navigation start, %6.0f ms after launch"
              % (name, med[name][0], med[name][1]))
    print("studio / minimal: %.2fx after navigation start, %.2fx after launch"
          % (med["studio"][0] / med["minimal"][0], med["studio"][1] / med["minimal"][1]))


if __name__ == "__main__":
    main()
