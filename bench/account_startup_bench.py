#!/usr/bin/python3
"""Start-up benchmark of the account layer: the studio window with the
account provider mounted (its SDK loaded on demand) against the minimal
WebKitGTK window showing a static page, run alternately (fresh process and
fresh storage each time) under Xvfb.

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/account_startup_bench.py [--runs 5]

(after `make build`). Prints the medians, after navigation start, of the
studio's first contentful paint and of the provider's first account-state
report ("account ready": the moment the page knows whether somebody is
signed in), the minimal window's first contentful paint, and their ratios.
The account service is pointed at a closed port on 127.0.0.1, so nothing
leaves the machine; nobody is signed in.
"""
import argparse
import json
import socket
import statistics

from startup_bench import LANG_ENV, minimal_run  # also puts tests/support on the path
from fennick_test import TempHome  # noqa: E402
from studio_page import StudioPage  # noqa: E402

# The provider logs its first account-state report; the probe notes when.
PROBE = r"""
window.__FENNICK_TEST_SERVICES__ = %(services)s;
try { localStorage.setItem('fennick_ai_permissions_accepted', 'true'); } catch (e) {}
var ready = null;
var log = console.log;
console.log = function () {
  if (ready === null && typeof arguments[0] === 'string' && arguments[0].indexOf('[Fennick Auth] onAuthStateChanged:') === 0)
    ready = performance.now();
  return log.apply(console, arguments);
};
on_load(async function () {
  var sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  for (var i = 0; i < 1200 && ready === null; i++) await sleep(25);
  var fcp = performance.getEntriesByType('paint').filter(function (p) { return p.name === 'first-contentful-paint'; })[0];
  report('times', { fcp: fcp ? fcp.startTime : null, ready: ready });
  done();
});
"""


def closed_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def studio_run(lang):
    nowhere = "http://127.0.0.1:%d" % closed_port()
    services = {"authEmulatorUrl": nowhere, "aiServiceUrl": nowhere + "/api", "communityWorkerUrl": nowhere,
                "staticHostUrl": nowhere, "firebase": {"apiKey": "bench-key", "projectId": "fennick-bench"}}
    with TempHome() as home, StudioPage(PROBE % {"services": json.dumps(services)}) as page:
        env = dict(home.env, FENNICK_MCP_PORT="0")
        env.update(LANG_ENV[lang])
        t = page.run(env, timeout=120)["times"]
    if t["ready"] is None:
        raise SystemExit("the account provider never reported the account state")
    return t["fcp"], t["ready"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--lang", choices=sorted(LANG_ENV), default="vi")
    options = parser.parse_args()
    minimal, fcp, ready = [], [], []
    for _ in range(options.runs):
        minimal.append(minimal_run(options.lang)[0])
        a, b = studio_run(options.lang)
        fcp.append(a)
        ready.append(b)
    m, f, r = statistics.median(minimal), statistics.median(fcp), statistics.median(ready)
    print("minimal window first contentful paint: %6.0f ms after navigation start" % m)
    print("studio first contentful paint:         %6.0f ms after navigation start" % f)
    print("studio account ready (provider):       %6.0f ms after navigation start" % r)
    print("studio / minimal: %.2fx first paint, %.2fx account ready" % (f / m, r / m))


if __name__ == "__main__":
    main()
