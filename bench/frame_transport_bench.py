#!/usr/bin/python3
"""Ways an 8 MB frame can go from the page to the core, in the real studio
window (WebKitGTK under Xvfb; run after `make build`):

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/frame_transport_bench.py [--frames 20] [--export-sec 2] [--export-rounds 2]

- one 1080x1920 RGBA body POSTed to a running stream session's ingest;
- the same frame in 2 MiB parts, as the native export road sends it;
- one body through the page scheme's raw command road, which skips the
  web view's network process: read by the shell and dropped (the road
  alone), and handed to the running session's ingest by the frame command
  (the Linux window's native export road).

The roads take turns frame by frame, so the load of the shared machine
weighs on each alike; the load average is printed before and after. Then
whole native exports of bench/export_road_bench.py's project (--export-sec
each scene; 0 for none), taking turns: through the frame command, and with
the command hidden from the page, in parts to the ingest's HTTP server.
"""
import argparse
import json
import math
import os
import sys
import tempfile

from window_bench import HERE, StudioPage, export_fixture_media

sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
from export_frames_window_test import bundle  # noqa: E402

BODY = r"""
%(bundle)s
on_load(async function () {
  var shell = window.__VANTREL_INTERNALS__;
  var folder = String(await shell.invoke('get_default_video_dir'));
  var w = 1080, h = 1920, frames = %(frames)d;
  var started = await shell.invoke('ffmpeg_start_stream_session', {
    sessionId: 'fen_stream_transport_bench', outputFile: folder + '/.fen_temp_stream_transport_bench.mp4',
    width: w, height: h, fps: 30, crf: 14 });
  var url = 'http://127.0.0.1:' + started.port + '/frame';
  var token = started.token ? { 'x-fennick-token': started.token } : {};
  var frame = new Uint8ClampedArray(w * h * 4).fill(128);
  var bytes = new Uint8Array(frame.buffer);
  var part = 2 * 1024 * 1024;
  var roads = {
    whole: async function () {
      var r = await fetch(url, { method: 'POST', body: frame, headers: token });
      if (!r.ok) throw new Error('whole frame: HTTP ' + r.status);
    },
    parts: async function () {
      for (var at = 0; at < frame.length; at += part) {
        var r = await fetch(url, { method: 'POST', body: frame.subarray(at, Math.min(frame.length, at + part)),
                                   headers: Object.assign({ 'x-fennick-frame-part': String(at) }, token) });
        if (!r.ok) throw new Error('part: HTTP ' + r.status);
      }
    },
  };
  // Through the page's own scheme: the shell reads the body (1 MiB a step).
  // No command takes the first name: the shell reads the whole body, then answers "not found".
  roads.rawRead = function () {
    return shell.invoke('bench_frame_sink', bytes).then(
      function () { throw new Error('the sink answered'); },
      function (e) { if (String(e).indexOf('not found') < 0) throw new Error('raw road: ' + e); });
  };
  roads.frameCommand = function () {
    return shell.invoke(shell.streamFrameCommand, bytes, { headers: Object.assign({ 'x-fennick-session': 'fen_stream_transport_bench' }, token) });
  };
  var times = {};
  Object.keys(roads).forEach(function (k) { times[k] = []; });
  try {
    for (var i = 0; i < frames; i++) {
      for (var k in roads) {
        var at = performance.now();
        await roads[k]();
        times[k].push(performance.now() - at);
      }
    }
  } finally {
    await shell.invoke('ffmpeg_abort_stream_session', { sessionId: 'fen_stream_transport_bench' }).catch(function () {});
  }
  report('times', times);
  // Whole native exports, taking turns: through the frame command, and with
  // the shell's frame command hidden from the page (in parts to the ingest).
  var exports = %(exports)s;
  for (var e = 0; e < exports.length; e++) {
    var x = exports[e], saved = shell.streamFrameCommand;
    if (x.http) delete shell.streamFrameCommand;
    try {
      var r = await window.fennickExportRoad.runExportRoad(Object.assign({ split: true }, %(media)s, x));
      report('export' + e, { seconds: r.seconds, split: r.split, framesHanded: r.framesHanded });
    } finally {
      shell.streamFrameCommand = saved;
    }
  }
  done();
});
"""


def median(v):
    v = sorted(v)
    return v[len(v) // 2]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--frames", type=int, default=20)
    parser.add_argument("--export-sec", type=float, default=2, help="scene length of the whole exports (0: none)")
    parser.add_argument("--export-rounds", type=int, default=2)
    parser.add_argument("--fps", type=int, default=10)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="fennick-frame-transport-bench-") as home:
        os.makedirs(os.path.join(home, "Movies"))
        exports = []
        for k in range(args.export_rounds if args.export_sec > 0 else 0):
            for http in (False, True):
                exports.append({"sceneSec": args.export_sec, "http": http,
                                "outputPath": os.path.join(home, "Movies", "export-%d-%s.mp4" % (k, "http" if http else "command"))})
        media = export_fixture_media(home, args.export_sec * 3 + 2, args.fps)
        load_before = os.getloadavg()
        with StudioPage(BODY % {"frames": args.frames, "bundle": bundle(), "exports": json.dumps(exports),
                                "media": json.dumps(media)}) as page:
            r = page.run(env={"HOME": home}, timeout=3000)
        load_after = os.getloadavg()
    if "__error__" in r:
        raise SystemExit(r["__error__"])
    print("load average (1, 5, 15 min) before: %.1f %.1f %.1f, after: %.1f %.1f %.1f" % (load_before + load_after))
    labels = {"whole": "ingest's HTTP server, one 8 MB fetch", "parts": "ingest's HTTP server, four 2 MiB fetches",
              "rawRead": "page scheme, one body read by the shell (no command)",
              "frameCommand": "page scheme, the frame command into the ingest"}
    print("| road | median ms | min ms | max ms |")
    print("|---|---|---|---|")
    for key, t in r["times"].items():
        print("| %s | %.0f | %.0f | %.0f |" % (labels[key], median(t), min(t), max(t)))
    if exports:
        print()
        frames = math.ceil(3 * args.export_sec * args.fps)
        print("Whole native exports at 1080x1920, %d frames at %d fps (export_road_bench's project):" % (frames, args.fps))
        print("| frames sent | seconds | export fps | ms per frame: drawing | POST | frames through the command |")
        print("|---|---|---|---|---|---|")
        for i, x in enumerate(exports):
            e = r["export%d" % i]
            sp = e["split"]
            n = max(1, sp["frames"])
            print("| %s | %.1f | %.2f | %.0f | %.0f | %d |" % (
                "in parts to the ingest's HTTP server" if x["http"] else "through the frame command", e["seconds"],
                frames / e["seconds"], sp["draw"] / n, sp["post"] / n, e["framesHanded"]))


if __name__ == "__main__":
    main()
