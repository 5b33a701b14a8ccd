"""The bridge probe (the server in a process of its own with a recording
outlet) and raw-socket helpers for the bridge tests."""
import json
import os
import queue
import socket
import subprocess
import threading

BUILD_DIR = os.environ.get("FENNICK_BUILD_DIR") or os.path.join(
    os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "build")
PROBE = os.path.join(BUILD_DIR, "tests", "mcp_bridge", "mcp_bridge_probe")


class Bridge:
    """Starts the probe; `info` is what it published, `events` what it sent
    to the window. Use as a context manager."""

    def __init__(self, env, port="0"):
        self.env = dict(os.environ)
        self.env.update(env)
        if port is None:
            self.env.pop("FENNICK_MCP_PORT", None)
        else:
            self.env["FENNICK_MCP_PORT"] = port

    def __enter__(self):
        self.proc = subprocess.Popen([PROBE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=self.env)
        self.lines = queue.Queue()
        self.log = []
        self.info = None
        while self.info is None:
            line = self.proc.stdout.readline()
            if not line:
                raise AssertionError("probe ended: " + self.proc.stderr.read().decode(errors="replace"))
            text = line.decode("utf-8", "replace").rstrip("\n")
            if text.startswith("{"):
                self.info = json.loads(text)["info"]
            else:
                self.log.append(text)
        threading.Thread(target=self._pump, daemon=True).start()
        # Drained all along: a full pipe would stall the server's logging.
        self._err = []
        self._err_thread = threading.Thread(target=lambda: self._err.append(self.proc.stderr.read()), daemon=True)
        self._err_thread.start()
        self.port, self.token = self.info["port"], self.info["token"]
        return self

    def _pump(self):
        for line in self.proc.stdout:
            text = line.decode("utf-8", "replace").rstrip("\n")
            if text.startswith("{"):
                self.lines.put(json.loads(text))
            else:
                self.log.append(text)

    def take_lines(self, n):
        """The next n event or window lines (waits for them)."""
        return [self.lines.get(timeout=30) for _ in range(n)]

    def pending_lines(self):
        out = []
        while not self.lines.empty():
            out.append(self.lines.get_nowait())
        return out

    def __exit__(self, *exc):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)
        self._err_thread.join(timeout=30)
        self.stderr = b"".join(self._err).decode("utf-8", "replace")
        self.proc.stderr.close()
        self.proc.stdout.close()

    def raw(self, data, half_close=True, keep_open=False):
        return raw_request(self.port, data, half_close)

    def call(self, method, path, body=None, token=True):
        """A well-formed request; returns (status, parsed JSON or text)."""
        payload = b"" if body is None else (body if isinstance(body, bytes) else json.dumps(body).encode())
        head = "%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" % (method, path)
        if token:
            head += "Authorization: Bearer %s\r\n" % (self.token if token is True else token)
        head += "Content-Length: %d\r\n\r\n" % len(payload)
        status, _, body_bytes = split_response(raw_request(self.port, head.encode() + payload, False))
        try:
            return status, json.loads(body_bytes)
        except ValueError:
            return status, body_bytes.decode("utf-8", "replace")


def raw_request(port, data, half_close=True):
    """Sends `data` on a new connection and reads until the server closes."""
    with socket.create_connection(("127.0.0.1", port), timeout=60) as s:
        s.sendall(data)
        if half_close:
            s.shutdown(socket.SHUT_WR)
        chunks = []
        while True:
            try:
                c = s.recv(65536)
            except ConnectionResetError:
                break
            if not c:
                break
            chunks.append(c)
        return b"".join(chunks)


def split_response(raw):
    """(status, headers text, body bytes) of one answer."""
    head, _, body = raw.partition(b"\r\n\r\n")
    if not head:
        return None, "", b""
    status = int(head.split(b" ", 2)[1])
    return status, head.decode(), body
