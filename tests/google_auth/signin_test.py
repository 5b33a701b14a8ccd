"""Google sign-in end to end: the real driver and dispatcher, a fake Google
(authorization, token and user-info endpoints) on 127.0.0.1, and a fake
browser: an `open` stand-in on PATH that follows the consent page's redirect
with curl, as a browser would."""
import base64
import hashlib
import json
import os
import resource
import socket
import stat
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from fennick_test import INVOKE, TempHome, unread_bytes

AUTH_ORDER = ["client_id", "redirect_uri", "response_type", "scope", "code_challenge",
              "code_challenge_method", "access_type", "prompt", "state"]
TOKEN_ORDER = ["code", "client_id", "client_secret", "redirect_uri", "grant_type", "code_verifier"]


class FakeGoogle:
    """mode: ok | deny | invalid_grant | not_json | no_email | no_redirect"""

    def __init__(self, mode="ok", id_token="ID.TOKEN", email="an@example.com"):
        self.mode = mode
        self.id_token = id_token
        self.email = email
        self.seen = {}
        self.problems = []
        fake = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *a):
                pass

            def send(self, code, body, ctype="application/json", headers=()):
                data = body.encode() if isinstance(body, str) else body
                self.send_response(code)
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(data)))
                for k, v in headers:
                    self.send_header(k, v)
                self.end_headers()
                self.wfile.write(data)

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                if url.path == "/o/oauth2/v2/auth":
                    pairs = urllib.parse.parse_qsl(url.query, keep_blank_values=True)
                    if [k for k, _ in pairs] != AUTH_ORDER:
                        fake.problems.append("auth parameter order " + str([k for k, _ in pairs]))
                    q = dict(pairs)
                    fake.seen["auth"] = q
                    fake.seen["auth_query"] = url.query
                    if fake.mode == "no_redirect":
                        return self.send(200, "<html>waiting</html>", "text/html")
                    if fake.mode == "deny":
                        target = q["redirect_uri"] + "/?error=access_denied&state=" + q["state"]
                    else:
                        target = q["redirect_uri"] + "/?code=4%2F0Ab&scope=email&state=" + q["state"]
                    return self.send(302, "", "text/plain", [("Location", target)])
                if url.path == "/oauth2/v2/userinfo":
                    fake.seen["userinfo_auth"] = self.headers.get("Authorization")
                    if fake.mode == "no_email":
                        return self.send(200, json.dumps({"id": "1"}))
                    return self.send(200, json.dumps({"email": fake.email, "name": "An"}))
                self.send(404, "{}")

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode()
                pairs = urllib.parse.parse_qsl(body, keep_blank_values=True)
                if [k for k, _ in pairs] != TOKEN_ORDER:
                    fake.problems.append("token field order " + str([k for k, _ in pairs]))
                form = dict(pairs)
                fake.seen["token"] = form
                if self.headers.get("Content-Type") != "application/x-www-form-urlencoded":
                    fake.problems.append("token content type " + str(self.headers.get("Content-Type")))
                auth = fake.seen.get("auth", {})
                digest = hashlib.sha256(form.get("code_verifier", "").encode()).digest()
                if base64.urlsafe_b64encode(digest).rstrip(b"=").decode() != auth.get("code_challenge"):
                    fake.problems.append("verifier does not match the challenge")
                if form.get("redirect_uri") != auth.get("redirect_uri"):
                    fake.problems.append("redirect uri differs")
                if form.get("code") != "4/0Ab":
                    fake.problems.append("code " + str(form.get("code")))
                if fake.mode == "invalid_grant":
                    return self.send(400, json.dumps({"error": "invalid_grant"}))
                if fake.mode == "not_json":
                    return self.send(200, "<html>oops</html>", "text/html")
                self.send(200, json.dumps({"id_token": fake.id_token, "access_token": "ya29.A+B/C",
                                           "expires_in": 3599}))

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def fake_browser_dir(delay):
    """An `open` on PATH: takes "-- <url>", follows redirects in the background,
    after `delay` seconds and once the file "go" exists in its folder (made at
    once unless the test holds the browser back)."""
    d = tempfile.mkdtemp(prefix="fennick-browser-")
    page = os.path.join(d, "page.html")
    gate = os.path.join(d, "go")
    script = os.path.join(d, "open")
    with open(script, "w") as f:
        f.write("#!/bin/sh\n[ \"$1\" = \"--\" ] && shift\n"
                "( sleep %s; i=0; while [ ! -e '%s' ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done;"
                " curl -s -L --max-time 20 -o '%s' \"$1\" ) >/dev/null 2>&1 &\nexit 0\n"
                % (delay, gate, page))
    os.chmod(script, os.stat(script).st_mode | stat.S_IEXEC)
    return d, page


