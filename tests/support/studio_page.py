"""Page tests against the real studio window (build/fennick) under Xvfb.

How results get out of the page: the test runs a small HTTP server on
127.0.0.1 and hands the studio a script file through the explicit setting
FENNICK_WEBVIEW_TEST_SCRIPT. The shell adds that script to the page at
document start (main frame, after its own bridge), so it sees the page from
its first byte. The script calls `report(name, value)`, which POSTs JSON to
the server (the page's policy allows http: connections), and `done()` when
finished. `run_studio` collects the reports and stops the studio.

    with StudioPage('report("title", document.title); done();') as page:
        results = page.run()
        assert results["title"] == "Fennick AI Studio"

The body runs at document start: wait for 'load' (see `on_load`) before
touching the page's own DOM. Run the test under `xvfb-run -a` (or with
DISPLAY set).
"""
import http.server
import json
import os
import subprocess
import tempfile
import threading
import time

from fennick_test import BUILD_DIR

STUDIO = os.path.join(BUILD_DIR, "fennick")
WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web")

# Settings that make WebKitGTK behave under Xvfb as root.
XVFB_ENV = {"WEBKIT_DISABLE_DMABUF_RENDERER": "1", "LIBGL_ALWAYS_SOFTWARE": "1", "NO_AT_BRIDGE": "1"}

PRELUDE = r"""
(function () {
  if (window.top !== window) return;
  var base = %(base)s;
  function send(path, body) {
    return fetch(base + path, { method: 'POST', body: body, mode: 'cors' }).catch(function () {});
  }
  // done() waits for every report sent before it, so none arrives late.
  var pending = [];
  function report(name, value) {
    var p = send('/report', JSON.stringify({ name: name, value: value }));
    pending.push(p);
    return p;
  }
  function done() { return Promise.all(pending).then(function () { return send('/done', '{}'); }); }
  // polls fn every 100 ms until it answers something truthy, within ms
  function until(fn, ms) {
    return new Promise(function (resolve, reject) {
      var end = Date.now() + ms;
      (function poll() {
        var v; try { v = fn(); } catch (e) { v = null; }
        if (v) return resolve(v);
        if (Date.now() > end) return reject('timed out waiting for ' + fn);
        setTimeout(poll, 100);
      })();
    });
  }
  function button(text) {
    return Array.prototype.find.call(document.querySelectorAll('button'), function (b) { return b.textContent.trim() === text; });
  }
  // fills the sign-in dialog's form once it shows (within ms), sends it and
  // waits for the form to close; values go through the native setter so
  // React sees them
  function sign_in_through_form(email, password, ms) {
    function fill(el, value) {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, value);
      el.dispatchEvent(new Event('input', { bubbles: true }));
    }
    var form = function () { return document.querySelector('[role="dialog"] input[type="email"]'); };
    return until(form, ms || 90000).then(function (field) {
      fill(field, email);
      fill(document.querySelector('[role="dialog"] input[autocomplete="current-password"]'), password);
      document.querySelector('[role="dialog"] button[type="submit"]').click();
      return until(function () { return !form(); }, 60000);
    });
  }
  // the page's own start-up is over once it has hydrated: a script that mounts
  // its screen before then can lose it when the page renders its document
  function page_hydrated() {
    return new Promise(function (resolve) {
      var end = Date.now() + 120000;
      (function poll() {
        if (document.documentElement.hasAttribute('data-hydrated') || Date.now() > end) return resolve();
        setTimeout(poll, 50);
      })();
    });
  }
  function on_load(fn) {
    window.addEventListener('load', function () {
      // in the studio's output: a test that never finishes shows whether its script started
      console.log('[page-test] load; the test script starts');
      page_hydrated().then(fn).catch(function (e) {
        // WebKit's stack leaves the message out
        report('__error__', String(e) + '\n' + String(e && e.stack || '')); done(); });
    });
  }
  // a returning user: the video tab's first-run intro makes the rest of the
  // page inert, a test's own screen included (a test of the intro removes it)
  try { localStorage.setItem('fennick_has_watched_intro_v1', 'true'); } catch (e) {}
  %(body)s
})();
"""


def page_head(lang, services):
    """The lines a road's script opens with, before the page's own scripts:
    the interface language, the data consent read before (its first-run
    notice would lie over the tab) and the services the page calls."""
    return ("localStorage.setItem('fennick_lang', %s);\n"
            "localStorage.setItem('fennick_ai_permissions_accepted', 'true');\n"
            "window.__FENNICK_TEST_SERVICES__ = %s;" % (json.dumps(lang), json.dumps(services)))


def studio_env(home, **more):
    """The studio's settings for a test's own home: the model server and the
    read-aloud host on a closed port, so nothing leaves the machine."""
    env = {"HOME": home, "FENNICK_MODEL_SERVER_URL": "http://127.0.0.1:1/models", "FENNICK_READ_ALOUD_HOST": "127.0.0.1:1"}
    env.update(more)
    return env


