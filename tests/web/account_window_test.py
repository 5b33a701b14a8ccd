"""The account, cloud and agent roads in the real studio window (WebKitGTK
under Xvfb, real core), against fakes on 127.0.0.1 that the page reaches
through its test-only service settings:

- sign-in: "Đăng Nhập", "Đăng nhập với Google", the real `open_google_auth`
  with a fake Google and a stand-in browser, "/desktop-auth", the account on
  "/", still signed in after a reload, "Đăng xuất"; no token in the output,
  the debug log or the history;
- cloud: a 401 answered by one token refresh and one retry, and a
  5,000,000-byte temporary upload by the web view's XMLHttpRequest in slices;
- agent: "MCP", the relay to a fake relay and back, then an agent's
  /studio/open and /studio/export of a saved project into an MP4.

Run one road: `account_window_test.py CloudRoad` (or AgentRoad, SignInRoad)."""
import base64
import email.parser
import email.policy
import glob
import hashlib
import http.server
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

from fennick_test import TempHome
from studio_page import StudioPage, web_bundle
from window_input import click_where_asked, wait_for_report, x_type

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "google_auth"))
from signin_test import FakeGoogle, fake_browser_dir  # noqa: E402

# Generous: CI runs these on 2 cores beside three other suites.
ROAD_TIMEOUT = 420
FIREBASE = {"apiKey": "test-key", "projectId": "fennick-test", "authDomain": "127.0.0.1", "appId": "1:1:web:1"}

# Page-side helpers: bounded waits on what the screen shows.
HELPERS = r"""
var sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
async function until(what, test, ms) {
  var end = Date.now() + (ms || 180000);
  for (;;) {
    var v = null;
    try { v = test(); } catch (e) { v = null; }
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what + ' at ' + location.href);
    await sleep(100);
  }
}
function withText(selector, text) {
  return Array.prototype.find.call(document.querySelectorAll(selector), function (e) { return e.textContent.trim() === text; });
}
function containing(selector, text) {
  return Array.prototype.find.call(document.querySelectorAll(selector), function (e) { return e.textContent.indexOf(text) >= 0; });
}
async function press(text) {
  var b = await until('the button "' + text + '"', function () {
    // a button's icon may stand as a letter before its label
    var e = withText('button, [role=tab]', text) || Array.prototype.find.call(document.querySelectorAll('button'),
      function (b) { return b.textContent.trim().slice(-text.length) === text; });
    return e && !e.disabled ? e : null;
  });
  b.click();
}
function hydrated() { return document.documentElement.hasAttribute('data-hydrated'); }
"""


def b64url(value):
    return base64.urlsafe_b64encode(json.dumps(value).encode()).rstrip(b"=").decode()


def google_id_token(mail):
    """A Google ID token of the shape the fake account service reads."""
    return ".".join([b64url({"alg": "none"}), b64url({"email": mail, "sub": "g-" + mail, "aud": "client"}), "g"])


