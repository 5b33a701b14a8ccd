"""The bridge's connection handling over real loopback sockets: request
forms, header rules, bodies, tokens, fixed answers, limits; the discovery
file and the port rule; hostile and idle clients."""
import json
import os
import random
import re
import socket
import stat
import subprocess
import tempfile
import threading
import time
import unittest

from bridge_support import PROBE, Bridge, raw_request, split_response
from other_user import ReachableCopy, reachable_temp_root
from fennick_test import unread_bytes

PREFLIGHT = (b"HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: *\r\n"
             b"Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
             b"Access-Control-Allow-Headers: Content-Type, Authorization\r\nContent-Length: 0\r\n\r\n")


def answer(status_line, body):
    return ("HTTP/1.1 %s\r\nContent-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\n"
            "Content-Length: %d\r\nConnection: close\r\n\r\n" % (status_line, len(body))).encode() + body


UNAUTHORIZED = answer("401 Unauthorized", b'{"error":"Unauthorized"}')
NOT_FOUND = answer("404 Not Found", b'{"error":"Not found"}')


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Home:
    def __enter__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="fennick-bridge-")
        self.path = self._dir.name
        self.env = {"HOME": self.path, "XDG_DATA_HOME": os.path.join(self.path, "data")}
        self.file = os.path.join(self.path, ".fennick", "bridge.json")
        return self

    def __exit__(self, *exc):
        self._dir.cleanup()


class ConnectionHandlingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = Home().__enter__()
        cls.bridge = Bridge(cls.home.env).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.bridge.__exit__(None, None, None)
        cls.home.__exit__(None, None, None)

    def test_request_forms_and_tokens(self):
        t = self.bridge.token.encode()
        ok_projects = answer("200 OK", b'{"projects":[]}')
        open_p = b'{"project_id":"p1"}'
        cases = [
            ("no version, no headers", b"GET /health\r\n\r\n", None),
            ("query dropped", b"GET /projects?x=1 HTTP/1.1\r\nAuthorization: Bearer " + t + b"\r\n\r\n", ok_projects),
            ("empty request line", b"\r\n\r\n", UNAUTHORIZED),
            ("bare LF lines", b"GET /projects HTTP/1.1\r\nauthorization:Bearer " + t + b"\n\r\n\r\n", ok_projects),
            ("scheme in lower case", b"GET /projects\r\nAuthorization: bearer " + t + b"\r\n\r\n", UNAUTHORIZED),
            ("two blanks after Bearer", b"GET /projects\r\nAuthorization: Bearer  " + t + b"\r\n\r\n", UNAUTHORIZED),
            ("last header wins", b"GET /projects\r\nAuthorization: Bearer " + t + b"\r\nAUTHORIZATION: Bearer x\r\n\r\n",
             UNAUTHORIZED),
            ("last header wins (right one last)",
             b"GET /projects\r\nAuthorization: Bearer x\r\n  Authorization  :  Bearer " + t + b"  \r\n\r\n", ok_projects),
            ("no token", b"GET /projects HTTP/1.1\r\n\r\n", UNAUTHORIZED),
            ("OPTIONS without token", b"OPTIONS /projects HTTP/1.1\r\nAuthorization: Bearer x\r\n\r\n", PREFLIGHT),
            ("OPTIONS with a body length", b"OPTIONS /x HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n", PREFLIGHT),
            ("lower-case options is no preflight", b"options /health HTTP/1.1\r\n\r\n", NOT_FOUND),
            ("PUT /projects", b"PUT /projects HTTP/1.1\r\nAuthorization: Bearer " + t + b"\r\n\r\n", NOT_FOUND),
            ("POST /health needs no token", b"POST /health HTTP/1.1\r\n\r\n", NOT_FOUND),
            ("Content-Length abc: empty body",
             b"POST /studio/open HTTP/1.1\r\nContent-Length: abc\r\nAuthorization: Bearer " + t + b"\r\n\r\n" + open_p,
             answer("400 Bad Request", b'{"error":"Missing \'project_id\'"}')),
            ("bytes past the length ignored",
             b"POST /studio/open HTTP/1.1\r\nContent-Length: 19\r\nAuthorization: Bearer " + t + b"\r\n\r\n" + open_p
             + b"garbage", answer("200 OK", b'{"project_id":"p1","success":true}')),
            ("body cut short, then half-close: refused",
             b"POST /studio/open HTTP/1.1\r\nContent-Length: 500\r\nAuthorization: Bearer " + t + b"\r\n\r\n" + open_p,
             answer("400 Bad Request", b'{"error":"Incomplete request body: received 19 of 500 bytes"}')),
        ]
        for name, request, expected in cases:
            with self.subTest(name):
                got = raw_request(self.bridge.port, request)
                if expected is None:
                    status, head, body = split_response(got)
                    self.assertEqual(status, 200)
                    self.assertEqual(json.loads(body),
                                     {"app": "fennick-desktop", "pid": self.bridge.proc.pid, "status": "ok",
                                      "version": "1.0.0"})
                else:
                    self.assertEqual(got, expected)
        # The one /studio/open request that was routed told the window.
        lines = self.bridge.take_lines(2)
        self.assertEqual(lines, [{"event": "mcp://open-project", "payload": {"project_id": "p1"}},
                                 {"present": "main"}])
        self.assertEqual(self.bridge.pending_lines(), [])

    def test_header_and_body_limits(self):
        too_large = answer("431 Request Header Fields Too Large", b'{"error":"Headers too large"}')
        # The answer arrives while the client is still sending (and never
        # half-closes): the refusal is flushed before the close.
        with socket.create_connection(("127.0.0.1", self.bridge.port), timeout=60) as s:
            s.sendall(b"GET /health HTTP/1.1\r\nX: " + b"a" * 70000)
            got = b""
            while True:
                c = s.recv(65536)
                if not c:
                    break
                got += c
        self.assertEqual(got, too_large)
        # A head of exactly the limit, terminator included, is read.
        head = b"GET /health HTTP/1.1\r\nX: "
        filler = 65536 - len(head) - 4
        status, _, _ = split_response(raw_request(self.bridge.port, head + b"a" * filler + b"\r\n\r\n"))
        self.assertEqual(status, 200)
        # A declared body past the limit is refused before any of it is sent.
        with socket.create_connection(("127.0.0.1", self.bridge.port), timeout=60) as s:
            s.sendall(b"POST /media/ingest HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n")
            got = b""
            while True:
                c = s.recv(65536)
                if not c:
                    break
                got += c
        self.assertEqual(got, answer("413 Payload Too Large", b'{"error":"Request body too large"}'))

    def test_a_large_refused_body_is_not_kept(self):
        def resident():
            with open("/proc/%d/status" % self.bridge.proc.pid) as f:
                return next(int(l.split()[1]) * 1024 for l in f if l.startswith("VmRSS:"))

        self.assertEqual(self.bridge.call("POST", "/projects", b"{")[0], 400)  # the route threads are up
        before = resident()
        def refused(body):
            status, answer = self.bridge.call("POST", "/projects", body)
            self.assertEqual(status, 400)
            self.assertTrue(answer["error"].startswith("Invalid JSON: "), str(answer)[:200])
            self.assertLess(len(answer["error"]), 1000)

        # Not JSON, not UTF-8, deep nesting: what the bodies took is handed back.
        for body in (b"x" * 100_000_000, os.urandom(100_000_000), b"[" * 100_000_000):
            refused(body)
        self.assertLess(resident() - before, 40_000_000)
        # A string that never ends, which the parser quotes whole: the answer stays short.
        refused(b'"' + b"a" * 100_000_000)

    def test_refused_from_the_head_without_a_token(self):
        # A large declared body and no (or a wrong) token: the refusal comes
        # while the client has sent nothing but the head, and no body byte
        # is waited for.
        for auth in (b"", b"Authorization: Bearer nope\r\n"):
            with self.subTest(auth=auth), socket.create_connection(("127.0.0.1", self.bridge.port), timeout=60) as s:
                s.sendall(b"POST /media/ingest HTTP/1.1\r\nContent-Length: 100000000\r\n" + auth + b"\r\n")
                got = b""
                while True:
                    c = s.recv(65536)
                    if not c:
                        break
                    got += c
                self.assertEqual(got, UNAUTHORIZED)

    def test_closed_before_head_gets_nothing(self):
        self.assertEqual(raw_request(self.bridge.port, b"GET /health HTTP/1.1\r\n"), b"")
        self.assertEqual(raw_request(self.bridge.port, b""), b"")

    def test_idle_clients_do_not_block_a_real_one(self):
        # More idle clients than the bridge keeps (256): the oldest make room,
        # and a real client is served every time.
        idle = []
        try:
            for i in range(300):
                s = socket.create_connection(("127.0.0.1", self.bridge.port), timeout=60)
                s.sendall(b"POST /projects HTTP/1.1\r\nContent-Length: 10\r\n" if i % 2 else b"GET")
                idle.append(s)
                if i % 100 == 99:
                    status, body = self.bridge.call("GET", "/health", token=False)
                    self.assertEqual((status, body["status"]), (200, "ok"))
            # The first ones were let go without an answer; the last wait on.
            self.assertEqual(idle[0].recv(100), b"")
            idle[-1].setblocking(False)
            with self.assertRaises(BlockingIOError):
                idle[-1].recv(100)
        finally:
            for s in idle:
                s.close()

    def test_hostile_and_random_requests(self):
        rng = random.Random(28)
        t = self.bridge.token.encode()
        pieces = [b"GET", b"POST", b"OPTIONS", b" ", b"/", b"/projects", b"/health", b"/studio/open", b"?", b":",
                  b"\r\n", b"\n", b"\r\n\r\n", b"Content-Length: ", b"18446744073709551616", b"5", b"-1",
                  b"Authorization: Bearer ", t, b"\xff\xfe", b"\xe2\x80\x83", b"{", b"}", b'"project_id"', b"\x00"]

        def one(i):
            kind = i % 5
            if kind == 0:
                data = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 300)))
            else:
                data = b"".join(rng.choice(pieces) for _ in range(rng.randrange(1, 30)))
            try:
                with socket.create_connection(("127.0.0.1", self.bridge.port), timeout=60) as s:
                    s.sendall(data)
                    if kind == 3:  # abrupt reset
                        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
                        return
                    s.shutdown(socket.SHUT_WR)
                    while s.recv(65536):
                        pass
            except (ConnectionResetError, BrokenPipeError):
                pass

        fd_dir = "/proc/%d/fd" % self.bridge.proc.pid
        fds_before = len(os.listdir(fd_dir))
        threads = []
        counter = iter(range(10000))
        lock = threading.Lock()

        def worker():
            while True:
                with lock:
                    i = next(counter, None)
                if i is None:
                    return
                one(i)

        for _ in range(8):
            threads.append(threading.Thread(target=worker))
            threads[-1].start()
        for th in threads:
            th.join()
        self.assertIsNone(self.bridge.proc.poll())
        status, body = self.bridge.call("GET", "/projects")
        self.assertEqual(status, 200)
        # Every connection was let go (a few may still be closing).
        self.assertLess(len(os.listdir(fd_dir)), fds_before + 20)
        self.bridge.pending_lines()