def page_failure(results, output, seen=None, marks=("[page-test]",), tail=3000):
    """What a failed road left, for its assertion: the page's error, the steps
    it logged, what a stand-in service saw and the end of the studio's output."""
    steps = "\n".join(line for line in output.splitlines() if any(m in line for m in marks))
    parts = [str(results.get("__error__")), "steps:", steps]
    if seen is not None:
        parts.append("seen: %s" % (seen,))
    parts += ["studio output (end):", output[-tail:]]
    return "\n".join(parts)


class StandIn(http.server.BaseHTTPRequestHandler):
    """A stand-in service on 127.0.0.1 that the page calls across origins."""
    # more CORS answers, for a service the page sends its credentials to
    cors = {}

    def log_message(self, *args):
        pass

    def _answer(self, status, body, kind="application/json"):
        data = body if isinstance(body, bytes) else json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin") or "*")
        self.send_header("Access-Control-Allow-Headers", self.headers.get("Access-Control-Request-Headers") or "*")
        for name, value in self.cors.items():
            self.send_header(name, value)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_OPTIONS(self):
        self._answer(204, b"")


def serve_stand_in(test, handler, **state):
    """Serves handler on 127.0.0.1 for the length of test (a unittest case);
    state becomes attributes of the server. Returns the server and its address."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    for name, value in state.items():
        setattr(server, name, value)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    test.addCleanup(server.server_close)
    test.addCleanup(server.shutdown)
    return server, "http://127.0.0.1:%d" % server.server_address[1]


def web_bundle(entry, platform="browser"):
    """A file of web/ bundled by esbuild: an IIFE for the page (the page's
    production build settings), or an ES module for node."""
    args = ["npx", "--no-install", "esbuild", entry, "--bundle", "--target=es2022", "--jsx=automatic",
            "--tsconfig=tsconfig.json", "--log-level=error"]
    if platform == "node":
        args += ["--platform=node", "--format=esm"]
    else:
        args += ["--platform=browser", "--format=iife", "--define:process.env=" + json.dumps({"NODE_ENV": "production"})]
    return subprocess.run(args, cwd=WEB, check=True, capture_output=True).stdout.decode()


class _Collector(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def _cors(self):
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Access-Control-Allow-Headers", "*")

    def do_OPTIONS(self):
        self.send_response(204)
        self._cors()
        self.end_headers()

    def do_GET(self):
        # A page of another origin, for checking what the shell gives it.
        if self.path != "/foreign":
            with self.server.page.lock:
                self.server.page.stray.append("GET " + self.path)
            self.send_response(404)
            self.end_headers()
            return
        body = (b"<!doctype html><script>fetch('/report', {method: 'POST', body: JSON.stringify("
                b"{name: 'foreign', value: {internals: typeof window.__VANTREL_INTERNALS__,"
                b" api: typeof window.__VANTREL__, boot: typeof window.__FENNICK_BOOT__}})})"
                b".then(function () { return fetch('/done', {method: 'POST', body: '{}'}); });</script>")
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        n = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(n)
        page = self.server.page
        if self.path == "/report":
            msg = json.loads(body)
            with page.lock:
                page.results[msg["name"]] = msg.get("value")
        elif self.path == "/done":
            page.finished.set()
        else:
            with page.lock:
                page.stray.append("POST " + self.path)
        self.send_response(204)
        self._cors()
        self.end_headers()


class StudioPage:
    def __init__(self, body):
        self.body = body
        self.results = {}
        # requests to any other path (what a page should not have been able to send)
        self.stray = []
        self.lock = threading.Lock()
        self.finished = threading.Event()
        self.proc = None
        self.stdout = ""

    def __enter__(self):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Collector)
        self.server.page = self
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self._dir = tempfile.TemporaryDirectory(prefix="fennick-page-")
        self.script = os.path.join(self._dir.name, "page-test.js")
        base = "http://127.0.0.1:%d" % self.server.server_address[1]
        with open(self.script, "w") as f:
            f.write(PRELUDE % {"base": json.dumps(base), "body": self.body})
        return self

    def __exit__(self, *exc):
        self.stop()
        self.server.shutdown()
        self.server.server_close()
        self._dir.cleanup()

    def start(self, env=None):
        full = dict(os.environ)
        full.update(XVFB_ENV)
        full["FENNICK_WEBVIEW_TEST_SCRIPT"] = self.script
        if env:
            full.update(env)
        self.proc = subprocess.Popen([STUDIO], env=full, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        return self.proc

    def _read(self):
        chunks = []
        for line in self.proc.stdout:
            chunks.append(line.decode(errors="replace"))
            self.stdout = "".join(chunks)

    def wait(self, timeout=60):
        """Waits for done() (or the studio ending); returns the reports."""
        deadline = time.time() + timeout
        while time.time() < deadline and not self.finished.is_set():
            if self.proc.poll() is not None:
                break
            self.finished.wait(0.1)
        if not self.finished.is_set():
            raise AssertionError("the page did not finish; studio output:\n" + self.stdout)
        with self.lock:
            return dict(self.results)

    def run(self, env=None, timeout=60, during=None):
        """Starts the studio, calls during(page) while it runs (for what the
        page's script cannot do itself, such as a real click), then waits for
        done(); the studio is stopped in any case."""
        self.start(env)
        try:
            if during:
                during(self)
            return self.wait(timeout)
        finally:
            self.stop()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
