#!/usr/bin/python3
"""A minimal WebKitGTK window showing a static page: the yardstick of the
start-up and idle benchmarks. Prints the page's first contentful paint as JSON
({"fcp": ms after navigation start, "origin": epoch ms of navigation start})
and exits, or with --stay keeps the window open until it is ended; --at X,Y
places the window (for a run beside another window on one display)."""
import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

PAGE = """<!doctype html><html lang="en"><head><meta charset="utf-8"><title>minimal</title>
<style>body{margin:0;background:#080B10;color:#e2e8f0;font-family:system-ui,sans-serif}
header{height:64px;display:flex;align-items:center;padding:0 24px;border-bottom:1px solid #1e293b}
main{padding:48px 24px}h1{font-size:40px;margin:0}</style></head>
<body><header><strong>Fennick</strong></header><main><h1>AI Video</h1><p>All-in-One Studio</p></main></body></html>"""

PROBE = """(function () {
  var e = performance.getEntriesByType('paint').filter(function (p) { return p.name === 'first-contentful-paint'; })[0];
  return JSON.stringify({ fcp: e ? e.startTime : null, origin: performance.timeOrigin });
})()"""


def main():
    stay = "--stay" in sys.argv
    at = None
    args = []
    rest = iter(sys.argv[1:])
    for a in rest:
        if a == "--at":
            at = tuple(int(v) for v in next(rest).split(","))
        elif a != "--stay":
            args.append(a)
    width, height = (int(v) for v in (args[0:2] if len(args) >= 2 else ("1280", "800")))
    window = Gtk.Window(title="minimal")
    window.set_default_size(width, height)
    view = WebKit2.WebView()
    window.add(view)
    tries = {"n": 0}

    def answered(_view, result):
        value = json.loads(view.evaluate_javascript_finish(result).to_string())
        if value["fcp"] is None and tries["n"] < 100:
            GLib.timeout_add(100, probe)
            return
        print(json.dumps(value), flush=True)
        if not stay:
            Gtk.main_quit()

    def probe():
        tries["n"] += 1
        view.evaluate_javascript(PROBE, -1, None, None, None, answered)
        return False

    def changed(_view, event):
        if event == WebKit2.LoadEvent.FINISHED:
            probe()

    view.connect("load-changed", changed)
    window.connect("destroy", Gtk.main_quit)
    if at:
        window.move(*at)
    window.show_all()
    view.load_html(PAGE, "http://localhost/")
    Gtk.main()


if __name__ == "__main__":
    main()
