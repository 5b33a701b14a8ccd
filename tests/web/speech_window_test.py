"""The speech and chat-model roads in the real studio window (WebKitGTK under
Xvfb, real core): the Kokoro download dialog fetching a stand-in model from a
loopback model server with progress, a three-chunk English script spoken as
one Kokoro batch, Vietnamese through the stand-in VieNeu model; then the
chat-model wizard against a fake chat model on 127.0.0.1 with its key in a
private Secret Service, its four narrated scenes drawn in the isolated
runtime, and the key read back from the store on reopening (never in web
storage or the debug log)."""
import http.server
import json
import os
import struct
import subprocess
import tempfile
import threading
import unittest

import onnx_models
from secret_service import SecretService
from studio_page import StudioPage

WEB = os.path.join(os.path.dirname(__file__), "..", "..", "web")
KEY = "sk-ant-api03-window-road-key"

KOKORO = {"inputs": [{"name": "tokens", "type": "int64", "shape": [1, "n"]},
                     {"name": "ref_s", "type": "float", "shape": [1, 1, 256]},
                     {"name": "speed", "type": "float", "shape": [1]}],
          "output": {"kind": "echo", "prefix": [0.25], "tone": 2400, "scale": [0.001, 1, 0.1]},
          # about 6 MB: the download reports progress every 2,000,000 bytes
          "pad_floats": 1500000}
VIENEU = {"inputs": [{"name": "input_ids", "type": "int64", "shape": [1, "n"]},
                     {"name": "speaker", "type": "int64", "shape": [1]}],
          "output": {"kind": "echo", "prefix": [0.5], "tone": 4800, "scale": [0.0001, 0.01]}}

SCENE = ("export const Scene_%d = () => { const frame = useCurrentFrame(); const { durationInFrames } = useVideoConfig();"
         " const o = interpolate(frame, [0, 10, durationInFrames - 10, durationInFrames], [0, 1, 1, 0],"
         " { extrapolateLeft: 'clamp', extrapolateRight: 'clamp' });"
         " return <div style={{ position: 'absolute', inset: 0, background: '#060B18' }}>"
         "<div style={{ position: 'absolute', left: '20%%', top: '30%%', width: '60%%', height: '40%%',"
         " background: '%s', opacity: o }} /></div>; };")
COLOURS = ["#ff3b30", "#34c759", "#0a84ff", "#ffd60a"]

