"""VieNeu commands through the real dispatcher (build/fennick-invoke): the
model report, warm-up, speech and batch over generated stand-in models, and
the model download from a loopback server."""
import base64
import http.server
import os
import struct
import threading
import unittest

import onnx_models  # noqa: E402  (tests/support)
from fennick_test import TempHome, invoke_lines, request
from hostile_models import HostileServer, LiveDriver, env_for_hostile_tests, run_hostile_cases

MODEL = "vieneu_v3_turbo.onnx"

# Answers [0.891, tokens * 1e-4..., speaker * 0.01].
ECHO = {"inputs": [{"name": "input_ids", "type": "int64", "shape": [1, "n"]},
                   {"name": "speaker", "type": "int64", "shape": [1]}],
        "output": {"kind": "echo", "prefix": [0.891], "scale": [0.0001, 0.01]}}
CONSTANT = {"inputs": ECHO["inputs"], "output": {"kind": "constant", "values": [0.5, -0.5, 0.25]}}


def wav_samples(url):
    head = "data:audio/wav;base64,"
    assert url.startswith(head), url[:40]
    data = base64.b64decode(url[len(head):])
    assert struct.unpack("<II", data[24:32]) == (48000, 96000)
    n = struct.unpack("<I", data[40:44])[0] // 2
    return list(struct.unpack("<%dh" % n, data[44:44 + 2 * n]))


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Studio:
    def __init__(self, home):
        self.home = home
        self.models = os.path.join(home.path, ".local", "share", "com.orlune.fennick", "models")
        self.model = os.path.join(self.models, MODEL)

    def install(self, spec=ECHO):
        os.makedirs(self.models, exist_ok=True)
        onnx_models.write(self.model, spec)

    def run(self, lines, env=None):
        full = dict(self.home.env)
        # No online voice in these tests: a fallback would fail fast.
        full.update({"FENNICK_READ_ALOUD_HOST": "127.0.0.1:1"})
        full.update(env or {})
        answers, events, _, proc = invoke_lines(lines, env=full, cwd=self.home.path)
        return answers, events

    def one(self, cmd, args=None, env=None):
        answers, _ = self.run([request(1, cmd, args)], env)
        return answers["1"]


class ModelAndSpeech(unittest.TestCase):
    def test_check_model_and_prewarm(self):
        with TempHome() as home:
            s = Studio(home)
            info = s.one("vieneu_check_model", env={"FENNICK_MODEL_SERVER_URL": "http://models.invalid/base"})["value"]
            self.assertEqual(list(info), ["exists", "path", "size_bytes", "url", "sample_rate", "voice_count"])
            self.assertEqual(info, {"exists": False, "path": s.model, "size_bytes": 0,
                                    "url": "http://models.invalid/base/" + MODEL, "sample_rate": 48000,
                                    "voice_count": 14})
            self.assertIsNone(s.one("vieneu_prewarm")["value"])
            os.makedirs(s.models)
            with open(s.model, "wb") as f:
                f.write(b"corrupt")
            err = s.one("vieneu_prewarm")["error"]
            self.assertTrue(err.startswith("Load VieNeu ONNX failed: "), err)
            s.install()
            self.assertIsNone(s.one("vieneu_prewarm")["value"])
            info = s.one("vieneu_check_model")["value"]
            self.assertTrue(info["exists"])
            self.assertEqual(info["size_bytes"], os.path.getsize(s.model))

    def test_speak_and_batch(self):
        with TempHome() as home:
            s = Studio(home)
            s.install()
            item = {"scene_index": 3, "text": "A", "voice_name": "quốc bảo", "extra": 1}
            answers, _ = s.run([
                request(1, "vieneu_speak", {"text": " AI ", "voiceName": "Gia Huy", "speed": 9}),
                request(2, "vieneu_speak_batch", {"requests": [item, dict(item, scene_index=7, text="B",
                                                                          style="tin_tuc", speed=0.1)]}),
                request(3, "vieneu_speak_batch", {"requests": [item, dict(item, text="  ")]}),
                request(4, "vieneu_speak_batch", {"requests": [{"scene_index": 1, "text": "x"}]}),
                request(5, "vieneu_speak", {"text": "", "voiceName": "Gia Huy"}),
            ])
            one = answers["1"]["value"]
            self.assertEqual(list(one), ["audio_base64", "duration_sec", "sample_rate", "voice_name",
                                         "is_local_model"])
            self.assertEqual((one["sample_rate"], one["voice_name"], one["is_local_model"]),
                             (48000, "Gia Huy", True))
            samples = wav_samples(one["audio_base64"])
            ids = [0] + [ord(c) + 10 for c in "A I"] + [0]
            self.assertEqual(len(samples), 1 + len(ids) + 1)
            self.assertEqual([round(v / 32767 / 0.0001) for v in samples[1:-1]], ids)
            self.assertEqual(round(samples[-1] / 32767 / 0.01), 12)
            self.assertAlmostEqual(one["duration_sec"], len(samples) / 48000, places=6)

            batch = answers["2"]["value"]
            self.assertEqual([r["scene_index"] for r in batch["results"]], [3, 7])
            self.assertEqual(list(batch["results"][0]), ["scene_index", "audio_base64", "duration_sec",
                                                         "sample_rate", "voice_name"])
            self.assertEqual(batch["results"][1]["voice_name"], "quốc bảo")
            self.assertEqual(round(wav_samples(batch["results"][1]["audio_base64"])[-1] / 32767 / 0.01), 8)
            self.assertAlmostEqual(batch["total_duration_sec"], 2 * 5 / 48000, places=6)
            self.assertEqual(answers["3"]["error"], "Text cannot be empty for VieNeu synthesis")
            self.assertIn("missing field `voice_name`", answers["4"]["error"])
            self.assertEqual(answers["5"]["error"], "Text cannot be empty for VieNeu synthesis")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    body = b""
    hits = []

    def log_message(self, *a):
        pass

    def do_GET(self):
        mode = self.path.split("/")[1]
        Handler.hits.append(self.path)
        if mode == "fail":
            self.send_response(500)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = Handler.body
        self.send_response(200)
        if mode == "short":
            self.send_header("Content-Length", str(len(body) + 100))
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        if mode == "short":
            self.close_connection = True