class FakeAccounts:
    """The page tests' fake account service (web/tests/harness), as a node process."""

    def __init__(self, accounts=()):
        self._dir = tempfile.TemporaryDirectory(prefix="fennick-accounts-")
        script = os.path.join(self._dir.name, "accounts.mjs")
        with open(script, "w") as f:
            f.write(web_bundle("tests/harness/fake-account-main.ts", platform="node"))
        env = dict(os.environ, FAKE_ACCOUNTS=json.dumps(list(accounts)))
        self.proc = subprocess.Popen(["node", script], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        first = json.loads(self.proc.stdout.readline())
        self.url = first["url"]
        self.requests = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.requests.append(json.loads(line)["request"])

    def close(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        self._dir.cleanup()


class FakeCloud:
    """The maker's cloud API and static host: credentialed CORS as the real
    service answers it; the first profile request is refused with 401."""

    def __init__(self):
        self.seen = []
        self.chunks = []
        self.lock = threading.Lock()
        cloud = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *a):
                pass

            def cors(self):
                self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin", ""))
                self.send_header("Access-Control-Allow-Credentials", "true")
                self.send_header("Vary", "Origin")

            def answer(self, status, body):
                data = json.dumps(body).encode()
                self.send_response(status)
                self.cors()
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def do_OPTIONS(self):
                self.send_response(204)
                self.cors()
                self.send_header("Access-Control-Allow-Methods", "GET, POST, DELETE")
                self.send_header("Access-Control-Allow-Headers", self.headers.get("Access-Control-Request-Headers", ""))
                self.send_header("Content-Length", "0")
                self.end_headers()

            def do_GET(self):
                with cloud.lock:
                    cloud.seen.append(("GET", self.path, self.headers.get("Authorization")))
                    first = len([s for s in cloud.seen if s[1] == self.path]) == 1
                if self.path == "/api/user/profile":
                    return self.answer(401 if first else 200, {"detail": "expired"} if first else {"plan": "pro"})
                self.answer(404, {})

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                auth = self.headers.get("Authorization")
                with cloud.lock:
                    cloud.seen.append(("POST", self.path, auth))
                if self.path != "/api/ai/motion/upload-temp-chunk":
                    return self.answer(404, {})
                form = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
                    b"Content-Type: " + self.headers["Content-Type"].encode() + b"\r\n\r\n" + body)
                fields = {p.get_param("name", header="content-disposition"): p.get_payload(decode=True)
                          for p in form.iter_parts()}
                chunk = {k: v.decode() for k, v in fields.items() if k != "file"}
                chunk["bytes"] = fields["file"]
                with cloud.lock:
                    cloud.chunks.append(chunk)
                last = int(chunk["chunk_index"]) == int(chunk["total_chunks"]) - 1
                self.answer(200, {"url": cloud.base + "/temp/clip.mp4"} if last else {"received": chunk["chunk_index"]})

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class FakeRelay:
    """A web socket relay: records each desktop's upgrade request and keeps
    the link open (answering pings) until the desktop leaves."""

    def __init__(self):
        self.paths = []
        self.open_links = 0
        self.lock = threading.Lock()
        self.sock = socket.create_server(("127.0.0.1", 0))
        self.url = "ws://127.0.0.1:%d/mcp" % self.sock.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    @staticmethod
    def _exact(conn, n):
        data = b""
        while len(data) < n:
            c = conn.recv(n - len(data))
            if not c:
                raise EOFError
            data += c
        return data

    def _serve(self, conn):
        with conn:
            head = b""
            while b"\r\n\r\n" not in head:
                c = conn.recv(4096)
                if not c:
                    return
                head += c
            lines = head.split(b"\r\n\r\n")[0].decode().split("\r\n")
            headers = {k.strip().lower(): v.strip() for k, v in (l.split(":", 1) for l in lines[1:] if ":" in l)}
            accept = base64.b64encode(hashlib.sha1((headers["sec-websocket-key"] +
                                                    "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest()).decode()
            conn.sendall(("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: %s\r\n\r\n" % accept).encode())
            with self.lock:
                self.paths.append(lines[0].split(" ")[1])
                self.open_links += 1
            try:
                while True:
                    b0, b1 = self._exact(conn, 2)
                    n = b1 & 0x7F
                    if n == 126:
                        n = int.from_bytes(self._exact(conn, 2), "big")
                    elif n == 127:
                        n = int.from_bytes(self._exact(conn, 8), "big")
                    mask = self._exact(conn, 4) if b1 & 0x80 else b"\0\0\0\0"
                    payload = bytes(x ^ mask[i % 4] for i, x in enumerate(self._exact(conn, n)))
                    opcode = b0 & 0x0F
                    if opcode == 9:
                        conn.sendall(bytes([0x8A, len(payload)]) + payload)
                    elif opcode == 8:
                        conn.sendall(bytes([0x88, 0]))
                        break
            except (EOFError, OSError):
                pass
            finally:
                with self.lock:
                    self.open_links -= 1

    def close(self):
        self.sock.close()


def wait_until(what, test, timeout=ROAD_TIMEOUT, page=None):
    end = time.time() + timeout
    while True:
        v = test()
        if v:
            return v
        if page is not None and page.proc.poll() is not None:
            raise AssertionError("the studio ended while waiting for %s:\n%s" % (what, page.stdout))
        if time.time() > end:
            raise AssertionError("timed out waiting for %s; studio output:\n%s" % (what, page.stdout if page else ""))
        time.sleep(0.1)


def result(page, name):
    with page.lock:
        if "__error__" in page.results:
            raise AssertionError(page.results["__error__"])
        return page.results.get(name)


def page_script(services, body, bundle=""):
    # The seam is set before the page's own scripts run; the first-run notice is
    # accepted and the page speaks Vietnamese whatever the machine's language.
    return ("window.__FENNICK_TEST_SERVICES__ = %s;\n"
            "try { localStorage.setItem('fennick_ai_permissions_accepted', 'true');"
            " localStorage.setItem('fennick_lang', 'vi'); } catch (e) {}\n"
            "%s\n%s\n%s") % (json.dumps(services), HELPERS, bundle, body)


def services(cloud, accounts=None, relay=None):
    s = {"aiServiceUrl": cloud.base + "/api", "communityWorkerUrl": cloud.base, "staticHostUrl": cloud.base,
         "websiteUrl": cloud.base, "firebase": FIREBASE}
    if accounts:
        s["authEmulatorUrl"] = accounts.url
    if relay:
        s["relayUrl"] = relay.url
    return s


class Road(unittest.TestCase):
    def setUp(self):
        self.home = TempHome().__enter__()
        self.addCleanup(self.home.__exit__, None, None, None)
        self.cloud = FakeCloud()
        self.addCleanup(self.cloud.close)

    def studio_env(self, **more):
        return dict(self.home.env, FENNICK_MCP_PORT="0", **more)


SIGN_IN = r"""
on_load(async function () {
  var step = sessionStorage.getItem('road-step') || 'start';
  await until('the page to hydrate', hydrated);
  if (location.pathname.indexOf('/desktop-auth') === 0) {
    await until('the outcome screen', function () {
      return containing('body', 'Đăng nhập thành công!') || containing('body', 'Đăng nhập thất bại');
    });
    if (!containing('body', 'Đăng nhập thành công!')) throw new Error('the hand-over failed: ' + document.body.innerText);
    report('handover', { address: location.href, state: JSON.stringify(history.state) });
    await until('the way back to "/"', function () { return location.pathname === '/'; });
    await until('the account in the top bar', function () { return withText('button', %(label)s); });
    // sent before the reload, which would cancel it
    await report('home', { address: location.href, state: JSON.stringify(history.state), entries: history.length });
    sessionStorage.setItem('road-step', 'reloaded');
    location.reload();
    return;
  }
  if (step === 'start') {
    await press('Đăng Nhập');
    sessionStorage.setItem('road-step', 'google');
    await press('Đăng nhập với Google');
    await report('asked', true);
    return;
  }
  if (step === 'reloaded') {
    await until('the account after the reload', function () { return withText('button', %(label)s); });
    report('reloaded', true);
    await press(%(label)s);
    await press('Đăng xuất');
    await until('the sign-in button again', function () { return withText('button', 'Đăng Nhập'); });
    report('signed_out', true);
    sessionStorage.removeItem('road-step');
    done();
  }
});
"""


TYPING = r"""
on_load(async function () {
  await until('the page to hydrate', hydrated);
  await press('Đăng Nhập');
  var field = await until('the e-mail field', function () { return document.querySelector('input[aria-label="Email"]'); });
  var r = field.getBoundingClientRect();
  report('clickAt', { x: window.screenX + r.left + r.width / 2, y: window.screenY + r.top + r.height / 2 });
  await until('the e-mail field to take the focus', function () { return document.activeElement === field; });
  report('focused', true);
  // the Tab after the last key moves on to the password: every key before it has arrived
  await until('the password field to take the focus', function () {
    return document.activeElement && document.activeElement.getAttribute('aria-label') === 'Mật khẩu';
  });
  report('typed', { email: document.querySelector('input[aria-label="Email"]').value });
  done();
});
"""


class SignInRoad(Road):
    def test_google_sign_in_through_the_system_browser(self):
        mail = "road.user@example.com"
        id_token = google_id_token(mail)
        google = FakeGoogle(id_token=id_token, email=mail)
        self.addCleanup(google.close)
        accounts = FakeAccounts()
        self.addCleanup(accounts.close)
        browser, consent_page = fake_browser_dir("0")
        open(os.path.join(browser, "go"), "w").close()
        env = self.studio_env(
            PATH=browser + os.pathsep + os.environ["PATH"],
            GOOGLE_OAUTH_CLIENT_ID="123-abc.apps.googleusercontent.com", GOOGLE_CLIENT_SECRET="GOCSPX-test-secret",
            FENNICK_GOOGLE_AUTH_BASE=google.base, FENNICK_GOOGLE_TOKEN_BASE=google.base,
            FENNICK_GOOGLE_USERINFO_BASE=google.base, FENNICK_GOOGLE_AUTH_WAIT_SECONDS="300")
        body = page_script(services(self.cloud, accounts), SIGN_IN % {"label": json.dumps("road.user")})
        with StudioPage(body) as page:
            r = page.run(env, timeout=ROAD_TIMEOUT)
            output = page.stdout
        self.assertNotIn("__error__", r, "%s\naccount service: %s\n%s" % (r.get("__error__"), accounts.requests, output))
        self.assertEqual(google.problems, [])
        self.assertTrue(r["asked"] and r["reloaded"] and r["signed_out"], r)
        self.assertIn("Đăng nhập thành công", open(consent_page, encoding="utf-8").read())
        # the hand-over route and the page's own listener both signed in with the Google tokens
        self.assertIn("POST accounts:signInWithIdp", accounts.requests)
        for where in ("handover", "home"):
            self.assertTrue(r[where]["address"].endswith("/desktop-auth" if where == "handover" else "/"), r[where])
        secrets = (id_token, "ya29.A+B/C", "ya29.A%2BB%2FC")
        logs = [output] + [open(p, encoding="utf-8", errors="replace").read()
                           for p in glob.glob(os.path.join(self.home.path, "**", "fennick_debug.log"), recursive=True)]
        for secret in secrets:
            for where in ("handover", "home"):
                self.assertNotIn(secret, r[where]["address"] + r[where]["state"])
            for text in logs:
                self.assertNotIn(secret, text)

    def test_an_email_typed_quickly_arrives_whole(self):
        mail = "newuser@example.com"

        def type_it(page):
            click_where_asked(page, "clickAt", ROAD_TIMEOUT)
            # keys sent before the click has landed would go elsewhere
            wait_for_report(page, "focused", ROAD_TIMEOUT)
            x_type(mail, pause=0.02, then="Tab")

        with StudioPage(page_script(services(self.cloud), TYPING)) as page:
            r = page.run(self.studio_env(), timeout=ROAD_TIMEOUT, during=type_it)
        self.assertNotIn("__error__", r, r.get("__error__"))
        self.assertEqual(r["typed"], {"email": mail})


CLOUD = r"""
on_load(async function () {
  report('cloud', await window.fennickCloudRoad.runCloudRoad(%(mail)s, 'secret1', %(bytes)d));
  done();
});
"""


class CloudRoad(Road):
    def test_refresh_after_401_and_a_sliced_upload(self):
        mail, size = "cloud@example.com", 5_000_000
        accounts = FakeAccounts([{"email": mail, "password": "secret1"}])
        self.addCleanup(accounts.close)
        body = page_script(services(self.cloud, accounts), CLOUD % {"mail": json.dumps(mail), "bytes": size},
                           web_bundle("tests/harness/cloud-window-entry.ts"))
        with StudioPage(body) as page:
            r = page.run(self.studio_env(), timeout=ROAD_TIMEOUT)
            output = page.stdout
        self.assertNotIn("__error__", r, "%s\n%s" % (r.get("__error__"), output))
        c = r["cloud"]
        self.assertEqual((c["signedIn"], c["status"], c["body"]), (mail, 200, {"plan": "pro"}))
        profile = [auth for method, path, auth in self.cloud.seen if path == "/api/user/profile"]
        # one refusal, one retry with a newly issued token
        self.assertEqual(len(profile), 2, self.cloud.seen)
        self.assertTrue(all(a and a.startswith("Bearer ") for a in profile), profile)
        self.assertNotEqual(profile[0], profile[1])
        self.assertIn("POST token", accounts.requests)

        chunks = self.cloud.chunks
        self.assertEqual([(ch["chunk_index"], ch["total_chunks"], len(ch["bytes"])) for ch in chunks],
                         [("0", "3", 2_097_152), ("1", "3", 2_097_152), ("2", "3", 805_696)])
        self.assertEqual(len({ch["upload_id"] for ch in chunks}), 1)
        self.assertRegex(chunks[0]["upload_id"], r"^temp_\d+_[0-9a-z]{8}$")
        self.assertEqual({ch["filename"] for ch in chunks}, {"clip.mp4"})
        whole = b"".join(ch["bytes"] for ch in chunks)
        self.assertEqual(whole, bytes(i % 251 for i in range(size)))
        uploads = [a for method, path, a in self.cloud.seen if path.endswith("upload-temp-chunk")]
        self.assertTrue(all(a and a.startswith("Bearer ") for a in uploads), uploads)
        self.assertEqual(c["uploaded"], {"url": self.cloud.base + "/temp/clip.mp4"})
        percents = [p for p, _, _ in c["progress"]]
        self.assertEqual(c["progress"][-1], [100, size, size])
        self.assertEqual(percents, sorted(percents))
        self.assertTrue(all(0 <= p <= 100 for p in percents) and any(0 < p < 100 for p in percents), percents)


AGENT = r"""
on_load(async function () {
  var I = window.__VANTREL_INTERNALS__;
  await until('the page to hydrate', hydrated);
  var info = null;
  for (var i = 0; i < 1800; i++) {
    info = await I.invoke('get_mcp_bridge_info');
    if (info.running) break;
    await sleep(100);
  }
  await press('MCP');
  await until('the bridge line', function () {
    return containing('body', 'Local MCP Bridge: 127.0.0.1:' + info.port + ' (Active)');
  });
  await press('ChatGPT (Relay & Custom GPT)');
  var code = (await until('the pair code', function () { return document.querySelector('[data-testid=pair-code]'); })).textContent.trim();
  await press('Bật Relay');
  await until('the connected badge', function () { return withText('*', 'Đã kết nối'); });
  report('relay', { code: code });
  await press('Ngắt Relay');
  await until('the notice of the disconnection', function () { return containing('body', 'Đã ngắt kết nối ChatGPT Relay'); });
  await until('the relay button again', function () { return withText('button', 'Bật Relay'); });
  report('bridge', info);
  await until('the video tab', function () { return document.querySelector('[data-tab=video][aria-current=page]'); });
  report('video_tab', true);
  // the agent's colour-only project opens in the editor, not only the tab
  var editor = await until('the editor', function () { return document.querySelector('[data-testid="studio-editor"]'); });
  report('editor', { scenes: editor.querySelectorAll('[data-scene-id]').length });
});
"""


class AgentRoad(Road):
    def test_relay_then_open_and_export_by_an_agent(self):
        relay = FakeRelay()
        self.addCleanup(relay.close)
        movies = os.path.join(self.home.path, "Movies")
        os.makedirs(movies)
        target = os.path.join(movies, "agent.mp4")
        page = StudioPage(page_script(services(self.cloud, relay=relay), AGENT))
        with page:
            page.start(self.studio_env())
            r = wait_until("the relay", lambda: result(page, "relay"), page=page)
            code = r["code"]
            self.assertRegex(code, r"^FK-[0-9A-Z]{4}$")
            self.assertEqual(relay.paths, ["/mcp?role=desktop&pair=" + code])
            info = wait_until("the bridge after the relay", lambda: result(page, "bridge"), page=page)
            wait_until("the relay link to close", lambda: relay.open_links == 0, page=page)

            def agent(path, body):
                req = urllib.request.Request("http://127.0.0.1:%d%s" % (info["port"], path), json.dumps(body).encode(),
                                             {"Content-Type": "application/json",
                                              "Authorization": "Bearer " + info["token"]})
                with urllib.request.urlopen(req, timeout=60) as answer:
                    return json.load(answer)

            scenes = [{"scene_id": "s1", "duration_sec": 1, "bg_color": "#E11D48", "title": "One"},
                      {"scene_id": "s2", "duration_sec": 0.9, "bg_color": "#2563EB"}]
            saved = agent("/projects", {"project": {"project_id": "p_agent", "title": "Agent", "aspect_ratio": "1:1",
                                                    "fps": 10, "scenes": scenes}, "open_in_studio": False})
            self.assertTrue(saved["success"], saved)
            self.assertEqual(agent("/studio/open", {"project_id": "p_agent"})["success"], True)
            wait_until("the video tab", lambda: result(page, "video_tab"), page=page)
            wait_until("the editor", lambda: result(page, "editor"), page=page)
            self.assertEqual(agent("/studio/export", {"project_id": "p_agent", "output_path": target,
                                                      "quality": "original"})["status"], "export_triggered")
            line = wait_until("the bridge export", lambda: next(
                (l for l in page.stdout.splitlines() if "bridge export written" in l or "bridge export failed" in l),
                None), page=page)
            self.assertIn("bridge export written", line)
            probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "json", target],
                                   check=True, capture_output=True).stdout
        video = [s for s in json.loads(probe)["streams"] if s["codec_type"] == "video"][0]
        self.assertEqual((video["codec_name"], int(video["nb_read_frames"])), ("h264", 19))


if __name__ == "__main__":
    unittest.main()