class Driver:
    """The driver with its input kept open, so the sign-in task lives on."""

    def __init__(self, env, nofile=None):
        def limit():
            if nofile:
                resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))
        self.proc = subprocess.Popen([INVOKE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env, preexec_fn=limit)
        self.lines = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self.proc.stderr.read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            with self.cond:
                self.lines.append(json.loads(raw))
                self.cond.notify_all()

    def send(self, obj):
        self.proc.stdin.write((json.dumps(obj) + "\n").encode())
        self.proc.stdin.flush()

    def wait_for(self, pred, timeout):
        end = time.time() + timeout
        with self.cond:
            while True:
                for l in self.lines:
                    if pred(l):
                        return l
                left = end - time.time()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def close(self):
        self.proc.stdin.close()
        self.proc.kill()
        self.proc.wait()


class SignInTest(unittest.TestCase):
    def run_signin(self, mode, wait_seconds=20, strays=False, delay="1", during=None, nofile=None, hold_browser=False):
        google = FakeGoogle(mode)
        self.addCleanup(google.close)
        bdir, page = fake_browser_dir(delay)
        if not hold_browser:
            open(os.path.join(bdir, "go"), "w").close()
        with TempHome() as home:
            env = dict(os.environ)
            env.update(home.env)
            env.update({
                "PATH": bdir + os.pathsep + env.get("PATH", ""),
                "GOOGLE_OAUTH_CLIENT_ID": "123-abc.apps.googleusercontent.com",
                "GOOGLE_CLIENT_SECRET": "GOCSPX-test-secret",
                "FENNICK_GOOGLE_AUTH_BASE": google.base,
                "FENNICK_GOOGLE_TOKEN_BASE": google.base,
                "FENNICK_GOOGLE_USERINFO_BASE": google.base,
                "FENNICK_GOOGLE_AUTH_WAIT_SECONDS": str(wait_seconds),
            })
            d = Driver(env, nofile)
            self.addCleanup(d.close)
            d.send({"id": 1, "cmd": "open_google_auth", "args": {}})
            ans = d.wait_for(lambda l: l.get("id") == 1, 10)
            self.assertTrue(ans and ans["ok"], ans)
            self.assertRegex(ans["value"], r"^Browser opened, listening on port \d+$")
            port = int(ans["value"].rsplit(" ", 1)[1])
            stray_socks = []
            if strays:
                # A silent connection and a favicon request come first.
                s1 = socket.create_connection(("127.0.0.1", port))
                stray_socks.append(s1)
                s2 = socket.create_connection(("127.0.0.1", port))
                s2.sendall(b"GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                reply = s2.recv(4096)
                self.assertTrue(reply.startswith(b"HTTP/1.1 404"), reply)
                s2.close()
            if during:
                stray_socks += during(port, google)
            if hold_browser:
                # The browser comes back only once `during` is done.
                open(os.path.join(bdir, "go"), "w").close()
            ev = d.wait_for(lambda l: l.get("event", "").startswith("google-auth-"), wait_seconds + 15)
            self.assertIsNotNone(ev, "no sign-in outcome")
            script = d.wait_for(lambda l: "eval" in l, 5)
            for s in stray_socks:
                s.close()
            time.sleep(0.3)
            html = open(page, encoding="utf-8").read() if os.path.exists(page) else ""
            return google, ev, script, html, port

    def test_success_hands_tokens_to_the_page(self):
        google, ev, script, html, port = self.run_signin("ok", strays=True)
        self.assertEqual(google.problems, [])
        self.assertEqual(ev["event"], "google-auth-result")
        self.assertEqual(list(ev["payload"].items()),
                         [("id_token", "ID.TOKEN"), ("access_token", "ya29.A+B/C"), ("email", "an@example.com")])
        self.assertEqual(google.seen["auth"]["redirect_uri"], "http://127.0.0.1:%d" % port)
        self.assertIn("redirect_uri=http%3A%2F%2F127.0.0.1%3A" + str(port), google.seen["auth_query"])
        self.assertIn("scope=openid%20email%20profile", google.seen["auth_query"])
        self.assertEqual(google.seen["userinfo_auth"], "Bearer ya29.A+B/C")
        self.assertEqual(google.seen["token"]["client_secret"], "GOCSPX-test-secret")
        self.assertEqual(script["eval"], "main")
        self.assertIn("tessaly-auth-ready", script["script"])
        self.assertIn("/desktop-auth#id_token=ID.TOKEN&access_token=ya29.A%2BB%2FC&email=an%40example.com",
                      script["script"])
        self.assertIn("Đăng nhập thành công", html)

    def test_failures(self):
        cases = [
            ("deny", "Google OAuth denied: access_denied"),
            ("invalid_grant", "Token exchange error: invalid_grant \u2014 "),
            ("no_email", None),
        ]
        for mode, text in cases:
            with self.subTest(mode=mode):
                google, ev, script, html, _ = self.run_signin(mode)
                if text is None:
                    self.assertEqual(ev["event"], "google-auth-result")
                    self.assertEqual(ev["payload"]["email"], "")
                    self.assertIn("&email=\";", script["script"])
                    continue
                self.assertEqual(ev, {"event": "google-auth-error", "payload": text})
                self.assertIn("tessaly-auth-error", script["script"])
                self.assertIn(json.dumps(text, ensure_ascii=False), script["script"])
                self.assertNotIn("Đăng nhập thành công", html)
                self.assertIn("Đăng nhập không thành công", html)

    def test_many_connections_then_the_real_redirect(self):
        # Far more idle connections than the studio has descriptors (its
        # limit set to 256 here) before the browser comes back: the
        # listener keeps serving and the sign-in completes.
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4096)), hard))
        self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))

        def flood(port, google):
            socks = []
            for i in range(1200):
                s = socket.create_connection(("127.0.0.1", port), timeout=30)
                if i % 3 == 0:
                    s.sendall(b"GET /?state=wrong HTTP/1.1\r\n")
                socks.append(s)
            return socks

        google, ev, script, html, _ = self.run_signin("ok", wait_seconds=90, delay="0", during=flood, nofile=256, hold_browser=True)
        self.assertEqual(ev["event"], "google-auth-result", ev)
        self.assertEqual(google.problems, [])
        self.assertIn("Đăng nhập thành công", html)

    def test_request_line_in_two_writes(self):
        def split_redirect(port, google):
            deadline = time.time() + 20
            while "auth" not in google.seen:
                self.assertLess(time.time(), deadline, "the consent page was never asked for")
                time.sleep(0.05)
            state = google.seen["auth"]["state"]
            s = socket.create_connection(("127.0.0.1", port), timeout=30)
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            s.sendall(b"GET /?code=4%2F0Ab&sc")
            # The second write goes only once the studio has taken the first.
            local = s.getsockname()[1]
            while unread_bytes(port, local) != 0:
                self.assertLess(time.time(), deadline, "the first piece was never read")
                time.sleep(0.02)
            s.sendall(b"ope=email&state=" + state.encode() + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            got = b""
            while True:
                c = s.recv(65536)
                if not c:
                    break
                got += c
            s.close()
            self.answer = got.decode("utf-8", "replace")
            return []

        google, ev, _, _, _ = self.run_signin("no_redirect", during=split_redirect)
        self.assertEqual(ev["event"], "google-auth-result", ev)
        self.assertTrue(self.answer.startswith("HTTP/1.1 200 OK"), self.answer[:200])
        self.assertIn("Đăng nhập thành công", self.answer)

    def test_token_answer_not_json(self):
        _, ev, _, html, _ = self.run_signin("not_json")
        self.assertEqual(ev["event"], "google-auth-error")
        self.assertTrue(ev["payload"].startswith("Token parse failed: "), ev)

    def test_timeout_when_the_browser_never_comes_back(self):
        started = time.time()
        _, ev, script, _, _ = self.run_signin("no_redirect", wait_seconds=2)
        self.assertEqual(ev, {"event": "google-auth-error",
                              "payload": "OAuth timeout: browser did not complete login within 2 seconds"})
        self.assertGreaterEqual(time.time() - started, 2)

    def test_no_client_fails_at_once(self):
        from fennick_test import invoke
        env = {k: "" for k in ("GOOGLE_OAUTH_CLIENT_ID", "GOOGLE_CLIENT_SECRET",
                               "FENNICK_GOOGLE_CLIENT_ID", "FENNICK_GOOGLE_CLIENT_SECRET")}
        ans = invoke("open_google_auth", {}, env=env)
        self.assertFalse(ans["ok"])
        self.assertIn("Google sign-in is not configured", ans["error"])


if __name__ == "__main__":
    unittest.main()
