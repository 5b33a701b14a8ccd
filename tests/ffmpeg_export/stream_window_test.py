"""The streamed export's frames as the user's window sends them: the real
studio under Xvfb, a page script that posts every frame with fetch exactly as
the page's pushStreamFrame does (the web view's HTTP stack opens new
connections and leaves earlier keep-alive ones idle), real FFmpeg.

`FENNICK_STREAM_WINDOW_SIZE` (WxH) and `FENNICK_STREAM_WINDOW_FRAMES` change
the frames for a benchmark run; the per-frame time is printed."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

from fennick_test import TempHome
from media_fixtures import count_frames, probe, video_stream
from studio_page import StudioPage

SIZE = os.environ.get("FENNICK_STREAM_WINDOW_SIZE", "320x240")
FRAMES = int(os.environ.get("FENNICK_STREAM_WINDOW_FRAMES", "90"))

BODY = r"""
on_load(async function () {
  var I = window.__VANTREL_INTERNALS__;
  var start = await I.invoke('ffmpeg_start_stream_session', {
    sessionId: 'fen_stream_window', outputFile: OUTPUT, width: W, height: H, fps: 30, crf: 18 });
  var frame = new Uint8Array(W * H * 4);
  var times = [];
  var began = performance.now();
  for (var i = 0; i < FRAMES; i++) {
    frame.fill(i % 256);
    var t0 = performance.now();
    var headers = {};
    headers['x-fennick-token'] = start.token;
    var res = await fetch('http://127.0.0.1:' + start.port + '/frame', { method: 'POST', body: frame, headers: headers });
    if (!res.ok) throw new Error('frame ' + i + ' answered ' + res.status);
    times.push(performance.now() - t0);
  }
  var total = performance.now() - began;
  var out = await I.invoke('ffmpeg_finish_stream_session', { sessionId: 'fen_stream_window' }).then(
    function (v) { return { ok: true, value: v }; }, function (e) { return { ok: false, error: String(e) }; });
  times.sort(function (a, b) { return a - b; });
  report('result', { finish: out, total_ms: total, first_ms: times[0], median_ms: times[times.length >> 1],
                     max_ms: times[times.length - 1] });
  done();
});
"""


class StreamWindowTest(unittest.TestCase):
    def test_frames_posted_by_the_web_view_all_reach_the_video(self):
        w, h = (int(v) for v in SIZE.split("x"))
        with TempHome() as home, tempfile.TemporaryDirectory(prefix="fennick-stream-window-") as d:
            output = os.path.join(d, ".fen_temp_stream_opt_1.mp4")
            script = "var OUTPUT = %s, W = %d, H = %d, FRAMES = %d;\n" % (json.dumps(output), w, h, FRAMES) + BODY
            with StudioPage(script) as page:
                # Before serving connections side by side this took about a
                # minute per frame; a whole run now takes seconds.
                r = page.run(home.env, timeout=120)
            self.assertNotIn("__error__", r, r.get("__error__"))
            res = r["result"]
            self.assertEqual(res["finish"], {"ok": True, "value": output})
            v = video_stream(probe(output))
            self.assertEqual((v["width"], v["height"]), (w, h))
            self.assertEqual(count_frames(output), FRAMES)
            print("%s, %d frames: %.1f ms per frame (median %.1f, max %.1f)" % (
                SIZE, FRAMES, res["total_ms"] / FRAMES, res["median_ms"], res["max_ms"]), file=sys.stderr)


if __name__ == "__main__":
    unittest.main(warnings="ignore")
