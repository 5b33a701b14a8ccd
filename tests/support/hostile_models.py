"""A model server on 127.0.0.1 that lies or stalls, and a live driver to
point the model downloads at it while other commands run.

`mode` picks the behaviour of every request (a running studio reads its
download addresses once, so the address stays and the behaviour changes):
  good       200, the good body with its length
  truncated  200 without a length, closed after a third of the body
  short      200 declaring half the body, and sending that half
  html       200, a 70-byte HTML page with its length
  silent     reads the request and never answers
  trickle    200 without a length, one byte every half second
  endless    200 without a length, bytes until the client goes
  ftp        302 to an ftp:// address of this host
  held       200 without a length, a steady 8 KB/s (above the stall rule,
             below any cap) until `release` is set, then closed early
A test sets FENNICK_MODEL_STALL_SECONDS=1 and a small
FENNICK_MODEL_SIZE_CAP_BYTES so that the stalling and endless cases end soon.
"""
import json
import os
import queue
import struct
import subprocess
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from fennick_test import INVOKE, request

HOSTILE = ["truncated", "short", "html", "silent", "trickle", "endless", "ftp"]
HTML = (b"<!DOCTYPE html><html><body><h1>Model moved</h1></body></html>" + b" " * 70)[:70]
# Each case must end within this; the stall limit of the tests is 1 s.
CASE_BOUND = 60


