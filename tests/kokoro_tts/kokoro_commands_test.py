"""Kokoro commands through the real dispatcher (build/fennick-invoke): model
report, voice list, warm-up, speech over generated stand-in models, phonemes
with the real espeak-ng, and the model download from a loopback server with
its progress and done events."""
import base64
import http.server
import json
import os
import struct
import tempfile
import threading
import unittest

import onnx_models  # noqa: E402  (tests/support)
from fennick_test import TempHome, invoke, invoke_lines, request
from hostile_models import HostileServer, LiveDriver, env_for_hostile_tests, run_hostile_cases

MODEL = "kokoro_v1_fp16.onnx"

ECHO = {"inputs": [{"name": "tokens", "type": "int64", "shape": [1, "n"]},
                   {"name": "ref_s", "type": "float", "shape": [1, 1, 256]},
                   {"name": "speed", "type": "float", "shape": [1]}],
        "output": {"kind": "echo", "prefix": [0.95], "scale": [0.001, 1, 0.1]}}


def write_voice(path, rows):
    with open(path, "wb") as f:
        for r in range(rows):
            f.write(struct.pack("<256f", *([r / 1000.0] * 256)))


def wav_samples(answer):
    assert answer.startswith("wav:"), answer[:40]
    data = base64.b64decode(answer[4:])
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
    assert struct.unpack("<I", data[24:28])[0] == 24000
    n = struct.unpack("<I", data[40:44])[0] // 2
    return [v / 32767.0 for v in struct.unpack("<%dh" % n, data[44:44 + 2 * n])]


class Studio:
    """A temporary home (the model folder) and working folder (the voices)."""

    def __init__(self, home):
        self.home = home
        self.cwd = tempfile.mkdtemp(prefix="fennick-kokoro-cwd-")
        self.models = os.path.join(home.path, ".local", "share", "com.orlune.fennick", "models")
        self.model = os.path.join(self.models, MODEL)
        self.voices = os.path.join(self.cwd, "resources", "kokoro", "voices")

    def install(self, spec=ECHO):
        os.makedirs(self.models, exist_ok=True)
        onnx_models.write(self.model, spec)

    def voice(self, name, rows=4):
        os.makedirs(self.voices, exist_ok=True)
        write_voice(os.path.join(self.voices, name + ".bin"), rows)

    def run(self, lines, env=None):
        full = dict(self.home.env)
        full.update(env or {})
        return invoke_lines(lines, env=full, cwd=self.cwd)

    def one(self, cmd, args=None, env=None):
        answers, events, _, proc = self.run([request(1, cmd, args)], env)
        self.events = events
        assert "1" in answers, proc.stderr.decode(errors="replace")
        return answers["1"]


class ModelAndVoices(unittest.TestCase):
    def test_check_model_and_voice_list(self):
        with TempHome() as home:
            s = Studio(home)
            info = s.one("kokoro_check_model", env={"FENNICK_MODEL_SERVER_URL": "http://models.invalid/base/"})
            self.assertEqual(info["value"], {"exists": False, "path": s.model, "size_bytes": 0,
                                             "url": "http://models.invalid/base/" + MODEL})
            self.assertEqual(list(info["value"]), ["exists", "path", "size_bytes", "url"])
            default = s.one("kokoro_check_model")["value"]["url"]
            self.assertEqual(default, "https://fennick.orlune.com/models/" + MODEL)
            s.install()
            info = s.one("kokoro_check_model")["value"]
            self.assertTrue(info["exists"])
            self.assertEqual(info["size_bytes"], os.path.getsize(s.model))

            self.assertEqual(s.one("kokoro_list_voices")["value"], [])
            os.makedirs(s.voices)
            for name in ["b.bin", "a.bin", "c.txt", "A.BIN", ".bin"]:
                open(os.path.join(s.voices, name), "wb").close()
            self.assertEqual(s.one("kokoro_list_voices")["value"], ["a", "b"])

    def test_prewarm(self):
        with TempHome() as home:
            s = Studio(home)
            self.assertEqual(s.one("kokoro_prewarm"), {"id": 1, "ok": True, "value": None})
            s.install()
            self.assertEqual(s.one("kokoro_prewarm")["value"], None)
            with open(s.model, "wb") as f:
                f.write(b"broken")
            err = s.one("kokoro_prewarm")["error"]
            self.assertTrue(err.startswith("Load ONNX failed: "), err)


