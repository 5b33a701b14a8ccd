"""Every bridge route over a real loopback connection to the bridge probe:
the project store in a temporary home, the read-aloud voice falling back to
the macOS voice's stand-ins, background removal with a stand-in model,
downloads from a loopback server; events and window requests recorded."""
import base64
import json
import os
import re
import sys
import tempfile
import threading
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from bridge_support import Bridge, raw_request, split_response

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "image_matting"))
from matting_test import W, H, encode, model_bytes  # noqa: E402

RFC3339 = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.(\d{3}|\d{6}|\d{9}))?\+00:00$")


class PictureServer(BaseHTTPRequestHandler):
    picture = b""

    def do_GET(self):
        if self.path != "/pic.png":
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(self.picture)))
        self.end_headers()
        self.wfile.write(self.picture)

    def log_message(self, *args):
        pass


class RoutesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="fennick-routes-")
        home = cls.tmp.name
        data = os.path.join(home, "data")
        cls.data = os.path.join(data, "com.orlune.fennick")
        os.makedirs(os.path.join(cls.data, "models"))
        with open(os.path.join(cls.data, "models", "u2netp.onnx"), "wb") as f:
            f.write(model_bytes("red_sigmoid"))
        cls.picture_path = os.path.join(home, "src.png")
        encode("png", cls.picture_path)
        with open(cls.picture_path, "rb") as f:
            cls.picture = f.read()
        PictureServer.picture = cls.picture
        cls.server = ThreadingHTTPServer(("127.0.0.1", 0), PictureServer)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base_url = "http://127.0.0.1:%d" % cls.server.server_address[1]
        # The online voice points at a closed port: it fails at once and the
        # macOS voice (its stand-ins here) answers "m4a:".
        cls.bridge = Bridge({"HOME": home, "XDG_DATA_HOME": data, "FENNICK_READ_ALOUD_HOST": "127.0.0.1:9"}).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.bridge.__exit__(None, None, None)
        cls.server.shutdown()
        cls.server.server_close()
        cls.tmp.cleanup()

    def call(self, method, path, body=None):
        return self.bridge.call(method, path, body)

    def project_file(self, pid):
        with open(os.path.join(self.data, "projects", pid, "project.json"), "rb") as f:
            return f.read()

    def test_projects(self):
        opened = [{"event": "mcp://open-project", "payload": {"project_id": "p_wrapped"}}, {"present": "main"}]
        # No wrapper, not opened: the flag is stored inside, nothing is sent.
        s, r = self.call("POST", "/projects", {"project_id": "p_plain", "title": "A", "open_in_studio": False,
                                               "z": {"b": 1, "a": [{"d": 1, "c": 2}]}})
        self.assertEqual((s, list(r)), (200, ["opened_in_studio", "project_id", "saved_path", "success"]))
        self.assertEqual((r["opened_in_studio"], r["project_id"], r["success"]), (False, "p_plain", True))
        raw = self.project_file("p_plain")
        self.assertEqual(r["saved_path"], os.path.join(self.data, "projects", "p_plain", "project.json"))
        doc = json.loads(raw)
        self.assertEqual(raw, json.dumps(doc, indent=2, sort_keys=True, ensure_ascii=False).encode())
        self.assertFalse(raw.endswith(b"\n"))
        self.assertTrue(doc["open_in_studio"] is False and doc["created_at"] == doc["updated_at"])
        self.assertRegex(doc["updated_at"], RFC3339)
        # Wrapped and opened; its created_at is kept.
        s, r = self.call("POST", "/projects", {"project": {"project_id": "p_wrapped", "created_at": "then",
                                                           "updated_at": "old"}})
        self.assertEqual((s, r["opened_in_studio"]), (200, True))
        self.assertEqual(self.bridge.take_lines(2), opened)
        doc = json.loads(self.project_file("p_wrapped"))
        self.assertEqual(doc["created_at"], "then")
        self.assertRegex(doc["updated_at"], RFC3339)
        # An id that is not text: a generated one, and the document carries it
        # as its text id (the studio opens the project by it).
        for given in (7, None, 5.5, [], {"a": 1}, True):
            with self.subTest(project_id=given):
                s, r = self.call("POST", "/projects", {"project": {"project_id": given}, "open_in_studio": False})
                self.assertEqual(s, 200)
                self.assertRegex(r["project_id"], r"^mcp_[0-9a-f]{12}$")
                d = json.loads(self.project_file(r["project_id"]))
                self.assertEqual(d, {"project_id": r["project_id"], "created_at": d["created_at"],
                                     "updated_at": d["created_at"]})
        # A project that is not an object is refused and nothing is saved.
        projects_dir = os.path.join(self.data, "projects")
        before = sorted(os.listdir(projects_dir))
        for body in ([3, {"b": 1}], None, 5, "text", {"project": [], "open_in_studio": False},
                     {"project": None, "project_id": "p_none"}):
            with self.subTest(body=body):
                self.assertEqual(self.call("POST", "/projects", json.dumps(body).encode()),
                                 (400, {"error": "Project must be a JSON object"}))
        self.assertEqual(sorted(os.listdir(projects_dir)), before)
        # Errors.
        s, r = self.call("POST", "/projects", b"{nope")
        self.assertEqual(s, 400)
        self.assertTrue(r["error"].startswith("Invalid JSON: "), r)
        # Ids the store refuses are the caller's fault: 400, nothing written.
        before = sorted(os.listdir(projects_dir))
        for bad in ("..", ".", "", "  ", "../x", "a/b", "a\\b", "a\u0000b", "/etc", "x" * 256):
            with self.subTest(project_id=bad):
                for body in ({"project_id": bad, "open_in_studio": False},
                             {"project": {"project_id": bad}, "open_in_studio": False}):
                    self.assertEqual(self.call("POST", "/projects", body),
                                     (400, {"error": "Invalid project id: " + json.dumps(bad)}))
        self.assertEqual(sorted(os.listdir(projects_dir)), before)
        # Listing and reading.
        s, r = self.call("GET", "/projects")
        self.assertEqual(s, 200)
        by_id = {p["project_id"]: p for p in r["projects"]}
        self.assertEqual(list(by_id["p_plain"]), ["aspect_ratio", "project_id", "scenes_count", "thumbnail_url",
                                                  "title", "updated_at", "visual_style"])
        self.assertEqual((by_id["p_plain"]["title"], by_id["p_plain"]["aspect_ratio"]), ("A", None))
        status, _, body = split_response(raw_request(
            self.bridge.port, b"GET /projects/p_plain HTTP/1.1\r\nAuthorization: Bearer %s\r\n\r\n"
            % self.bridge.token.encode()))
        self.assertEqual((status, body), (200, self.project_file("p_plain")))
        self.assertEqual(self.call("GET", "/projects/none"), (404, {"error": "project.json not found for id: none"}))
        self.assertEqual(self.call("GET", "/projects/")[0], 404)
        self.assertEqual(self.bridge.pending_lines(), [])

    def test_project_read_back_by_encoded_id(self):
        from urllib.parse import quote
        for pid in ("dự án có dấu cách", "a%41", "aA"):
            s, r = self.call("POST", "/projects", {"project_id": pid, "title": pid, "open_in_studio": False})
            self.assertEqual((s, r["project_id"]), (200, pid))
        cases = [
            (quote("dự án có dấu cách"), 200, "dự án có dấu cách"),  # decoded when the id as sent has none
            ("a%41", 200, "a%41"),  # the id as sent wins
            ("a%2541", 200, "a%41"),
            # Decoding never gets past the id checks.
            ("..%2F..%2Fetc", 404, "project.json not found for id: ..%2F..%2Fetc"),
            ("%2E%2E", 404, "project.json not found for id: %2E%2E"),
            ("x%00y", 404, "project.json not found for id: x%00y"),
            ("nobody%20here", 404, "project.json not found for id: nobody%20here"),
        ]
        for path_id, status, expected in cases:
            with self.subTest(path_id):
                s, r = self.call("GET", "/projects/" + path_id)
                if status == 200:
                    self.assertEqual((s, r["title"]), (200, expected))
                else:
                    self.assertEqual((s, r), (404, {"error": expected}))

    def test_speech(self):
        self.assertEqual(self.call("POST", "/tts/synthesize", {"text": "   "}), (400, {"error": "Missing 'text'"}))
        self.assertEqual(self.call("POST", "/tts/synthesize", {"text": 5}), (400, {"error": "Missing 'text'"}))
        s, r = self.call("POST", "/tts/synthesize", {"text": " xin chào bạn "})
        self.assertEqual(s, 200, r)
        self.assertEqual(list(r), ["audio_path", "duration_sec", "engine", "file_name", "project_id", "success",
                                   "voice"])
        self.assertRegex(r["file_name"], r"^tts_[0-9a-f]{8}\.mp3$")
        self.assertEqual((r["engine"], r["project_id"], r["voice"]), ("edge_tts_local", "mcp_shared_audio", "auto"))
        self.assertEqual(r["audio_path"], os.path.join(self.data, "projects", "mcp_shared_audio", "media",
                                                       r["file_name"]))
        self.assertGreater(os.path.getsize(r["audio_path"]), 100)
        self.assertGreater(r["duration_sec"], 0)
        self.assertEqual(round(r["duration_sec"], 2), r["duration_sec"])
        # The requested name comes back as asked; the store sanitises it.
        s, r = self.call("POST", "/tts/synthesize", {"text": "hi", "voice": "en-US-x", "rate": 1.5,
                                                     "project_id": "p_voice", "file_name": "a:b.mp3"})
        self.assertEqual((s, r["file_name"], r["voice"], r["project_id"]), (200, "a:b.mp3", "en-US-x", "p_voice"))
        self.assertTrue(r["audio_path"].endswith(os.path.join("p_voice", "media", "a_b.mp3")))
        s, r = self.call("POST", "/tts/synthesize", {"text": "hi", "project_id": ".."})
        self.assertEqual(s, 500)
        self.assertIn("..", r["error"])

    def test_matting_and_ingest(self):
        s, r = self.call("POST", "/media/matting", {"image_path": ""})
        self.assertEqual((s, r), (400, {"error": "Missing 'image_path'"}))
        s, r = self.call("POST", "/media/matting", {"image_path": self.picture_path})
        self.assertEqual(s, 200, r)
        self.assertEqual(list(r["result"]), ["cutout_url", "duration_ms", "height", "is_local", "width"])
        self.assertEqual((r["result"]["width"], r["result"]["height"]), (W, H))
        self.assertTrue(r["result"]["cutout_url"].startswith("data:image/png;base64,"))
        s, r = self.call("POST", "/media/matting", {"image_path": "/no/such.png"})
        self.assertEqual(s, 500)

        b64 = base64.b64encode(self.picture).decode()
        media = os.path.join(self.data, "projects", "p_media", "media")
        self.assertEqual(self.call("POST", "/media/ingest", {"project_id": "p_media", "url": "  "}),
                         (400, {"error": "Provide either 'url' or 'base64'"}))
        # Cut out: the picture's size and the cut-out's name from the file name.
        s, r = self.call("POST", "/media/ingest", {"project_id": "p_media", "base64": " " + b64 + " ",
                                                   "file_name": "photo.webp", "remove_bg": True})
        self.assertEqual((s, r), (200, {"cutout_path": os.path.join(media, "cutout_photo.png"), "height": H,
                                        "media_path": os.path.join(media, "photo.webp"), "project_id": "p_media",
                                        "remove_bg": True, "success": True, "width": W}))
        # The URL wins over base64; "true" as text is no request to cut out.
        s, r = self.call("POST", "/media/ingest", {"project_id": "p_media", "url": self.base_url + "/pic.png",
                                                   "base64": "!!!", "file_name": "dl.png", "remove_bg": "true"})
        self.assertEqual((s, r), (200, {"media_path": os.path.join(media, "dl.png"), "project_id": "p_media",
                                        "remove_bg": False, "success": True}))
        with open(os.path.join(media, "dl.png"), "rb") as f:
            self.assertEqual(f.read(), self.picture)
        # Defaults: the shared project and a generated name.
        s, r = self.call("POST", "/media/ingest", {"base64": b64})
        self.assertEqual((s, r["project_id"]), (200, "mcp_shared_media"))
        self.assertRegex(os.path.basename(r["media_path"]), r"^asset_[0-9a-f]{8}\.png$")
        # A cut-out that fails is a warning, not an error.
        s, r = self.call("POST", "/media/ingest", {"project_id": "p_media", "base64": base64.b64encode(b"text").decode(),
                                                   "file_name": "t.png", "remove_bg": True})
        self.assertEqual((s, list(r)), (200, ["matting_warning", "media_path", "project_id", "remove_bg", "success"]))
        self.assertFalse(r["remove_bg"])
        s, r = self.call("POST", "/media/ingest", {"url": self.base_url + "/missing.png"})
        self.assertEqual(s, 500)
        self.assertTrue(r["error"].startswith("Download failed: "), r)
        s, r = self.call("POST", "/media/ingest", {"base64": "@@@"})
        self.assertEqual(s, 500)
        self.assertTrue(r["error"].startswith("Base64 save failed: "), r)
        s, r = self.call("POST", "/media/ingest", b"[")
        self.assertEqual(s, 400)
        self.assertTrue(r["error"].startswith("Invalid JSON: "), r)

    def test_listing_with_a_large_project(self):
        # A 20 MB project saved by an agent, then many clients listing at
        # once: every one gets the whole, right listing.
        big = {"project_id": "p_big", "title": "Lớn", "updated_at": "x", "aspect_ratio": "16:9",
               "scenes": [{"image": "data:image/png;base64," + "Q" * (20 * 1024 * 1024)}, {"n": list(range(1000))}]}
        s, r = self.call("POST", "/projects", {"project": big, "open_in_studio": False})
        self.assertEqual(s, 200, r)
        self.assertGreater(os.path.getsize(r["saved_path"]), 20 * 1024 * 1024)
        results = []

        def list_once():
            results.append(self.call("GET", "/projects"))

        clients = [threading.Thread(target=list_once) for _ in range(16)]
        for c in clients:
            c.start()
        for c in clients:
            c.join(timeout=120)
        self.assertEqual(len(results), 16)
        for status, body in results:
            self.assertEqual(status, 200)
            entry = {p["project_id"]: p for p in body["projects"]}["p_big"]
            self.assertEqual((entry["title"], entry["scenes_count"], entry["aspect_ratio"]), ("Lớn", 2, "16:9"))

    def test_studio_requests(self):
        missing = (400, {"error": "Missing 'project_id'"})
        for path in ("/studio/open", "/studio/export"):
            for body in (b"not json", {"project_id": ""}, {"project_id": 3}, [1]):
                with self.subTest(path=path, body=body):
                    self.assertEqual(self.call("POST", path, body), missing)
        self.assertEqual(self.call("POST", "/studio/open", {"project_id": " p "}),
                         (200, {"project_id": " p ", "success": True}))
        self.assertEqual(self.call("POST", "/studio/export", {"project_id": "p"}),
                         (200, {"project_id": "p", "status": "export_triggered", "success": True}))
        self.assertEqual(self.call("POST", "/studio/export", {"project_id": "p", "output_path": "/tmp/o.mp4",
                                                              "quality": "4k"})[0], 200)
        self.assertEqual(self.bridge.take_lines(6), [
            {"event": "mcp://open-project", "payload": {"project_id": " p "}}, {"present": "main"},
            {"event": "mcp://export-project", "payload": {"output_path": None, "project_id": "p", "quality": "1080p"}},
            {"present": "main"},
            {"event": "mcp://export-project", "payload": {"output_path": "/tmp/o.mp4", "project_id": "p",
                                                          "quality": "4k"}},
            {"present": "main"}])
        for method, path in (("POST", "/nothing"), ("GET", "/studio/open"), ("DELETE", "/projects/p")):
            self.assertEqual(self.call(method, path), (404, {"error": "Not found"}))


