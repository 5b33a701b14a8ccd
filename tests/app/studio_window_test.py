"""The studio window end to end: the real program, its embedded page and the
WebKitGTK shell under Xvfb (run through xvfb-run by ctest)."""
import json
import os
import subprocess
import tempfile
import time
import unittest

from fennick_test import TempHome
from studio_page import STUDIO, StudioPage

# Runs in the page. Every call's outcome is reported as {ok, value|error}.
PAGE_CHECKS = r"""
var violations = [];
document.addEventListener('securitypolicyviolation', function (e) {
  violations.push(e.violatedDirective + ' ' + e.blockedURI);
});
function settle(p) {
  return p.then(function (v) { return { ok: true, value: v }; },
                function (e) { return { ok: false, error: String(e) }; });
}
on_load(async function () {
  var I = window.__VANTREL_INTERNALS__;
  report('shape', {
    internals: typeof I, invoke: typeof I.invoke, listen: typeof I.listen,
    label: I.metadata.currentWindow.label, api: typeof window.__VANTREL__.core.invoke,
    boot_left: typeof window.__FENNICK_BOOT__, secure: window.isSecureContext, href: location.href,
    title: document.title,
  });
  report('unknown', await settle(I.invoke('x')));
  report('no_args', await settle(I.invoke('show_in_folder', {})));
  report('raw', await settle(I.invoke('write_project_media_chunk', new Uint8Array([1, 2, 3, 250]),
                                      { headers: { 'x-project-id': 'p1', 'x-file-name': 'a.bin', 'x-offset': '0' } })));
  report('acl', await settle(I.invoke('plugin:dialog|ask', { message: 'x' })));
  report('allowed_shell', await settle(I.invoke('plugin:app|version')));
  report('bad_link', await settle(I.invoke('plugin:shell|open', { path: 'file:///etc/passwd' })));

  var got = null;
  var unlisten = await I.listen('studio-test-event', function (e) { got = e; });
  await I.invoke('plugin:event|emit', { event: 'studio-test-event', payload: { n: 7, text: 'Xin chào' } });
  for (var i = 0; i < 1000 && !got; i++) await new Promise(function (r) { setTimeout(r, 20); });
  unlisten();
  report('event', got);

  // A FIFO and a device are refused at once; the window stays responsive.
  var specials = [];
  for (var special of [FIFO_PATH, '/dev/zero']) {
    var sr = await fetch(I.convertFileSrc(special));
    specials.push({ status: sr.status, text: await sr.text() });
  }
  report('special_assets', specials);

  var url = I.convertFileSrc(ASSET_PATH);
  var whole = await fetch(url);
  report('asset', { url: url, status: whole.status, text: await whole.text() });
  var part = await fetch(url, { headers: { Range: 'bytes=2-5' } });
  report('asset_range', { status: part.status, range: part.headers.get('content-range'), text: await part.text() });

  var v = document.createElement('video');
  v.crossOrigin = 'anonymous';
  v.muted = true;
  var media = await new Promise(function (resolve) {
    v.onloadedmetadata = function () { resolve({ ok: true, duration: v.duration, width: v.videoWidth }); };
    v.onerror = function () { resolve({ ok: false, error: v.error && v.error.code }); };
    setTimeout(function () { resolve({ ok: false, error: 'timeout' }); }, 120000);
    v.src = I.convertFileSrc(VIDEO_PATH);
  });
  media.src_is_loopback = v.src.indexOf('http://127.0.0.1:') === 0;
  report('media', media);

  // Only the main frame holds the bridge and its key; a forged key is refused.
  var frame = document.createElement('iframe');
  frame.src = '/404.html';
  await new Promise(function (r) { frame.onload = r; document.body.appendChild(frame); });
  var fw = frame.contentWindow;
  report('frame', {
    internals: typeof fw.__VANTREL_INTERNALS__,
    forged: await settle(fw.webkit.messageHandlers.fennick.postMessage(
      JSON.stringify({ key: '00', cmd: 'x', args: {} })).then(JSON.parse)),
  });
  report('forged_raw', await settle(fetch('/__fennick_ipc__/x', {
    method: 'POST', body: 'a', headers: { 'x-fennick-key': '00' } }).then(function (r) { return r.json(); })));

  report('violations', violations);
  done();
});
"""


def page_body(asset_path, video_path, fifo_path):
    return ("var ASSET_PATH = %s, VIDEO_PATH = %s, FIFO_PATH = %s;\n"
            % (json.dumps(asset_path), json.dumps(video_path), json.dumps(fifo_path))
            + PAGE_CHECKS)


class StudioWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="fennick-window-")
        d = cls.tmp.name
        # An asset under /tmp, with a name that needs percent-encoding.
        cls.asset = os.path.join(d, "tệp thử #1.txt")
        with open(cls.asset, "w") as f:
            f.write("0123456789abcdef")
        cls.fifo = os.path.join(d, "pipe.mp4")
        os.mkfifo(cls.fifo)
        cls.video = os.path.join(d, "clip.mp4")
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "1",
                        "-pix_fmt", "yuv420p", "-c:v", "libx264", "-y", cls.video], check=True)
        # A recording caffeinate first on PATH.
        cls.bin = os.path.join(d, "bin")
        os.makedirs(cls.bin)
        cls.caffeinate_log = os.path.join(d, "caffeinate.args")
        with open(os.path.join(cls.bin, "caffeinate"), "w") as f:
            f.write('#!/bin/sh\necho "$@" > %s\n' % cls.caffeinate_log)
        os.chmod(os.path.join(cls.bin, "caffeinate"), 0o755)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_page_bridge_events_assets_and_keep_awake(self):
        with TempHome() as home, StudioPage(page_body(self.asset, self.video, self.fifo)) as page:
            env = dict(home.env)
            env["PATH"] = self.bin + os.pathsep + os.environ.get("PATH", "")
            proc = page.start(env)
            r = page.wait(400)
            page.stop()
            self.assertNotIn("__error__", r, r.get("__error__"))

            shape = r["shape"]
            self.assertEqual(shape["internals"], "object")
            self.assertEqual(shape["label"], "main")
            self.assertEqual(shape["api"], "function")
            self.assertEqual(shape["boot_left"], "undefined")  # the key does not linger
            self.assertTrue(shape["secure"])
            self.assertEqual(shape["href"], "vantrel://localhost/index.html")
            self.assertEqual(shape["title"], "Fennick AI Studio")

            self.assertEqual(r["unknown"], {"ok": False, "error": "Command x not found"})
            no_args = r["no_args"]["error"]
            self.assertIn(no_args, [
                "invalid args `filePath` for command `show_in_folder`: "
                "command show_in_folder missing required key filePath",
                "Command show_in_folder is not available in this build yet"])
            # A raw body reaches the command (the stub or the real upload answers;
            # never the bridge's own refusals).
            raw = r["raw"]
            self.assertNotIn("not found", json.dumps(raw))
            self.assertNotIn("refused", json.dumps(raw))
            if not raw["ok"]:
                self.assertNotIn("bytes payload", raw["error"])
            self.assertEqual(r["acl"], {"ok": False, "error": "Command plugin:dialog|ask not allowed by ACL"})
            self.assertEqual(r["allowed_shell"], {"ok": True, "value": "1.0.0"})
            self.assertFalse(r["bad_link"]["ok"])

            self.assertEqual(r["event"]["event"], "studio-test-event")
            self.assertEqual(r["event"]["payload"], {"n": 7, "text": "Xin chào"})

            self.assertEqual(r["special_assets"], [
                {"status": 404, "text": self.fifo + ": not a regular file"},
                {"status": 404, "text": "/dev/zero: not a regular file"}])
            self.assertEqual(r["asset"]["status"], 200)
            self.assertEqual(r["asset"]["text"], "0123456789abcdef")
            self.assertTrue(r["asset"]["url"].startswith("asset://localhost/%2Ftmp%2F"))
            self.assertEqual(r["asset_range"], {"status": 206, "range": "bytes 2-5/16", "text": "2345"})

            media = r["media"]
            self.assertTrue(media["src_is_loopback"])
            self.assertTrue(media["ok"], media)
            self.assertAlmostEqual(media["duration"], 1.0, delta=0.2)

            refused = "Command x refused: the call did not come from the studio page"
            self.assertEqual(r["frame"]["internals"], "undefined")
            self.assertEqual(r["frame"]["forged"]["value"], {"ok": False, "error": refused})
            self.assertEqual(r["forged_raw"]["value"], {"ok": False, "error": refused})

            self.assertEqual(r["violations"], [])

            with open(self.caffeinate_log) as f:
                self.assertEqual(f.read().strip(), "-i -m -s -w %d" % proc.pid)
            # Storage lives in the application-data folder.
            self.assertTrue(os.path.isdir(os.path.join(home.env["XDG_DATA_HOME"], "com.orlune.fennick", "webview")))

    def test_raw_bodies_are_freed_after_the_call(self):
        # Ten 16 MiB raw calls: the studio must not keep their bodies.
        body = r"""
on_load(async function () {
  var I = window.__VANTREL_INTERNALS__, bytes = new Uint8Array(16 << 20);
  await I.invoke('x', bytes).catch(function () {});
  await report('warm', 1);
  await new Promise(function (r) { setTimeout(r, 1000); });
  for (var i = 0; i < 10; i++) await I.invoke('x', bytes).catch(function () {});
  await new Promise(function (r) { setTimeout(r, 1000); });
  done();
});
"""

        def rss_mib(pid):
            with open("/proc/%d/status" % pid) as f:
                return next(int(l.split()[1]) // 1024 for l in f if l.startswith("VmRSS"))

        with TempHome() as home, StudioPage(body) as page:
            proc = page.start(home.env)
            for _ in range(3000):
                if "warm" in page.results or proc.poll() is not None:
                    break
                time.sleep(0.1)
            self.assertIn("warm", page.results, page.stdout)
            time.sleep(0.5)
            before = rss_mib(proc.pid)
            page.wait(600)
            grown = rss_mib(proc.pid) - before
            page.stop()
            self.assertLess(grown, 80, "resident memory grew by %d MiB" % grown)

    def test_window_opens_without_caffeinate(self):
        path = ":".join(p for p in os.environ.get("PATH", "").split(":")
                        if not os.path.exists(os.path.join(p, "caffeinate")))
        with TempHome() as home, StudioPage("on_load(function () { report('title', document.title); done(); });") as page:
            env = dict(home.env)
            env["PATH"] = path
            r = page.run(env)
            self.assertEqual(r["title"], "Fennick AI Studio")
            self.assertNotIn("caffeinate", page.stdout)

    def test_pages_of_other_origins_get_no_bridge(self):
        # The main frame navigated elsewhere: no bridge objects, no key.
        with TempHome() as home, StudioPage("on_load(function () { location.href = base + '/foreign'; });") as page:
            r = page.run(home.env)
            self.assertEqual(r["foreign"], {"internals": "undefined", "api": "undefined", "boot": "undefined"})

    def test_route_changes_stay_in_the_document(self):
        # "/desktop-auth" without a fragment goes back to "/" through the page's
        # router: that needs the content types of the page's own answers, else
        # the router loads a page the shell's scripts do not reach.
        body = r"""
on_load(async function () {
  if (location.pathname !== '/desktop-auth') { location.href = '/desktop-auth'; return; }
  window.__sameDocument = true;
  var end = Date.now() + 120000;
  while (location.pathname !== '/' && Date.now() < end) await new Promise(function (r) { setTimeout(r, 100); });
  var types = {};
  for (var path of ['/index.txt', '/index.html']) types[path] = (await fetch(path)).headers.get('content-type');
  report('route', { href: location.href, same: window.__sameDocument === true,
                    bridge: typeof window.__VANTREL_INTERNALS__, types: types });
  done();
});
"""
        with TempHome() as home, StudioPage(body) as page:
            r = page.run(home.env, timeout=300)["route"]
        self.assertEqual(r["href"], "vantrel://localhost/")
        self.assertTrue(r["same"], r)
        self.assertEqual(r["bridge"], "object")
        self.assertTrue(r["types"]["/index.txt"].startswith("text/plain"), r)
        self.assertTrue(r["types"]["/index.html"].startswith("text/html"), r)

    def test_page_language_follows_the_user_locale(self):
        for locale, expected in (("vi_VN.UTF-8", "vi-VN"), ("en_GB.UTF-8", "en-GB")):
            with self.subTest(locale=locale), TempHome() as home, \
                    StudioPage("report('lang', navigator.language); done();") as page:
                env = dict(home.env, LANGUAGE="", LC_ALL="", LC_MESSAGES="", LANG=locale)
                self.assertEqual(page.run(env)["lang"], expected)

    def test_no_display_exits_101(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        with TempHome() as home:
            env.update(home.env)
            p = subprocess.run([STUDIO], env=env, capture_output=True, timeout=30)
        self.assertEqual(p.returncode, 101, p.stderr)
        self.assertTrue(p.stderr.decode().startswith("error while running vantrel application: "), p.stderr)


if __name__ == "__main__":
    unittest.main()