class Speech(unittest.TestCase):
    def test_speak_and_batch_through_the_driver(self):
        with TempHome() as home:
            s = Studio(home)
            s.install()
            s.voice("jm_kumo", rows=4)
            lines = [request(1, "kokoro_speak", {"tokens": [0, 50, 60, 0], "voice": "km_koutarou", "speed": 0.8}),
                     request(2, "kokoro_speak_batch", {"tokensBatch": [[0, 7, 0], [0, 0], [9, 9, 9]],
                                                       "voice": "km_koutarou", "speed": 1}),
                     request(3, "kokoro_speak", {"tokens": [0, 0], "voice": "jm_kumo", "speed": 1}),
                     request(4, "kokoro_speak", {"tokens": [1], "voice": "jm_kumo", "speed": 0}),
                     request(5, "kokoro_speak", {"tokens": [1], "voice": "jm_kumo", "speed": "fast"}),
                     request(6, "kokoro_speak", {"voice": "jm_kumo", "speed": 1}),
                     request(7, "kokoro_speak", {"tokens": [1, 2, 3, 4, 5], "voice": "jm_kumo", "speed": 1})]
            answers, _, _, proc = s.run(lines)
            one = wav_samples(answers["1"]["value"])
            self.assertEqual(len(one), 1 + 4 + 256 + 1)
            self.assertEqual([round(v * 1000) for v in one[1:5]], [0, 50, 60, 0])
            self.assertEqual(round(one[5] * 1000), 2)  # style row 2
            self.assertAlmostEqual(one[-1] * 10, 0.8, places=3)
            batch = wav_samples(answers["2"]["value"])
            self.assertEqual(len(batch), (1 + 3 + 256 + 1) + (1 + 5 + 256 + 1))
            self.assertEqual(answers["3"]["error"], "Empty token sequence")
            self.assertEqual(answers["4"]["error"], "Invalid speed 0: it must be a finite number above 0")
            self.assertEqual(answers["5"]["error"], "invalid args `speed` for command `kokoro_speak`: "
                                                    "invalid type: string \"fast\", expected f32")
            self.assertEqual(answers["6"]["error"], "invalid args `tokens` for command `kokoro_speak`: "
                                                    "command kokoro_speak missing required key tokens")
            self.assertEqual(answers["7"]["error"], "Style index 5 out of bounds (total floats: 1024)")

    def test_missing_model_and_voices(self):
        with TempHome() as home:
            s = Studio(home)
            err = s.one("kokoro_speak", {"tokens": [1], "voice": "af_bella", "speed": 1})["error"]
            self.assertEqual(err, "Model not found at " + s.model + ". Download first.")
            s.install()
            err = s.one("kokoro_speak_batch", {"tokensBatch": [[1]], "voice": "af_sky", "speed": 1})["error"]
            self.assertEqual(err, "Voice file not found: resources/kokoro/voices/af_sky.bin")

    def test_phonemize_with_real_espeak(self):
        with TempHome() as home:
            s = Studio(home)
            answers, _, _, _ = s.run([request(1, "kokoro_phonemize", {"text": "hello world"}),
                                      request(2, "kokoro_phonemize", {"text": "tomato", "lang": "en-gb"}),
                                      request(3, "kokoro_phonemize", {"text": "-5 degrees", "lang": None}),
                                      request(4, "kokoro_phonemize", {"lang": "en-us"})])
            self.assertIn("wˈɜːld", answers["1"]["value"])
            self.assertIn("təmˈɑːtə", answers["2"]["value"])
            self.assertIn("dᵻɡɹˈiːz", answers["3"]["value"])
            self.assertIn("missing required key text", answers["4"]["error"])
            # Nothing on the search path: the fixed place /usr/bin/espeak-ng
            # answers (every candidate failing is a unit test).
            only_path = s.one("kokoro_phonemize", {"text": "x"}, env={"PATH": "/nonexistent"})
            self.assertTrue(only_path["ok"])


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    body = b""
    hits = []

    def log_message(self, *a):
        pass

    def do_GET(self):
        mode = self.path.split("/")[1]
        Handler.hits.append(self.path)
        body = Handler.body
        if mode == "missing":
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif mode == "ok":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for i in range(0, len(body), 65536):
                self.wfile.write(body[i:i + 65536])
        elif mode == "nolen":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            for i in range(0, len(body), 65536):
                self.wfile.write(body[i:i + 65536])
            self.close_connection = True
        elif mode == "cut":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:len(body) // 3])
            self.close_connection = True
        elif mode == "garbage":  # whole, with its length, but no model
            junk = b"\0" * 3000000
            self.send_response(200)
            self.send_header("Content-Length", str(len(junk)))
            self.end_headers()
            self.wfile.write(junk)
        elif mode == "cutchunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            part = body[:100000]
            self.wfile.write(b"%x\r\n" % len(part) + part + b"\r\n")
            self.close_connection = True


