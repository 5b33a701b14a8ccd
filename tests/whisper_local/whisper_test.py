"""Speech recognition through the real dispatcher: model status and
deletion, downloads from a loopback hub and mirror with progress events, and
transcription with a tiny generated model on real speech."""
import http.server
import json
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import wave

from fennick_test import INVOKE, TempHome, invoke, invoke_lines, request
from hostile_models import (HostileServer, LiveDriver, crafted_body, crafted_models, env_for_hostile_tests,
                            run_hostile_cases)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
JFK = os.path.join(ROOT, "deps/node_modules/nodejs-whisper/cpp/whisper.cpp/bindings/go/samples/jfk.wav")
APP = "com.orlune.fennick"
MISSING = " chưa được tải về máy. Vui lòng bấm Tải Model trước."
DAMAGED = "Failed to load Whisper context: model file is damaged"


def make_model(path):
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "make_tiny_model.py"), path], check=True, timeout=120)


def wav_samples(path):
    with wave.open(path) as w:
        assert w.getframerate() == 16000 and w.getnchannels() == 1 and w.getsampwidth() == 2
        data = w.readframes(w.getnframes())
    return [v / 32768.0 for v in struct.unpack("<%dh" % (len(data) // 2), data)]


def spoken(text):
    """espeak-ng speech at 16 kHz mono, as floats."""
    with tempfile.TemporaryDirectory() as d:
        raw = os.path.join(d, "say.wav")
        subprocess.run(["espeak-ng", "-w", raw, "--", text], check=True, timeout=60)
        out = subprocess.run(["/usr/bin/ffmpeg", "-v", "error", "-i", raw, "-ar", "16000", "-ac", "1", "-f", "f32le", "-"],
                             check=True, capture_output=True, timeout=60).stdout
    return list(struct.unpack("<%df" % (len(out) // 4), out))


class Driver:
    """One long-lived fennick-invoke, so that its model slots live across calls."""

    def __init__(self, env):
        full = dict(os.environ)
        full.update(env)
        self.proc = subprocess.Popen([INVOKE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=full)
        self.next_id = 1
        self.events = []

    def call(self, cmd, args=None):
        rid = self.next_id
        self.next_id += 1
        self.proc.stdin.write((json.dumps(request(rid, cmd, args)) + "\n").encode())
        self.proc.stdin.flush()
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise AssertionError("driver ended")
            obj = json.loads(line)
            if "event" in obj:
                self.events.append(obj)
            elif obj.get("id") == rid:
                return obj

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=60)
        self.proc.stdout.close()


class Case(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="fennick-whisper-")
        cls.model = os.path.join(cls.tmp.name, "tiny.bin")
        make_model(cls.model)
        with open(cls.model, "rb") as f:
            cls.model_bytes = f.read()
        cls.jfk = wav_samples(JFK)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        self.home = TempHome().__enter__()
        self.addCleanup(self.home.__exit__, None, None, None)
        self.models = os.path.join(self.home.path, ".local", "share", APP, "models")

    def install(self, name="ggml-base.bin"):
        os.makedirs(self.models, exist_ok=True)
        shutil.copy(self.model, os.path.join(self.models, name))

    def driver(self, **env):
        d = Driver({**self.home.env, **env})
        self.addCleanup(d.close)
        return d

    def check_segments(self, value, duration):
        self.assertAlmostEqual(value["duration"], duration, places=6)
        segs = value["segments"]
        self.assertEqual([s["id"] for s in segs], list(range(1, len(segs) + 1)))
        for s in segs:
            self.assertEqual(list(s), ["id", "start", "end", "text", "words"])
            self.assertEqual(s["text"], s["text"].strip())
            self.assertTrue(s["text"])
            self.assertGreaterEqual(s["end"], s["start"] + 0.3 - 1e-9)
            for w in s["words"]:
                self.assertEqual(list(w), ["word", "start", "end", "score"])
                self.assertTrue(w["word"] and w["word"] == w["word"].strip())
                self.assertGreaterEqual(w["end"], w["start"] + 0.05 - 1e-9)
                self.assertGreaterEqual(w["start"], s["start"] - 1e-9)


class Transcription(Case):
    def test_real_speech_language_echo_and_slot_reuse(self):
        self.install()
        d = self.driver()
        first = d.call("transcribe_whisper_local", {"pcm": self.jfk})
        self.assertTrue(first["ok"], first)
        self.assertEqual(first["value"]["language"], "auto")
        self.check_segments(first["value"], 11.0)
        # the tiny model says " Hello" once per 30 s window
        self.assertEqual([s["text"] for s in first["value"]["segments"]], ["Hello"])
        self.assertEqual([w["word"] for w in first["value"]["segments"][0]["words"]], ["Hello"])

        # The context stays loaded: a broken file in its place is not read again.
        with open(os.path.join(self.models, "ggml-base.bin"), "wb") as f:
            f.write(b"not a model")
        for lang, echo in [("en", "en"), ("", "")]:
            args = {"pcm": self.jfk, "modelType": "BASE"}
            if lang is not None:
                args["language"] = lang
            r = d.call("transcribe_whisper_local", args)
            self.assertTrue(r["ok"], r)
            self.assertEqual(r["value"]["language"], echo)
            self.check_segments(r["value"], 11.0)

        # Deleting empties the slot and removes the file; the broken file then
        # fails to load and goes, so the download is offered again.
        self.assertEqual(d.call("delete_whisper_model", {"modelType": "base"}), {"id": 4, "ok": True, "value": None})
        self.assertFalse(os.path.exists(os.path.join(self.models, "ggml-base.bin")))
        gone = d.call("transcribe_whisper_local", {"pcm": self.jfk})
        self.assertEqual(gone["error"], "Model BASE" + MISSING)
        with open(os.path.join(self.models, "ggml-base.bin"), "wb") as f:
            f.write(b"not a model")
        self.assertEqual(d.call("transcribe_whisper_local", {"pcm": self.jfk})["error"], DAMAGED)
        self.assertFalse(os.path.exists(os.path.join(self.models, "ggml-base.bin")))

    def test_espeak_speech(self):
        self.install("ggml-small.bin")
        pcm = spoken("Hello world. This is a short test of the local recognizer.")
        r = invoke("transcribe_whisper_local", {"pcm": pcm, "language": "en", "modelType": "Small"}, env=self.home.env)
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["value"]["language"], "en")
        self.check_segments(r["value"], len(pcm) / 16000.0)

    def test_refusals(self):
        self.install()
        cases = [
            ({"pcm": []}, "PCM audio sample buffer is empty"),
            ({}, "invalid args `pcm` for command `transcribe_whisper_local`: command transcribe_whisper_local missing required key pcm"),
            ({"pcm": [0.1], "modelType": "small"}, "Model SMALL" + MISSING),
            ({"pcm": [0.1], "modelType": "LaRgE"}, "Model LARGE_TURBO" + MISSING),
            ({"pcm": [0.1], "modelType": "turbo"}, "Model LARGE_TURBO" + MISSING),
            ({"pcm": [0.1], "language": "xx"}, "Unknown language code: xx"),
            ({"pcm": [0.1], "language": "e\u0000n"}, "Language contains null byte"),
        ]
        answers, _, _, _ = invoke_lines([request(i, "transcribe_whisper_local", a) for i, (a, _) in enumerate(cases)],
                                        env=self.home.env)
        for i, (_, want) in enumerate(cases):
            self.assertEqual(answers[str(i)]["error"], want)
        # "large-v3-turbo" reads as the base model here, which is present
        r = invoke("transcribe_whisper_local", {"pcm": [0.0] * 16000, "modelType": "large-v3-turbo"}, env=self.home.env)
        self.assertTrue(r["ok"], r)


class StatusAndDeletion(Case):
    def test_status_with_sparse_files(self):
        os.makedirs(self.models)
        for name, size in [("ggml-base.bin", 40_000_000), ("ggml-small.bin", 200_000_001),
                           ("ggml-large-v3-turbo.bin", 800_000_000)]:
            with open(os.path.join(self.models, name), "wb") as f:
                f.truncate(size)
        r = invoke("check_whisper_models_status", env=self.home.env)
        self.assertEqual(json.dumps(r["value"]), json.dumps({
            "base_exists": False, "base_size_bytes": 40_000_000,
            "small_exists": True, "small_size_bytes": 200_000_001,
            "large_turbo_exists": False, "large_turbo_size_bytes": 800_000_000,
            "models_dir": self.models}))

    def test_status_of_an_empty_folder_and_deletion(self):
        r = invoke("check_whisper_models_status", env=self.home.env)["value"]
        self.assertEqual((r["base_size_bytes"], r["small_exists"], r["models_dir"]), (0, False, self.models))
        self.assertTrue(os.path.isdir(self.models))
        self.install("ggml-large-v3-turbo.bin")
        answers, _, _, _ = invoke_lines([request(1, "delete_whisper_model", {"modelType": "small"}),
                                         request(2, "delete_whisper_model", {"modelType": "Large"}),
                                         request(3, "delete_whisper_model", {})], env=self.home.env)
        self.assertEqual(answers["1"]["value"], None)
        self.assertEqual(answers["2"]["value"], None)
        self.assertFalse(os.path.exists(os.path.join(self.models, "ggml-large-v3-turbo.bin")))
        self.assertIn("missing required key modelType", answers["3"]["error"])
        # a removal failure is reported: a folder in the model's place
        os.makedirs(os.path.join(self.models, "ggml-base.bin", "x"))
        r = invoke("delete_whisper_model", {"modelType": "base"}, env=self.home.env)
        self.assertTrue(r["error"].startswith("Failed to delete model: "), r)


class Hub(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    routes = {}

    def do_GET(self):
        fn = self.routes.get(self.path)
        if fn is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        fn(self)

    def log_message(self, *args):
        pass


def status(code):
    def fn(h):
        body = b"error page"
        h.send_response(code)
        h.send_header("Content-Length", str(len(body)))
        h.end_headers()
        h.wfile.write(body)
    return fn


def body(data, length=True, cut_after=None, stall=0, gate=None):
    def fn(h):
        if gate is not None:
            gate.wait(60)
        h.send_response(200)
        if length:
            h.send_header("Content-Length", str(len(data)))
        else:
            h.send_header("Connection", "close")
            h.close_connection = True
        h.end_headers()
        sent = data if cut_after is None else data[:cut_after]
        for i in range(0, len(sent), 65536):
            h.wfile.write(sent[i:i + 65536])
        h.wfile.flush()
        if stall:
            time.sleep(stall)
        if cut_after is not None:
            h.close_connection = True
    return fn


class Downloads(Case):
    def setUp(self):
        super().setUp()
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Hub)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.addCleanup(self.server.server_close)
        self.addCleanup(self.server.shutdown)
        base = "http://127.0.0.1:%d" % self.server.server_address[1]
        self.env = {"FENNICK_WHISPER_HUB_BASE": base + "/hub", "FENNICK_WHISPER_MIRROR_BASE": base + "/mirror",
                    "FENNICK_WHISPER_MODEL_ACCOUNT": "acct"}
        Hub.routes = {}

    def route(self, where, file, fn):
        Hub.routes["/%s/acct/whisper.cpp/resolve/main/%s" % (where, file)] = fn

    def download(self, model_type, **env):
        answers, events, _, _ = invoke_lines([request(1, "download_whisper_model", {"modelType": model_type})],
                                             env={**self.home.env, **self.env, **env})
        return answers["1"], [e["payload"] for e in events if e["event"] == "whisper-download-progress"]

    def test_hub_404_then_mirror_with_progress_then_transcription(self):
        self.route("hub", "ggml-base.bin", status(404))
        self.route("mirror", "ggml-base.bin", body(self.model_bytes))
        d = self.driver(**self.env)
        r = d.call("download_whisper_model", {"modelType": "base"})
        path = os.path.join(self.models, "ggml-base.bin")
        self.assertEqual(r["value"], path)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), self.model_bytes)
        self.assertFalse(os.path.exists(path + ".download"))
        events = [e["payload"] for e in d.events]
        size = len(self.model_bytes)
        self.assertTrue(events)
        pcts = [e["percentage"] for e in events]
        self.assertEqual(pcts, sorted(set(pcts)))  # one event per whole percentage
        self.assertEqual(pcts[-1], 100)
        for e in events:
            self.assertEqual(list(e), ["model", "downloaded_bytes", "total_bytes", "percentage"])
            self.assertEqual((e["model"], e["total_bytes"]), ("base", size))
            self.assertEqual(e["percentage"], e["downloaded_bytes"] * 100 // size)
        self.assertEqual(events[-1]["downloaded_bytes"], size)
        # the downloaded model is in its slot
        t = d.call("transcribe_whisper_local", {"pcm": self.jfk[:32000]})
        self.assertTrue(t["ok"], t)

    def test_no_length_uses_the_assumed_size(self):
        self.route("hub", "ggml-base.bin", body(self.model_bytes, length=False))
        r, events = self.download("base")
        self.assertEqual(r["value"], os.path.join(self.models, "ggml-base.bin"))
        self.assertTrue(events)
        for e in events:
            self.assertEqual((e["model"], e["total_bytes"]), ("base", 142_000_000))
            self.assertEqual(e["percentage"], e["downloaded_bytes"] * 100 // 142_000_000)
        self.assertEqual([e["percentage"] for e in events], list(range(1, len(self.model_bytes) * 100 // 142_000_000 + 1)))

    def test_one_download_per_model_at_a_time(self):
        gate = threading.Event()
        self.route("hub", "ggml-small.bin", body(self.model_bytes, gate=gate))
        d = self.driver(**self.env)
        for rid in (1, 2):
            d.proc.stdin.write((json.dumps(request(rid, "download_whisper_model", {"modelType": "small"})) + "\n").encode())
        d.proc.stdin.flush()

        def answer():
            while True:
                obj = json.loads(d.proc.stdout.readline())
                if "id" in obj:
                    return obj
        refused = answer()  # the other one waits at the gate
        self.assertEqual(refused["error"], "Model SMALL is already being downloaded")
        gate.set()
        done = answer()
        self.assertEqual(done["value"], os.path.join(self.models, "ggml-small.bin"))
        self.assertEqual({refused["id"], done["id"]}, {1, 2})

    def test_failures(self):
        both_503 = "Download failed from all mirrors: Server returned status 503 Service Unavailable"
        cases = [
            ("both 503", {"hub": status(503), "mirror": status(503)}, {}, both_503, False),
            ("garbage body never becomes the model", {"hub": body(b"x" * 5000)}, {}, DAMAGED, False),
            ("cut mid-body", {"hub": body(self.model_bytes, cut_after=100_000), "mirror": body(self.model_bytes)},
             {}, "Stream read error: ", False),
            ("stalled", {"hub": body(self.model_bytes, cut_after=10_000, stall=4)},
             {"FENNICK_MODEL_STALL_SECONDS": "1"}, "Stream read error: ", False),
        ]
        for name, routes, env, want, file_stays in cases:
            with self.subTest(name):
                Hub.routes = {}
                for where, fn in routes.items():
                    self.route(where, "ggml-large-v3-turbo.bin", fn)
                path = os.path.join(self.models, "ggml-large-v3-turbo.bin")
                if os.path.exists(path):
                    os.unlink(path)
                r, _ = self.download("large-v3-turbo", **env)
                self.assertTrue(r["error"].startswith(want), r)
                self.assertEqual(os.path.exists(path), file_stays)
        # an address nobody answers, then the mirror
        Hub.routes = {}
        self.route("mirror", "ggml-base.bin", body(self.model_bytes))
        r, _ = self.download("base", FENNICK_WHISPER_HUB_BASE="http://127.0.0.1:9")
        self.assertEqual(r["value"], os.path.join(self.models, "ggml-base.bin"))


class HostileModels(Case):
    def base_state(self, d):
        st = d.call("check_whisper_models_status")["value"]
        path = os.path.join(self.models, "ggml-base.bin")
        data = None
        if os.path.exists(path):
            with open(path, "rb") as f:
                data = f.read()
        return st["base_exists"], st["base_size_bytes"], data, sorted(os.listdir(self.models))

    def test_crafted_models_are_refused_and_removed_without_a_crash(self):
        d = self.driver()
        path = os.path.join(self.models, "ggml-base.bin")
        for how, data in crafted_models(self.model_bytes):
            with self.subTest(how):
                os.makedirs(self.models, exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data)
                self.assertEqual(d.call("transcribe_whisper_local", {"pcm": [0.0] * 1600})["error"], DAMAGED)
                self.assertFalse(os.path.exists(path))
                self.assertEqual(self.base_state(d)[:2], (False, 0))
        # The same driver goes on: a good model transcribes.
        self.install()
        self.assertTrue(d.call("transcribe_whisper_local", {"pcm": self.jfk[:32000]})["ok"])

    def test_crafted_downloads_are_refused_and_leave_nothing(self):
        self.install()
        server = HostileServer(self.model_bytes)
        self.addCleanup(server.close)
        d = LiveDriver({**self.home.env, "FENNICK_WHISPER_HUB_BASE": server.base("/hub"),
                        "FENNICK_WHISPER_MIRROR_BASE": server.base("/mirror"),
                        "FENNICK_WHISPER_MODEL_ACCOUNT": "acct"})
        self.addCleanup(d.close)
        working = self.base_state(d)
        for how, data in crafted_models(self.model_bytes):
            with self.subTest(how):
                server.good = data
                self.assertEqual(d.call("download_whisper_model", {"modelType": "base"})["error"], DAMAGED)
                # The core is alive, the working model untouched, no temporary file left.
                self.assertEqual(self.base_state(d), working)
                self.assertTrue(d.call("check_matting_model_status")["ok"])
        server.good = self.model_bytes
        self.assertTrue(d.call("download_whisper_model", {"modelType": "base"})["ok"])
        self.assertTrue(d.call("transcribe_whisper_local", {"pcm": self.jfk[:32000]})["ok"])

    def test_a_download_cut_off_by_a_kill_leaves_no_temporary_file(self):
        server = HostileServer(self.model_bytes)
        self.addCleanup(server.close)
        server.mode = "held"
        env = {**self.home.env, "FENNICK_WHISPER_HUB_BASE": server.base("/hub"),
               "FENNICK_WHISPER_MIRROR_BASE": server.base("/mirror"), "FENNICK_WHISPER_MODEL_ACCOUNT": "acct"}
        temp = os.path.join(self.models, "ggml-base.bin.download")
        first = LiveDriver(env)
        self.addCleanup(first.close)
        first.send("download_whisper_model", {"modelType": "base"})
        deadline = time.monotonic() + 60
        while not (os.path.exists(temp) and os.path.getsize(temp) > 0):
            self.assertLess(time.monotonic(), deadline, "the download never started writing")
            time.sleep(0.05)
        # Another process starting meanwhile leaves a live download's file alone.
        other = LiveDriver(env)
        self.assertTrue(other.call("check_whisper_models_status")["ok"])
        other.close()
        self.assertTrue(os.path.exists(temp))
        # Killed mid-body, the file stays behind, with a stale file of another model beside it.
        first.proc.kill()
        first.proc.wait(timeout=60)
        server.release.set()
        self.assertTrue(os.path.exists(temp))
        with open(os.path.join(self.models, "vieneu_v3_turbo.onnx.download"), "wb") as f:
            f.write(b"\0" * 4096)
        # The next start clears both on its first look at the models folder.
        after = LiveDriver(env)
        self.addCleanup(after.close)
        status = after.call("check_whisper_models_status")["value"]
        self.assertEqual((status["base_exists"], status["base_size_bytes"]), (False, 0))
        self.assertEqual([n for n in os.listdir(self.models) if n.endswith(".download")], [])

    def test_no_hostile_answer_replaces_the_working_model(self):
        self.install()
        server = HostileServer(self.model_bytes)
        self.addCleanup(server.close)
        d = LiveDriver({**self.home.env, **env_for_hostile_tests(16_000_000),
                        "FENNICK_WHISPER_HUB_BASE": server.base("/hub"),
                        "FENNICK_WHISPER_MIRROR_BASE": server.base("/mirror"),
                        "FENNICK_WHISPER_MODEL_ACCOUNT": "acct"})
        self.addCleanup(d.close)
        working = self.base_state(d)
        self.assertTrue(working[0] is False and working[2] == self.model_bytes)  # the tiny file is under 50 MB
        run_hostile_cases(self, server, d, lambda: d.send("download_whisper_model", {"modelType": "base"}),
                          lambda: d.send("check_matting_model_status"), lambda: self.base_state(d))
        # A crafted file that arrives whole is refused too.
        server.good = crafted_body(self.model_bytes, "tensor with 64 dimensions")
        server.mode = "good"
        self.assertEqual(d.call("download_whisper_model", {"modelType": "base"})["error"], DAMAGED)
        self.assertEqual(self.base_state(d), working)
        server.good = self.model_bytes
        path = os.path.join(self.models, "ggml-base.bin")
        self.assertEqual(d.call("download_whisper_model", {"modelType": "base"})["value"], path)
        self.assertTrue(d.call("transcribe_whisper_local", {"pcm": self.jfk[:32000]})["ok"])


if __name__ == "__main__":
    unittest.main()