class Download(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        Handler.body = onnx_models.build(CONSTANT)

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()

    def base(self, mode):
        return {"FENNICK_MODEL_SERVER_URL": "http://127.0.0.1:%d/%s" % (self.server.server_port, mode)}

    def test_download_replaces_the_model_and_the_session(self):
        with TempHome() as home:
            s = Studio(home)
            s.install()
            old = read(s.model)
            speak = {"text": "A", "voiceName": "Thu Hà"}
            Handler.hits = []
            # The driver runs tasks side by side: one run per step.
            answers = {}
            for n, cmd, args in [("1", "vieneu_speak", speak), ("2", "vieneu_download_model", None),
                                 ("3", "vieneu_speak", speak)]:
                answers[n] = s.one(cmd, args, env=self.base("ok"))
            self.assertEqual(len(wav_samples(answers["1"]["value"]["audio_base64"])), 1 + 3 + 1)
            info = answers["2"]["value"]
            self.assertEqual(info, {"exists": True, "path": s.model, "size_bytes": len(Handler.body),
                                    "url": self.base("ok")["FENNICK_MODEL_SERVER_URL"] + "/" + MODEL,
                                    "sample_rate": 48000, "voice_count": 14})
            self.assertEqual(read(s.model), Handler.body)
            self.assertNotEqual(old, Handler.body)
            # The new file is the one that speaks now.
            new = wav_samples(answers["3"]["value"]["audio_base64"])
            for got, want in zip(new, [0.891, -0.891, 0.4455]):
                self.assertAlmostEqual(got / 32767, want, places=3)
            self.assertEqual(len(new), 3)
            self.assertEqual(Handler.hits, ["/ok/" + MODEL])
            self.assertEqual(os.listdir(s.models), [MODEL])

    def test_failed_downloads_keep_the_working_model(self):
        with TempHome() as home:
            s = Studio(home)
            s.install()
            old = read(s.model)
            for mode, error in [("fail", "Download failed with status: 500 Internal Server Error"),
                                ("short", "Failed to read VieNeu model bytes: ")]:
                err = s.one("vieneu_download_model", env=self.base(mode))["error"]
                self.assertTrue(err.startswith(error), err)
                self.assertEqual(read(s.model), old)
                self.assertEqual(os.listdir(s.models), [MODEL])
            err = s.one("vieneu_download_model", env={"FENNICK_MODEL_SERVER_URL": "http://127.0.0.1:1"})["error"]
            self.assertTrue(err.startswith("Download VieNeu model request failed: "), err)


class HostileModelServer(unittest.TestCase):
    def test_the_working_model_survives_every_hostile_answer(self):
        good = onnx_models.build({"inputs": ECHO["inputs"], "output": {"kind": "constant", "values": [0.25] * 250000}})
        server = HostileServer(good)
        self.addCleanup(server.close)
        with TempHome() as home:
            s = Studio(home)
            s.install()
            env = {**home.env, **env_for_hostile_tests(4_000_000), "FENNICK_MODEL_SERVER_URL": server.base("/m"),
                   "FENNICK_READ_ALOUD_HOST": "127.0.0.1:1"}
            d = LiveDriver(env, cwd=home.path)
            self.addCleanup(d.close)
            speak = {"text": "A", "voiceName": "Thu Hà"}

            def state():
                info = d.call("vieneu_check_model")["value"]
                return info["exists"], info["size_bytes"], read(s.model), os.listdir(s.models)

            working = state()
            self.assertTrue(working[0])
            run_hostile_cases(self, server, d, lambda: d.send("vieneu_download_model"),
                              lambda: d.send("vieneu_prewarm"), state)
            # Still the working model that speaks, locally.
            self.assertTrue(d.call("vieneu_speak", speak)["value"]["is_local_model"])
            server.mode = "good"
            info = d.call("vieneu_download_model")["value"]
            self.assertEqual((info["exists"], info["size_bytes"]), (True, len(good)))
            self.assertEqual(state()[2:], (good, [MODEL]))


if __name__ == "__main__":
    unittest.main()