class Download(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A real (stand-in) model of about 5 MB, so the download ends loaded.
        cls.tmp = tempfile.mkdtemp(prefix="fennick-kokoro-dl-")
        path = os.path.join(cls.tmp, "big.onnx")
        onnx_models.write(path, {"inputs": [{"name": "tokens", "type": "int64", "shape": [1, "n"]}],
                                 "output": {"kind": "constant", "values": [0.25] * 1250000}})
        with open(path, "rb") as f:
            Handler.body = f.read()
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()

    def base(self, mode):
        return {"FENNICK_MODEL_SERVER_URL": "http://127.0.0.1:%d/%s" % (self.server.server_port, mode)}

    def setUp(self):
        Handler.hits = []

    def test_download_with_length_reports_progress_then_done(self):
        with TempHome() as home:
            s = Studio(home)
            total = len(Handler.body)
            self.assertGreater(total, 4000000)
            self.assertLess(total, 6000000)
            answer = s.one("kokoro_download_model", env=self.base("ok"))
            self.assertEqual(answer["value"], s.model)
            progress = [e["payload"] for e in s.events if e["event"] == "kokoro-download-progress"]
            done = [e["payload"] for e in s.events if e["event"] == "kokoro-download-done"]
            self.assertEqual(len(progress), 2)
            self.assertGreaterEqual(progress[0]["downloaded_bytes"], 2000000)
            self.assertLess(progress[0]["downloaded_bytes"], 4000000)
            self.assertGreaterEqual(progress[1]["downloaded_bytes"], 4000000)
            self.assertTrue(all(p["total_bytes"] == total for p in progress))
            self.assertEqual(list(progress[0]), ["downloaded_bytes", "total_bytes"])
            self.assertEqual(done, [{"total_bytes": total, "path": s.model}])
            self.assertEqual(list(done[0]), ["total_bytes", "path"])
            with open(s.model, "rb") as f:
                self.assertEqual(f.read(), Handler.body)
            self.assertEqual(os.listdir(s.models), [MODEL])
            # Installed: no second request, the path is answered.
            self.assertEqual(s.one("kokoro_download_model", env=self.base("ok"))["value"], s.model)
            self.assertEqual(len(Handler.hits), 1)

    def test_download_without_length_and_single_flight(self):
        with TempHome() as home:
            s = Studio(home)
            answers, events, _, _ = s.run([request(1, "kokoro_download_model"),
                                           request(2, "kokoro_download_model")], env=self.base("nolen"))
            self.assertEqual(answers["1"]["value"], s.model)
            self.assertEqual(answers["2"]["value"], s.model)
            self.assertEqual(len(Handler.hits), 1)
            progress = [e["payload"] for e in events if e["event"] == "kokoro-download-progress"]
            self.assertEqual(len(progress), 2)
            self.assertTrue(all(p["total_bytes"] == 0 for p in progress))
            done = [e["payload"] for e in events if e["event"] == "kokoro-download-done"]
            self.assertEqual(done, [{"total_bytes": len(Handler.body), "path": s.model}])

    def test_failed_downloads_leave_no_file(self):
        # A body that arrives whole but does not load is never announced done.
        cases = [("missing", "HTTP 404 Not Found"), ("cut", "Chunk error: "), ("cutchunked", "Chunk error: "),
                 ("garbage", "Load ONNX failed: ")]
        for mode, text in cases:
            with self.subTest(mode=mode), TempHome() as home:
                s = Studio(home)
                answer = s.one("kokoro_download_model", env=self.base(mode))
                self.assertFalse(answer["ok"])
                self.assertTrue(answer["error"].startswith(text), answer["error"])
                self.assertEqual(os.listdir(s.models), [])
                self.assertEqual([e for e in s.events if e["event"] == "kokoro-download-done"], [])
                self.assertFalse(s.one("kokoro_check_model")["value"]["exists"])

    def test_unreachable_server(self):
        with TempHome() as home:
            s = Studio(home)
            answer = s.one("kokoro_download_model", env={"FENNICK_MODEL_SERVER_URL": "http://127.0.0.1:1"})
            self.assertTrue(answer["error"].startswith("Download failed: "), answer["error"])


class HostileModelServer(unittest.TestCase):
    def test_no_hostile_answer_becomes_the_model_and_a_good_one_then_does(self):
        good = onnx_models.build({"inputs": [{"name": "tokens", "type": "int64", "shape": [1, "n"]}],
                                  "output": {"kind": "constant", "values": [0.25] * 250000}})
        server = HostileServer(good)
        self.addCleanup(server.close)
        with TempHome() as home:
            s = Studio(home)
            env = {**home.env, **env_for_hostile_tests(4_000_000), "FENNICK_MODEL_SERVER_URL": server.base("/m")}
            d = LiveDriver(env, cwd=s.cwd)
            self.addCleanup(d.close)

            def state():
                info = d.call("kokoro_check_model")["value"]
                return info["exists"], info["size_bytes"], os.listdir(s.models) if os.path.isdir(s.models) else []

            self.assertEqual(state(), (False, 0, []))
            run_hostile_cases(self, server, d, lambda: d.send("kokoro_download_model"),
                              lambda: d.send("kokoro_prewarm"), state)
            server.mode = "good"
            self.assertEqual(d.call("kokoro_download_model")["value"], s.model)
            self.assertEqual(state(), (True, len(good), [MODEL]))
            # A file in place that does not load (an older build's cut copy)
            # is replaced by the next good download.
            with open(s.model, "wb") as f:
                f.write(good[:1000])
            answer = s.one("kokoro_download_model", env={"FENNICK_MODEL_SERVER_URL": server.base("/m")})
            self.assertEqual(answer.get("value"), s.model, answer)
            with open(s.model, "rb") as f:
                self.assertEqual(f.read(), good)


if __name__ == "__main__":
    unittest.main()
