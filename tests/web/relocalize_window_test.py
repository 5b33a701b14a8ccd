"""The language-version road in the real studio window (WebKitGTK under Xvfb,
real core): a Vietnamese paper-cutout project saved in the real store is
translated by a fake cloud on 127.0.0.1, an uploaded WAV is recognised by the
fake cloud (the recogniser's model server refuses) whose word timings give
the scene ends, and "Tạo project en-US" makes a new folder with its own
copies of the media and a local-only project.json at 30 fps. A second run
whose last picture cannot be copied leaves no folder behind."""
import base64
import http.server
import json
import os
import re
import struct
import subprocess
import tempfile
import threading
import unittest

from studio_page import StudioPage

WEB = os.path.join(os.path.dirname(__file__), "..", "..", "web")
# 1 x 1 PNG
PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")
# where the fake recogniser hears each scene's narration (seconds)
HEARD = [(0.2, 2.8), (3.2, 6.2), (6.8, 9.5)]


def translated(text):
    return "EN " + text


def wav(seconds, rate=22050):
    n = int(seconds * rate)
    data = struct.pack("<%dh" % n, *([1000, -1000] * (n // 2) + [0] * (n % 2)))
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" + struct.pack("<I", len(data)) + data)


BODY = r"""
// a returning Vietnamese user: the page's permissions notice would make the dialog inert
try { localStorage.setItem('fennick_ai_permissions_accepted', 'true'); localStorage.setItem('fennick_lang', 'vi'); } catch (e) {}
window.__FENNICK_TEST_SERVICES__ = { aiServiceUrl: %(cloud)s + '/api/' };
function load_bundle() {
%(bundle)s
}
on_load(async function () {
  try { await roads(); } catch (e) { report('__error__', String(e) + '\n' + (e && e.stack)); }
  done();
});
async function roads() {
  var step = function (name) { console.log('[page-test] step ' + name); };
  var sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  step('hydration');
  for (var i = 0; i < 4800 && !document.querySelector('html[data-hydrated] [data-testid=studio-top-nav]'); i++) await sleep(50);
  load_bundle();
  var M = window.fennickMount, C = window.fennickChecks, S = window.fennickStorage;
  var need = async function (what, test, ms) {
    if (!(await C.until(test, ms))) throw new Error('gave up waiting for ' + what + ': ' + C.describeButtons());
  };
  var alertText = function () { var a = document.querySelector('[role=alert]'); return a ? a.textContent : ''; };

  step('source');
  var pic = function (n) { return %(cloud)s + '/pic/' + n + '.png'; };
  var source = window.fennickVox([pic(1), pic(2), pic(3)]);
  source.project_id = 'vox-window-source';
  source.language_code = 'vi';
  source.audio_url = %(cloud)s + '/voice.wav';
  report('saved', await S.saveProjectLocal(source.project_id, source));
  var loaded = await S.loadProjectLocal(source.project_id);
  var audio = new File([await (await fetch(%(cloud)s + '/voice.wav')).blob()], 'voice.wav', { type: 'audio/wav' });

  async function road(src, name) {
    step(name);
    M.mount('RelocalizeDialog', { source: src }, ['onClose', 'onCreated']);
    await need('the translate button', function () { return C.clickButton('AI dịch · DeepSeek'); }, 120000);
    await need('the reviewed texts', function () { return C.clickButton('Tiếp tục · Chọn audio'); }, 120000);
    await need('the upload choice', function () { return C.clickButton('Tải Tệp Audio Của Bạn'); }, 60000);
    await need('the file field', function () { return !!document.querySelector('input[type=file]'); }, 60000);
    var input = document.querySelector('input[type=file]');
    var dt = new DataTransfer();
    dt.items.add(audio);
    input.files = dt.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
    await need('the alignment', function () { return !!document.querySelector('[data-testid=alignment-confidence]') || !!alertText(); }, 180000);
    var confidence = (document.querySelector('[data-testid=alignment-confidence]') || {}).textContent;
    var ends = Array.from(document.querySelectorAll('[data-testid=relocalize-audio] input[type=number]')).map(function (e) { return e.value; });
    var box = document.querySelector('[data-testid=relocalize-audio] input[type=checkbox]');
    if (box) box.click();
    await need('the create button', function () { return C.clickButton('Tạo project en-US'); }, 60000);
    await need('the outcome', function () { return M.calls.some(function (c) { return c.name === 'onCreated'; }) || !!alertText(); }, 240000);
    var created = M.calls.filter(function (c) { return c.name === 'onCreated'; }).map(function (c) { return c.args[0]; })[0] || null;
    var out = { confidence: confidence, ends: ends, alert: alertText(), created: created };
    M.unmount();
    return out;
  }

  report('first', await road(loaded, 'create'));
  // the last picture of the second run cannot be copied
  var broken = JSON.parse(JSON.stringify(loaded));
  broken.scenes[2].image_url = %(cloud)s + '/missing.png';
  broken.scenes[2].render_spec.assets[0].url = %(cloud)s + '/missing.png';
  report('second', await road(broken, 'failure'));
  report('source_after', await S.loadProjectLocal(source.project_id));
}
"""


class Cloud(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def _cors(self):
        self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin") or "*")
        self.send_header("Access-Control-Allow-Credentials", "true")
        self.send_header("Access-Control-Allow-Headers", self.headers.get("Access-Control-Request-Headers") or "*")
        self.send_header("Access-Control-Allow-Methods", "GET, POST")

    def _send(self, status, body, kind="application/json"):
        self.send_response(status)
        self._cors()
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_OPTIONS(self):
        self._send(204, b"")

    def do_GET(self):
        path = self.path.split("?")[0]
        if path.startswith("/pic/"):
            return self._send(200, PNG, "image/png")
        if path == "/voice.wav":
            return self._send(200, self.server.voice, "audio/wav")
        if path == "/api/ai/audio/voice-clone/list":
            return self._send(200, b'{"voices": []}')
        self._send(404, b"{}")

    def do_POST(self):
        path = self.path.split("?")[0]
        raw = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        self.server.seen.append(path)
        if path == "/api/ai/motion/vox/localization/translate":
            req = json.loads(raw)
            self.server.languages.append((req["source_language"], req["target_language"]))
            items = [{"id": i["id"], "text": translated(i["text"])} for i in req["items"]]
            return self._send(200, json.dumps({"items": items}).encode())
        if path == "/api/ai/motion/transcribe-caption-file":
            segments = []
            for n, (a, b) in enumerate(HEARD, 1):
                words = translated("Narration of scene %d" % n).split(" ")
                step = (b - a) / len(words)
                segments.append({"start": a, "end": b, "text": " ".join(words),
                                 "words": [{"word": w, "start": a + k * step, "end": a + (k + 1) * step}
                                           for k, w in enumerate(words)]})
            return self._send(200, json.dumps({"segments": segments}).encode())
        self._send(404, b"{}")


def bundle():
    out = subprocess.run(
        ["npx", "--no-install", "esbuild", "tests/harness/relocalize-window-entry.ts", "--bundle", "--format=iife",
         "--platform=browser", "--target=es2020", "--jsx=automatic", "--tsconfig=tsconfig.json", "--log-level=error",
         "--define:process.env=" + json.dumps({"NODE_ENV": "production"})],
        cwd=WEB, check=True, capture_output=True)
    return out.stdout.decode()


class RelocalizeWindowTest(unittest.TestCase):
    def test_language_version_road_in_the_real_window(self):
        cloud = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Cloud)
        cloud.seen, cloud.languages, cloud.voice = [], [], wav(10)
        threading.Thread(target=cloud.serve_forever, daemon=True).start()
        base = "http://127.0.0.1:%d" % cloud.server_address[1]
        try:
            with tempfile.TemporaryDirectory(prefix="fennick-relocalize-window-") as home:
                env = {"HOME": home, "FENNICK_MODEL_SERVER_URL": "http://127.0.0.1:1/models",
                       "FENNICK_READ_ALOUD_HOST": "127.0.0.1:1"}
                with StudioPage(BODY % {"bundle": bundle(), "cloud": json.dumps(base)}) as page:
                    r = page.run(env=env, timeout=900)
                    out = page.stdout
                projects = os.path.join(home, ".local", "share", "com.orlune.fennick", "projects")
                folders = sorted(os.listdir(projects)) if os.path.isdir(projects) else []
                listing = {f: sorted(os.path.relpath(os.path.join(root, name), os.path.join(projects, f))
                                     for root, _, names in os.walk(os.path.join(projects, f)) for name in names)
                           for f in folders}
                docs = {}
                for f in folders:
                    p = os.path.join(projects, f, "project.json")
                    if os.path.exists(p):
                        with open(p, encoding="utf-8") as fh:
                            docs[f] = json.load(fh)
        finally:
            cloud.shutdown()
            cloud.server_close()
        steps = "\n".join(line for line in out.splitlines() if "[page-test]" in line)
        self.assertNotIn("__error__", r, "%s\nsteps:\n%s" % (r.get("__error__"), steps))
        self.assertTrue(r["saved"])

        first = r["first"]
        self.assertEqual(first["alert"], "", first)
        self.assertEqual(first["confidence"], "Khớp lời: 100%")
        self.assertEqual(first["ends"], ["3.00", "6.50", "10.00"])
        self.assertEqual(set(cloud.languages), {("vi", "en-US")})
        self.assertIn("/api/ai/motion/transcribe-caption-file", cloud.seen)
        new_id = first["created"]["project_id"]

        # the source and one new project: the failed run left nothing
        self.assertEqual(sorted(folders), sorted(["vox-window-source", new_id]), listing)
        media = [f for f in listing[new_id] if f.startswith("media/")]
        self.assertTrue(media, listing)
        for f in media:
            self.assertRegex(f, r"^media/language_version_\d+_localized_\d+\.(png|webp|jpg|jpeg|svg|mp3|wav|m4a|mp4)$")
        self.assertTrue(any(f.endswith(".wav") for f in media), media)
        doc = docs[new_id]
        self.assertEqual((doc["local_only"], doc["fps"], doc["language_code"], doc["title"]),
                         (True, 30, "en-US", "Water · en-US"))
        self.assertEqual([s["voice_transcript"] for s in doc["scenes"]],
                         [translated("Narration of scene %d." % n) for n in (1, 2, 3)])
        self.assertEqual([(s["start_frame"], s["end_frame"]) for s in doc["scenes"]], [(0, 90), (90, 195), (195, 300)])
        text = json.dumps(doc)
        self.assertNotIn("/pic/", text)
        self.assertIn(new_id, doc["local_audio_path"])

        second = r["second"]
        self.assertEqual(second["alert"], "Không lưu được bản media độc lập trên SSD.", second)
        self.assertIsNone(second["created"])
        # the source is as it was
        self.assertEqual(r["source_after"]["language_code"], "vi")
        self.assertEqual([s["voice_transcript"] for s in r["source_after"]["scenes"]],
                         ["Narration of scene %d." % n for n in (1, 2, 3)])
        self.assertTrue(re.search(r"step failure", steps), steps)


if __name__ == "__main__":
    unittest.main()