class MattingInputFirstTest(unittest.TestCase):
    def test_bad_input_answers_before_the_model_is_fetched(self):
        hits = []

        class ModelServer(BaseHTTPRequestHandler):
            def do_GET(self):
                hits.append(self.path)
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        server = ThreadingHTTPServer(("127.0.0.1", 0), ModelServer)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        with tempfile.TemporaryDirectory(prefix="fennick-nomodel-") as home:
            env = {"HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"),
                   "FENNICK_MATTING_MODEL_URL": "http://127.0.0.1:%d/u2netp.onnx" % server.server_address[1]}
            with Bridge(env) as b:
                s, r = b.call("POST", "/media/matting", {"image_path": "/no/such.png"})
                self.assertEqual(s, 500)
                self.assertTrue(r["error"].startswith("Base64 decode error: "), r)
                s, r = b.call("POST", "/media/matting", {"image_path": "data:image/png;base64,aGVsbG8="})
                self.assertEqual(s, 500)
                self.assertTrue(r["error"].startswith("Failed to decode image: "), r)
                self.assertEqual(hits, [])
                # A real picture does ask for the model (which this server
                # does not have).
                picture = os.path.join(home, "src.png")
                encode("png", picture)
                s, r = b.call("POST", "/media/matting", {"image_path": picture})
                self.assertEqual(s, 500, r)
                self.assertGreaterEqual(len(hits), 1)


if __name__ == "__main__":
    unittest.main()