BODY = r"""
// The page opens its permissions notice once it has hydrated, over every dialog already
// open: on a busy machine that came after this test's dialog and made it inert. Accepted
// before the page starts, as a returning user's.
try { localStorage.setItem('fennick_ai_permissions_accepted', 'true'); } catch (e) {}
// the bundle runs once the page has loaded: a module it imports writes to document.head
function load_bundle() {
%(bundle)s
}
on_load(async function () {
  // in the studio's output: where a test that never finishes stopped
  var step = function (name) { console.log('[page-test] step ' + name); };
  // 'load' can come before the page has hydrated on a busy machine
  step('hydration');
  var sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  for (var i = 0; i < 4800 && !document.querySelector('html[data-hydrated] [data-testid=studio-top-nav]'); i++) await sleep(50);
  if (!document.querySelector('html[data-hydrated]')) throw new Error('the page did not hydrate');
  load_bundle();
  var S = window.fennickSpeech, C = window.fennickSpeechChecks, M = window.fennickMount, G = window.fennickChatScenes;
  var R = window.fennickSceneRuntime;
  // a wait that runs out stops the road there, naming what it waited for
  var need = async function (what, test, ms) {
    if (!(await C.until(test, ms))) throw new Error('gave up waiting for ' + what + ': ' + C.describeButtons());
  };
  var names = C.recordCommands();
  // speech road: the download dialog
  var percents = [];
  new MutationObserver(function () {
    var el = document.querySelector('[data-testid="kokoro-percent"]');
    if (el && percents[percents.length - 1] !== el.textContent) {
      percents.push(el.textContent);
      // the model server sends its next step once a step has shown
      if (el.textContent !== '0%%') fetch(%(models)s + '/shown', { mode: 'cors' }).catch(function () {});
    }
  }).observe(document.body, { subtree: true, childList: true, characterData: true });
  step('download');
  M.mount('KokoroDownloadModal', { isOpen: true }, ['onClose', 'onDownloadComplete']);
  await need('the download button', function () { return C.clickButton('Tải Model Ngay (~82MB)'); }, 120000);
  var completed = await C.until(function () { return M.calls.some(function (c) { return c.name === 'onDownloadComplete'; }); }, 240000);
  report('download', { completed: completed, percents: percents, status: await S.checkKokoroStatus() });
  M.unmount();

  step('english');
  var words = function (w) { return Array(60).fill(w).join(' ') + '.'; };
  var script = [words('alpha'), words('gamma'), words('delta')].join(' ');
  var from = names.length;
  var en = await S.audioService.generateSpeech({ text: script, language_code: 'en-US', voice_name: 'af_bella' });
  var enWav = await C.readWav(en.audio_url);
  report('english', { filename: en.filename, commands: names.slice(from), rate: enWav.rate, samples: enWav.samples.length });

  step('vietnamese');
  from = names.length;
  var vi = await S.audioService.generateSpeech({ text: 'Xin chào các bạn. Hôm nay trời đẹp.', language_code: 'vi', voice_name: 'Trung Kiên' });
  var viWav = await C.readWav(vi.audio_url);
  report('vietnamese', { filename: vi.filename, commands: names.slice(from), rate: viWav.rate, samples: viWav.samples.length });

  step('wizard');
  // wizard road
  G.setChatModelApiBase(%(chat)s);
  M.mount('ClaudeMotionWizard', { isOpen: true }, ['onClose', 'onProjectCreated']);
  var keyInput = function () { return document.querySelector('input[aria-label="API Key"]'); };
  await need('the key field', function () { return !!keyInput(); }, 120000);
  C.typeInto(keyInput(), %(key)s);
  await need('the Test button', function () { return C.clickButton('Test'); }, 120000);
  await need('the key test result', function () { return !!document.querySelector('[data-testid="key-test-result"]'); }, 120000);
  var tested = document.querySelector('[data-testid="key-test-result"]').textContent;
  step('generation');
  C.typeInto(document.getElementById('claude-motion-idea'), 'Dashboard SaaS');
  var select = document.querySelector('select');
  select.value = 'af_bella';
  select.dispatchEvent(new Event('change', { bubbles: true }));
  await need('the generate button', function () { return C.clickButton('Tạo Video Motion 60FPS'); }, 120000);
  var lastProgress = '';
  var made = await C.until(function () {
    var p = document.querySelector('[data-testid="claude-motion-progress"]');
    if (p && p.textContent !== lastProgress) { lastProgress = p.textContent; step('progress ' + lastProgress); }
    return M.calls.some(function (c) { return c.name === 'onProjectCreated'; }) || !!document.querySelector('[role="alert"]');
  }, 400000);
  var alert = document.querySelector('[role="alert"]');
  var call = M.calls.find(function (c) { return c.name === 'onProjectCreated'; });
  var project = call ? call.args[0] : null;
  var drawn = [];
  step('preview');
  if (project) {
    for (var i = 0; i < project.scenes.length; i++) {
      var s = project.scenes[i];
      var h = await R.openIsolatedScene(s.code, { width: 108, height: 192, fps: 60, durationInFrames: s.duration_frames });
      if (!h) { drawn.push(null); continue; }
      var bmp = await h.renderFrame({ frame: Math.round(s.duration_frames / 2) });
      var cv = document.createElement('canvas'); cv.width = 108; cv.height = 192;
      var ctx = cv.getContext('2d'); ctx.drawImage(bmp, 0, 0);
      var px = ctx.getImageData(54, 96, 1, 1).data;
      drawn.push([px[0], px[1], px[2]]);
      h.dispose();
    }
  }
  report('wizard', { tested: tested, made: made, lastProgress: lastProgress, error: alert && alert.textContent,
                     scenes: project && project.scenes.map(function (s) { return [s.duration_sec, !!s.audio_url]; }),
                     drawn: drawn });
  M.unmount();
  step('reopen');
  M.mount('ClaudeMotionWizard', { isOpen: true }, ['onClose', 'onProjectCreated']);
  var reread = await C.until(function () { return keyInput() && keyInput().value === %(key)s; }, 120000);
  var stored = JSON.stringify(Object.keys(localStorage).map(function (k) { return [k, localStorage.getItem(k)]; }));
  report('reopen', { reread: reread, inLocalStorage: stored.indexOf(%(key)s) >= 0, config: localStorage.getItem('fennick_claude_byok_config') });
  done();
});
"""