class HostileServer:
    def __init__(self, good_body):
        self.good = good_body
        self.mode = "good"
        self.stop = threading.Event()
        self.release = threading.Event()
        self.hits = []
        owner = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *a):
                pass

            def do_GET(self):
                owner.hits.append(self.path)
                try:
                    owner.serve(self, owner.mode)
                except (BrokenPipeError, ConnectionResetError):
                    pass

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def base(self, prefix=""):
        return "http://127.0.0.1:%d%s" % (self.port, prefix)

    def close(self):
        self.stop.set()
        self.server.shutdown()
        self.server.server_close()

    def serve(self, h, mode):
        body = self.good
        if mode == "good":
            self.head(h, 200, len(body))
            for i in range(0, len(body), 65536):
                h.wfile.write(body[i:i + 65536])
        elif mode == "truncated":
            self.head(h, 200, None)
            h.wfile.write(body[:len(body) // 3])
        elif mode == "short":
            self.head(h, 200, len(body) // 2)
            h.wfile.write(body[:len(body) // 2])
        elif mode == "html":
            self.head(h, 200, len(HTML), "text/html")
            h.wfile.write(HTML)
        elif mode == "silent":
            self.stop.wait(CASE_BOUND * 2)
            h.close_connection = True
        elif mode == "trickle":
            self.head(h, 200, None)
            while not self.stop.wait(0.5):
                h.wfile.write(b"x")
                h.wfile.flush()
        elif mode == "endless":
            self.head(h, 200, None)
            chunk = b"\0" * 65536
            while not self.stop.is_set():
                h.wfile.write(chunk)
        elif mode == "held":
            self.head(h, 200, None)
            while not self.release.wait(0.25) and not self.stop.is_set():
                h.wfile.write(b"\0" * 2048)
                h.wfile.flush()
        elif mode == "ftp":
            h.send_response(302)
            h.send_header("Location", "ftp://127.0.0.1:%d/model.bin" % self.port)
            h.send_header("Content-Length", "0")
            h.end_headers()
        else:
            self.head(h, 404, 0)

    @staticmethod
    def head(h, status, length, kind="application/octet-stream"):
        h.send_response(status)
        h.send_header("Content-Type", kind)
        if length is None:
            h.send_header("Connection", "close")
            h.close_connection = True
        else:
            h.send_header("Content-Length", str(length))
        h.end_headers()


class LiveDriver:
    """One fennick-invoke fed line by line; answers are collected as they
    come, so a test can send a download and then another command and see
    which answers first. Every wait is bounded."""

    def __init__(self, env, cwd=None):
        full = dict(os.environ)
        full.update(env)
        self.proc = subprocess.Popen([INVOKE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=full, cwd=cwd)
        self.lines = queue.Queue()
        self.answers = {}
        self.events = []
        self.next_id = 1
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(json.loads(line))
        self.lines.put(None)

    def send(self, cmd, args=None):
        rid = self.next_id
        self.next_id += 1
        self.proc.stdin.write((json.dumps(request(rid, cmd, args)) + "\n").encode())
        self.proc.stdin.flush()
        return rid

    def wait(self, rid, bound=CASE_BOUND):
        deadline = time.monotonic() + bound
        while rid not in self.answers:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no answer to request %d within %d s" % (rid, bound))
            try:
                obj = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if obj is None:
                raise AssertionError("the driver ended before answering request %d" % rid)
            if "event" in obj:
                self.events.append(obj)
            elif "id" in obj:
                self.answers[obj["id"]] = obj
        return self.answers[rid]

    def call(self, cmd, args=None, bound=CASE_BOUND):
        return self.wait(self.send(cmd, args), bound)

    def close(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(timeout=CASE_BOUND)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.reader.join(CASE_BOUND)
        self.proc.stdout.close()


def env_for_hostile_tests(cap_bytes):
    return {"FENNICK_MODEL_STALL_SECONDS": "1", "FENNICK_MODEL_SIZE_CAP_BYTES": str(cap_bytes)}


def run_hostile_cases(test, server, driver, download, other, state):
    """Every hostile case against one model's download, on one live driver.
    `download()` sends the download and answers its request id; `other()`
    sends a quick command that needs a worker of the core's pool and answers
    its id; `state()` answers what the status and the models folder show,
    which no hostile case may change. While more downloads than the pool
    has workers are held open by the server, the other command is answered."""
    before = state()
    for mode in HOSTILE:
        server.mode = mode
        with test.subTest(mode=mode):
            # More downloads than the pool has workers, then the other command.
            ids = [download() for _ in range(os.cpu_count() + 2)]
            quick = other()
            test.assertTrue(driver.wait(quick)["ok"], driver.answers[quick])
            for rid in ids:
                answer = driver.wait(rid)
                test.assertFalse(answer["ok"], answer)
                test.assertTrue(answer["error"], answer)
            test.assertEqual(state(), before)
    # The server keeps these going until the other command has answered, so
    # the answer cannot come from a worker freed by a failed download.
    server.mode = "held"
    server.release.clear()
    with test.subTest(mode="held"):
        ids = [download() for _ in range(os.cpu_count() + 2)]
        quick = other()
        try:
            test.assertTrue(driver.wait(quick)["ok"], driver.answers[quick])
        finally:
            server.release.set()
        for rid in ids:
            test.assertFalse(driver.wait(rid)["ok"], driver.answers[rid])
        test.assertEqual(state(), before)


# ---- Crafted recognition model files ------------------------------------------------

# The header's eleven fields after the magic, in file order.
HEADER = ["n_vocab", "n_audio_ctx", "n_audio_state", "n_audio_head", "n_audio_layer", "n_text_ctx",
          "n_text_state", "n_text_head", "n_text_layer", "n_mels", "ftype"]

# (case, header field, value): each one past what the bundled loader holds.
# ftype is the quantisation version x 1000 plus the file type; the loader
# asserts on every file type it cannot map (4, 5, 6, 9999 % 1000, ...).
CRAFTED_HEADERS = [
    ("unknown weight type 9999", "ftype", 9999),
    ("weight type 2^31-1", "ftype", 2**31 - 1),
    ("weight type 4 (mixed, unmapped)", "ftype", 4),
    ("weight type 6 (removed)", "ftype", 6),
    ("negative weight type", "ftype", -1),
    ("quantisation version past the library's", "ftype", 3001),
    ("k-quant rows longer than the state", "ftype", 12),
    ("vocabulary size past the language table", "n_vocab", 60000),
    ("no vocabulary", "n_vocab", 0),
    ("audio context 0", "n_audio_ctx", 0),
    ("audio context past 30 s", "n_audio_ctx", 1501),
    ("audio context 2^31-1", "n_audio_ctx", 2**31 - 1),
    ("text context past the decoder's", "n_text_ctx", 449),
    ("audio state 0", "n_audio_state", 0),
    ("audio and text states differ", "n_text_state", 64),
    ("negative state", "n_audio_state", -32),
    ("heads that do not divide the state", "n_audio_head", 3),
    ("no text heads", "n_text_head", 0),
    ("10,000 layers", "n_audio_layer", 10000),
    ("negative text layers", "n_text_layer", -1),
    ("81 mel bands", "n_mels", 81),
]


def crafted_header(model, field, value):
    """The model file with one header field replaced."""
    b = bytearray(model)
    struct.pack_into("<i", b, 4 + 4 * HEADER.index(field), value)
    return bytes(b)


def crafted_body(model, how):
    """The model file with one field past the header set past what the loader holds."""
    b = bytearray(model)
    mel = 4 + 11 * 4
    n_mel, n_fft = struct.unpack_from("<2i", b, mel)
    first_token = mel + 8 + n_mel * n_fft * 4 + 4
    off = first_token
    for _ in range(struct.unpack_from("<i", b, first_token - 4)[0]):
        off += 4 + struct.unpack_from("<I", b, off)[0]
    if how == "tensor with 64 dimensions":
        struct.pack_into("<i", b, off, 64)
    elif how == "tensor of unknown type":
        struct.pack_into("<i", b, off + 8, 9999)
    elif how == "mel filters of 2^30 values":
        struct.pack_into("<2i", b, mel, 1 << 15, 1 << 15)
    elif how == "1 GB vocabulary entry":
        struct.pack_into("<I", b, first_token, 1 << 30)
    elif how == "tensor data cut short":
        del b[-1000:]
    else:
        raise ValueError(how)
    return bytes(b)


CRAFTED_BODIES = ["tensor with 64 dimensions", "tensor of unknown type", "mel filters of 2^30 values",
                  "1 GB vocabulary entry", "tensor data cut short"]


def crafted_models(model):
    """(case, bytes) for every crafted file of both tables."""
    out = [(name, crafted_header(model, field, value)) for name, field, value in CRAFTED_HEADERS]
    out += [(how, crafted_body(model, how)) for how in CRAFTED_BODIES]
    return out