class HeldServer:
    """A loopback HTTP server whose answers wait until `release()`; counts
    the requests it got."""

    def __init__(self):
        self.count = 0
        self.cond = threading.Condition()
        self.released = False
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(256)
        self.port = self.sock.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                c, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(c,), daemon=True).start()

    def _serve(self, c):
        with c:
            data = b""
            while b"\r\n\r\n" not in data:
                piece = c.recv(65536)
                if not piece:
                    return
                data += piece
            with self.cond:
                self.count += 1
                self.cond.notify_all()
                self.cond.wait_for(lambda: self.released, timeout=120)
            c.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")

    def wait_count(self, n, timeout=60):
        with self.cond:
            return self.cond.wait_for(lambda: self.count >= n, timeout=timeout)

    def release(self):
        with self.cond:
            self.released = True
            self.cond.notify_all()

    def close(self):
        self.release()
        self.sock.close()


class RouteWorkTest(unittest.TestCase):
    ROUTE_THREADS = 32  # requests the bridge routes at once

    def test_route_work_is_bounded_and_left_clients_are_dropped(self):
        held = HeldServer()
        self.addCleanup(held.close)
        url = "http://127.0.0.1:%d/pic.png" % held.port
        with Home() as home, Bridge(home.env) as b:
            def ingest_request():
                payload = json.dumps({"url": url, "project_id": "p_held"}).encode()
                head = ("POST /media/ingest HTTP/1.1\r\nAuthorization: Bearer %s\r\nContent-Length: %d\r\n\r\n"
                        % (b.token, len(payload))).encode()
                s = socket.create_connection(("127.0.0.1", b.port), timeout=120)
                s.sendall(head + payload)
                return s

            busy = [ingest_request() for _ in range(self.ROUTE_THREADS)]
            self.assertTrue(held.wait_count(self.ROUTE_THREADS), held.count)
            # Every route thread waits on a download: more requests queue,
            # and their clients give up.
            waiting = [ingest_request() for _ in range(8)]
            # Each is read (so queued) before its client leaves.
            deadline = time.time() + 60
            for s in waiting:
                while unread_bytes(b.port, s.getsockname()[1]) != 0:
                    self.assertLess(time.time(), deadline, "a request was never read")
                    time.sleep(0.02)
            status, body = b.call("GET", "/health", token=False)  # never queued behind long work
            self.assertEqual(status, 200)
            for s in waiting:
                s.close()
            held.release()
            for s in busy:
                got = b""
                while True:
                    c = s.recv(65536)
                    if not c:
                        break
                    got += c
                s.close()
                status, _, reply = split_response(got)
                self.assertEqual(status, 500)
                self.assertTrue(json.loads(reply)["error"].startswith("Download failed: "))
            # Queued behind the given-up ones: once it is answered, they have
            # had their turn, and none of them reached the server.
            last = ingest_request()
            while last.recv(65536):
                pass
            last.close()
            self.assertEqual(held.count, self.ROUTE_THREADS + 1)