class Models(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def do_GET(self):
        if self.path.endswith("/shown"):
            self.server.shown.set()
            self.send_response(204)
            self.send_header("Access-Control-Allow-Origin", "*")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = self.server.files.get(self.path.rsplit("/", 1)[-1])
        if body is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        # in steps just past the 2,000,000-byte progress step, each after the page showed the one before,
        # so loopback speed cannot fold every step into one paint
        step = 2100000
        for i in range(0, len(body), step):
            self.server.shown.clear()
            self.wfile.write(body[i:i + step])
            self.wfile.flush()
            if i + step < len(body):
                self.server.shown.wait(30)


class ChatModel(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def _cors(self):
        self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin") or "*")
        self.send_header("Access-Control-Allow-Headers", "content-type, x-api-key, anthropic-version, "
                                                         "anthropic-dangerous-direct-browser-access")
        self.send_header("Access-Control-Allow-Methods", "POST")

    def do_OPTIONS(self):
        self.server.preflights.append(self.headers.get("Access-Control-Request-Headers", ""))
        self.send_response(204)
        self._cors()
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_POST(self):
        req = json.loads(self.rfile.read(int(self.headers.get("Content-Length") or 0)))
        self.server.seen.append({"key": self.headers.get("x-api-key"), "max_tokens": req.get("max_tokens")})
        if req.get("max_tokens") == 30:
            text = "READY"
        else:
            text = "```json\n" + json.dumps({
                "title": "SaaS", "director_script": "d", "visual_style": "universal_claude_motion",
                "scenes": [{"scene_id": i + 1, "title": "S%d" % (i + 1), "voice_transcript": "Scene number %d." % (i + 1),
                            "estimated_duration_sec": 7, "code": SCENE % (i + 1, c)} for i, c in enumerate(COLOURS)]}) + "\n```"
        body = json.dumps({"content": [{"type": "text", "text": text}]}).encode()
        self.send_response(200)
        self._cors()
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def serve(handler, **attrs):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    for k, v in attrs.items():
        setattr(server, k, v)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def bundle():
    out = subprocess.run(
        ["npx", "--no-install", "esbuild", "tests/harness/speech-window-entry.ts", "--bundle", "--format=iife",
         "--platform=browser", "--target=es2020", "--jsx=automatic", "--tsconfig=tsconfig.json", "--log-level=error",
         "--define:process.env=" + json.dumps({"NODE_ENV": "production"})],
        cwd=WEB, check=True, capture_output=True)
    return out.stdout.decode()


class SpeechWindowTest(unittest.TestCase):
    def test_speech_and_wizard_roads_in_the_real_window(self):
        models = serve(Models, files={"kokoro_v1_fp16.onnx": onnx_models.build(KOKORO)}, shown=threading.Event())
        chat = serve(ChatModel, seen=[], preflights=[])
        old_cwd = os.getcwd()
        try:
            with tempfile.TemporaryDirectory(prefix="fennick-speech-window-") as d, SecretService(home=d) as ss:
                data = os.path.join(d, ".local", "share", "com.orlune.fennick", "models")
                os.makedirs(data)
                onnx_models.write(os.path.join(data, "vieneu_v3_turbo.onnx"), VIENEU)
                voices = os.path.join(d, "work", "resources", "kokoro", "voices")
                os.makedirs(voices)
                with open(os.path.join(voices, "af_bella.bin"), "wb") as f:
                    for r in range(512):
                        f.write(struct.pack("<256f", *([r / 1000.0] * 256)))
                # the Kokoro voices are read from the working folder
                os.chdir(os.path.join(d, "work"))
                env = dict(ss.env)
                env.update({"FENNICK_MODEL_SERVER_URL": "http://127.0.0.1:%d/models" % models.server_address[1],
                            "FENNICK_READ_ALOUD_HOST": "127.0.0.1:1"})
                body = BODY % {"bundle": bundle(), "key": json.dumps(KEY),
                               "models": json.dumps("http://127.0.0.1:%d/models" % models.server_address[1]),
                               "chat": json.dumps("http://127.0.0.1:%d" % chat.server_address[1])}
                with StudioPage(body) as page:
                    r = page.run(env=env, timeout=900)
                    out = page.stdout
                log_path = os.path.join(d, "fennick_debug.log")
                debug_log = ""
                if os.path.exists(log_path):
                    with open(log_path, encoding="utf-8", errors="replace") as f:
                        debug_log = f.read()
        finally:
            os.chdir(old_cwd)
            for server in (models, chat):
                server.shutdown()
                server.server_close()
        steps = "\n".join(line for line in out.splitlines() if "[page-test]" in line)
        self.assertNotIn("__error__", r, "%s\nsteps:\n%s" % (r.get("__error__"), steps))

        dl = r["download"]
        self.assertTrue(dl["completed"], dl)
        self.assertTrue(dl["status"]["exists"], dl)
        # the bar climbs in steps; on success it gives way to the success line, so 100% may never show
        shown = [int(p.rstrip("%")) for p in dl["percents"]]
        self.assertGreaterEqual(len(shown), 3, dl)
        self.assertEqual(shown, sorted(set(shown)), dl)
        self.assertGreaterEqual(shown[-1], 60, dl)

        en = r["english"]
        self.assertRegex(en["filename"], r"^kokoro_batch_af_bella_\d+\.wav$")
        self.assertEqual(en["commands"].count("kokoro_speak_batch"), 1, en)
        self.assertNotIn("kokoro_speak", en["commands"])
        self.assertEqual(en["rate"], 24000)
        # three sequences, each with its 2,400-sample tone
        self.assertGreater(en["samples"], 3 * 2400)

        vi = r["vietnamese"]
        self.assertRegex(vi["filename"], r"^local_voice_stitched_vi_\d+\.wav$|^vieneu_")
        self.assertIn("vieneu_speak", vi["commands"])
        self.assertNotIn("get_edge_tts_audio", vi["commands"])

        wiz = r["wizard"]
        self.assertEqual(wiz["tested"], "Kết nối thành công với claude-sonnet-5.5!")
        self.assertTrue(wiz["made"], wiz)
        self.assertIsNone(wiz["error"], wiz)
        self.assertEqual(len(wiz["scenes"]), 4)
        self.assertTrue(all(audio for _, audio in wiz["scenes"]), wiz)
        expected = [[int(c[1:3], 16), int(c[3:5], 16), int(c[5:7], 16)] for c in COLOURS]
        for got, want in zip(wiz["drawn"], expected):
            self.assertIsNotNone(got)
            self.assertLessEqual(max(abs(a - b) for a, b in zip(got, want)), 24, (got, want))
        self.assertTrue(all(s["key"] == KEY for s in chat.seen))
        self.assertTrue(any("x-api-key" in p.lower() for p in chat.preflights), chat.preflights)

        again = r["reopen"]
        self.assertTrue(again["reread"], again)
        self.assertFalse(again["inLocalStorage"])
        self.assertEqual(json.loads(again["config"]), {"model": "claude-sonnet-5.5", "provider": "anthropic"})
        self.assertNotIn(KEY, debug_log)
        self.assertNotIn(KEY, out)


if __name__ == "__main__":
    unittest.main()