class DiscoveryFileTest(unittest.TestCase):
    def read(self, home):
        with open(home.file, "rb") as f:
            return f.read()

    def test_file_format_modes_and_token_reuse(self):
        with Home() as home:
            with Bridge(home.env) as b:
                raw = self.read(home)
            info = json.loads(raw)
            self.assertEqual(list(info), ["port", "token", "pid", "running", "bridge_file"])
            self.assertEqual(raw, json.dumps(info, indent=2, ensure_ascii=False).encode())
            self.assertFalse(raw.endswith(b"\n"))
            self.assertRegex(info["token"], r"^fk_[0-9a-f]{32}$")
            self.assertEqual(info, {"port": b.port, "token": info["token"], "pid": b.proc.pid, "running": True,
                                    "bridge_file": home.file})
            self.assertEqual(b.info, info)
            self.assertEqual(stat.S_IMODE(os.stat(home.file).st_mode), 0o600)
            self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(home.file)).st_mode), 0o700)
            self.assertIn("🔌 [MCP Bridge] Listening on http://127.0.0.1:%d" % b.port, b.log)
            self.assertEqual(b.stderr, "")
            with Bridge(home.env) as again:
                self.assertEqual(again.token, info["token"])
            # Before publishing: the default port even when another is set,
            # running false, the file's token.
            env = dict(os.environ, **home.env, FENNICK_MCP_PORT="8080")
            out = subprocess.run([PROBE, "--placeholder"], env=env, capture_output=True, check=True).stdout
            placeholder = json.loads(out)["info"]
            self.assertEqual(placeholder, {"port": 43115, "token": info["token"], "pid": placeholder["pid"],
                                           "running": False, "bridge_file": home.file})

    def test_without_a_home_folder(self):
        # A user with no HOME and no password-database entry: the data folder
        # itself holds the file.
        with tempfile.TemporaryDirectory(prefix="fennick-nohome-", dir=reachable_temp_root()) as d, \
                ReachableCopy(PROBE) as probe:
            os.chmod(d, 0o777)
            env = {k: v for k, v in os.environ.items() if k != "HOME"}
            env.update(probe.env, XDG_DATA_HOME=os.path.join(d, "data"), FENNICK_MCP_PORT="0")
            run = subprocess.run(["setpriv", "--reuid=54321", "--regid=54321", "--clear-groups", probe.program],
                                 env=env, stdin=subprocess.DEVNULL, capture_output=True)
            self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace"))
            info = json.loads(run.stdout.decode().splitlines()[-1])["info"]
            expected = os.path.join(d, "data", "com.orlune.fennick", "bridge.json")
            self.assertEqual(info["bridge_file"], expected)
            with open(expected) as f:
                self.assertEqual(json.load(f), info)

    def test_stored_tokens(self):
        cases = [('{"token":"abc"}', "abc"), ('{"token":" abc "}', " abc "), ('{"token":"   "}', None),
                 ('{"token":5}', None), ("not json", None), ('["fk_x"]', None), ("", None)]
        for content, kept in cases:
            with self.subTest(content), Home() as home:
                os.makedirs(os.path.dirname(home.file), mode=0o755)
                with open(home.file, "w") as f:
                    f.write(content)
                os.chmod(home.file, 0o644)
                with Bridge(home.env) as b:
                    pass
                if kept is None:
                    self.assertRegex(b.token, r"^fk_[0-9a-f]{32}$")
                else:
                    self.assertEqual(b.token, kept)
                self.assertEqual(json.loads(self.read(home))["token"], b.token)
                self.assertEqual(stat.S_IMODE(os.stat(home.file).st_mode), 0o600)
                self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(home.file)).st_mode), 0o700)


class PortRuleTest(unittest.TestCase):
    @staticmethod
    def published_port(home):
        with open(home.file) as f:
            return json.load(f)["port"]

    def test_port_rule(self):
        free = free_port()
        with Home() as home:
            with Bridge(home.env, port="+%d" % free) as b:
                self.assertEqual(b.port, free)
            with Bridge(home.env, port="0") as b:
                self.assertNotIn(b.port, (0, 43115))
                self.assertEqual(self.published_port(home), b.port)
            # An occupied port: a free one instead, and nothing said about it.
            with socket.socket() as held:
                held.bind(("127.0.0.1", 0))
                held.listen(1)
                taken = held.getsockname()[1]
                with Bridge(home.env, port=str(taken)) as b:
                    self.assertNotEqual(b.port, taken)
                    status, _ = b.call("GET", "/health", token=False)
                    self.assertEqual(status, 200)
                    self.assertEqual(self.published_port(home), b.port)
                self.assertEqual(b.stderr, "")


if __name__ == "__main__":
    unittest.main()
