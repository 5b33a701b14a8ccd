"""The project store's commands, black-box through the real dispatcher, on a
temporary HOME and a loopback HTTP server."""
import base64
import http.server
import json
import os
import stat
import threading
import time
import unittest
import urllib.parse

from fennick_test import TempHome, invoke, invoke_lines, request

APP = "com.orlune.fennick"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    PAYLOAD = bytes(range(256)) * 64

    def do_GET(self):
        path = self.path
        if path.startswith("/hop/"):
            left = int(path[5:])
            self.send_response(302)
            self.send_header("Location", "/hop/%d" % (left - 1) if left > 0 else "/file.bin")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        routes = {
            "/file.bin": (200, self.PAYLOAD, "application/octet-stream"),
            "/typed": (200, b"ID3tag", "audio/mpeg; charset=binary"),
            "/untyped": (200, b"<svg/>", None),
            "/error": (500, b"boom", "text/plain"),
        }
        status, body, ctype = routes.get(path, (404, b"not here", "text/plain"))
        self.send_response(status)
        if ctype:
            self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class StoreCase(unittest.TestCase):
    def setUp(self):
        self.home = TempHome().__enter__()
        self.addCleanup(self.home.__exit__, None, None, None)
        self.data = os.path.join(self.home.path, ".local", "share", APP)
        self.projects = os.path.join(self.data, "projects")

    def call(self, cmd, args=None, **kw):
        return invoke(cmd, args, env=self.home.env, **kw)

    def calls(self, reqs):
        answers, _, _, proc = invoke_lines(reqs, env=self.home.env)
        return answers, proc.log_lines

    def ok(self, cmd, args=None, **kw):
        a = self.call(cmd, args, **kw)
        self.assertTrue(a["ok"], a)
        return a["value"]

    def err(self, cmd, args=None, **kw):
        a = self.call(cmd, args, **kw)
        self.assertFalse(a["ok"], a)
        return a["error"]

    def media(self, project, name=""):
        return os.path.join(self.projects, project, "media", name)

    def write(self, path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


class DocumentsTest(StoreCase):
    def test_a_save_removes_old_drafts(self):
        folder = os.path.join(self.projects, "d")
        old, young = (os.path.join(folder, ".project-%s.json.tmp" % n) for n in ("0" * 8, "1" * 8))
        for path in (old, young):
            self.write(path, b"{")
        os.utime(old, (time.time() - 3600, time.time() - 3600))
        self.ok("save_project_json_file", {"projectId": "d", "jsonData": "{}"})
        self.assertEqual(sorted(os.listdir(folder)), sorted(["project.json", os.path.basename(young)]))

    def test_save_load_list_delete(self):
        self.assertEqual(self.ok("list_local_project_files"), [])
        docs = {
            "old": {"title": "Cũ", "updated_at": "2024-01-01T00:00:00.000Z", "scenes": [{}, {}],
                    "visual_style": "neon", "aspect_ratio": "9:16", "thumbnail_url": "t.png"},
            "new": {"title": "Mới", "updated_at": "2024-03-01T00:00:00.000Z", "cover_url": "c.png"},
            "blank": {"title": "B"},
        }
        answers, logs = self.calls([request(k, "save_project_json_file", {"projectId": k, "jsonData": json.dumps(v)})
                                    for k, v in docs.items()])
        for k in docs:
            self.assertEqual(answers[json.dumps(k)]["value"], os.path.join(self.projects, k, "project.json"))
        self.assertEqual(sorted(logs), sorted("💾 [ProjectManager] Saved project.json (%d bytes) -> %s" % (
            len(json.dumps(v).encode()), os.path.join(self.projects, k, "project.json")) for k, v in docs.items()))

        # Things the listing leaves out, and a top level that is not an object.
        self.write(os.path.join(self.projects, "a-file"), b"{}")
        os.makedirs(os.path.join(self.projects, "no-doc"))
        self.write(os.path.join(self.projects, "broken", "project.json"), b'{"title": ')
        self.write(os.path.join(self.projects, "latin1", "project.json"), b'{"title": "caf\xe9"}')
        os.symlink(os.path.join(self.projects, "new"), os.path.join(self.projects, "link-to-new"))
        self.write(os.path.join(self.projects, ".array", "project.json"), b"[]")
        self.assertTrue(self.ok("save_project_json_file", {"projectId": "text", "jsonData": "không phải JSON"}))

        listing = self.ok("list_local_project_files")
        self.assertEqual([p["project_id"] for p in listing][:2], ["new", "old"])
        self.assertEqual(listing[1], {"project_id": "old", "title": "Cũ", "visual_style": "neon",
                                      "aspect_ratio": "9:16", "updated_at": "2024-01-01T00:00:00.000Z",
                                      "scenes_count": 2, "thumbnail_url": "t.png"})
        self.assertEqual(listing[0]["thumbnail_url"], "c.png")
        # Empty updated_at sorts last; those keep the folder's order.
        rest = [p["project_id"] for p in listing[2:]]
        fs_order = [n for n in os.listdir(self.projects) if n in ("blank", ".array")]
        self.assertEqual(rest, fs_order)
        self.assertEqual(next(p for p in listing if p["project_id"] == ".array"),
                         {"project_id": ".array", "title": "Untitled Project", "visual_style": None,
                          "aspect_ratio": None, "updated_at": "", "scenes_count": 0, "thumbnail_url": None})
        self.assertEqual(list(listing[0].keys()), ["project_id", "title", "visual_style", "aspect_ratio",
                                                   "updated_at", "scenes_count", "thumbnail_url"])

        self.assertEqual(self.ok("load_project_json_file", {"projectId": " text "}), "không phải JSON")
        self.assertEqual(self.err("load_project_json_file", {"projectId": " nope"}),
                         "project.json not found for id:  nope")
        self.assertTrue(self.err("load_project_json_file", {"projectId": "latin1"})
                        .startswith("Failed to read project.json: "))

        # Delete: a link goes, its target stays; a missing project is no error.
        answers, logs = self.calls([request(1, "delete_project_dir", {"projectId": "link-to-new"}),
                                    request(2, "delete_project_dir", {"projectId": "never"})])
        self.assertEqual([answers["1"]["value"], answers["2"]["value"]], [None, None])
        self.assertEqual(logs, ["🗑️ [ProjectManager] Deleted project folder -> " +
                                os.path.join(self.projects, "link-to-new")])
        self.assertFalse(os.path.lexists(os.path.join(self.projects, "link-to-new")))
        self.assertTrue(os.path.isfile(os.path.join(self.projects, "new", "project.json")))
        self.assertIsNone(self.ok("delete_project_dir", {"projectId": "old"}))
        self.assertFalse(os.path.exists(os.path.join(self.projects, "old")))

    def test_folder_commands_and_id_rule(self):
        path = self.ok("get_project_dir", {"projectId": "  abc  "})
        self.assertEqual(path, os.path.join(self.projects, "abc"))
        self.assertEqual(self.ok("get_project_dir", {"projectId": "abc"}), path)
        self.assertEqual(self.ok("get_project_media_dir", {"projectId": "abc"}), os.path.join(path, "media"))
        self.assertTrue(os.path.isdir(os.path.join(path, "media")))

        commands = [("get_project_dir", {}), ("save_project_json_file", {"jsonData": "{}"}),
                    ("load_project_json_file", {}), ("delete_project_dir", {}),
                    ("save_project_media_base64", {"fileName": "a", "base64Data": ""}),
                    ("copy_file_to_project_media", {"sourcePath": "/etc/hostname", "targetFileName": "h"}),
                    ("download_project_media_file", {"url": "http://127.0.0.1:1/", "fileName": "a"}),
                    ("find_project_voice_file", {})]
        bad_ids = ["", "  ", ".", "..", "../x", "a/b", "a\\b", "a\u0000b", "/tmp", "x" * 256]
        reqs = []
        for i, (cmd, extra) in enumerate(commands):
            for j, bad in enumerate(bad_ids):
                reqs.append(request([i, j], cmd, dict(extra, projectId=bad)))
        answers, logs = self.calls(reqs)
        for i, (cmd, _) in enumerate(commands):
            for j, bad in enumerate(bad_ids):
                self.assertEqual(answers[json.dumps([i, j])]["error"], "Invalid project id: " + json.dumps(bad),
                                 (cmd, bad))
        self.assertEqual(logs, [])
        self.assertEqual(sorted(os.listdir(self.projects)), ["abc"])

        # A data folder that cannot hold folders: the cause is named.
        self.write(os.path.join(self.data, "projects2"), b"")
        os.rename(self.projects, os.path.join(self.data, "moved"))
        os.rename(os.path.join(self.data, "projects2"), self.projects)
        self.assertEqual(self.err("get_project_dir", {"projectId": "x"}),
                         "Failed to create project dir: Not a directory (os error 20)")
        self.assertEqual(self.err("get_project_media_dir", {"projectId": "x"}),
                         "Failed to create project media dir: Not a directory (os error 20)")


class LinksTest(StoreCase):
    """Writes never follow a symbolic link out of the data folder."""

    def test_linked_project_folder_media_folder_and_media_name_are_refused(self):
        outside = os.path.join(self.home.path, "outside")
        os.makedirs(os.path.join(outside, "media"))
        victim = os.path.join(self.home.path, "victim.bin")
        self.write(victim, b"keep")
        os.makedirs(self.projects)
        os.symlink(outside, os.path.join(self.projects, "evil"))
        self.write(self.media("real", "seed"), b"")
        os.makedirs(os.path.join(self.projects, "half"))
        os.symlink(os.path.join(outside, "media"), os.path.join(self.projects, "half", "media"))
        os.symlink(victim, self.media("real", "clip.mp4"))
        os.symlink(os.path.join(self.home.path, "dangling.bin"), self.media("real", "new.mp4"))
        source = os.path.join(self.home.path, "source.bin")
        self.write(source, b"copied")
        b64 = base64.b64encode(b"bytes").decode()

        link = "a symbolic link is in the way"
        folder_cases = [
            ("save_project_json_file", {"jsonData": "{}"}, "Failed to create project dir: "),
            ("get_project_dir", {}, "Failed to create project dir: "),
            ("get_project_media_dir", {}, "Failed to create project media dir: "),
            ("save_project_media_bytes", {"fileName": "a.bin", "data": [1, 2]}, "Failed to create media dir: "),
            ("save_project_media_base64", {"fileName": "a.bin", "base64Data": b64}, "Failed to create media dir: "),
            ("copy_file_to_project_media", {"sourcePath": source, "targetFileName": "a.bin"},
             "Failed to create media dir: "),
        ]
        reqs = []
        for project in ("evil", "half"):
            for i, (cmd, args, _) in enumerate(folder_cases):
                if project == "half" and cmd in ("save_project_json_file", "get_project_dir"):
                    continue
                reqs.append(request([project, i], cmd, dict(args, projectId=project)))
        for name in ("clip.mp4", "new.mp4"):
            reqs += [request([name, "bytes"], "save_project_media_bytes",
                             {"projectId": "real", "fileName": name, "data": [1, 2]}),
                     request([name, "base64"], "save_project_media_base64",
                             {"projectId": "real", "fileName": name, "base64Data": b64}),
                     request([name, "copy"], "copy_file_to_project_media",
                             {"projectId": "real", "sourcePath": source, "targetFileName": name})]
        answers, _ = self.calls(reqs)
        for project in ("evil", "half"):
            for i, (cmd, _, prefix) in enumerate(folder_cases):
                key = json.dumps([project, i])
                if key in answers:
                    self.assertEqual(answers[key].get("error"), prefix + link, (project, cmd))
        for name in ("clip.mp4", "new.mp4"):
            for how, prefix in (("bytes", "Failed to create media file: "),
                                ("base64", "Failed to create media file: "),
                                ("copy", "Failed to copy file to project media: ")):
                self.assertEqual(answers[json.dumps([name, how])].get("error"), prefix + link, (name, how))
        # Raw slices, both the first and a later one.
        for offset, prefix in (("0", "Failed to create media file: "), ("5", "Failed to open media file for append: ")):
            a = self.call("write_project_media_chunk", raw=b"xyz",
                          headers={"x-project-id": "real", "x-file-name": "clip.mp4", "x-offset": offset})
            self.assertEqual(a.get("error"), prefix + link, offset)
        # Nothing appeared outside, the linked file is untouched.
        self.assertEqual(sorted(os.listdir(outside)), ["media"])
        self.assertEqual(os.listdir(os.path.join(outside, "media")), [])
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), b"keep")
        self.assertFalse(os.path.lexists(os.path.join(self.home.path, "dangling.bin")))
        # A real project beside them is written as before.
        self.assertEqual(self.ok("save_project_media_bytes", {"projectId": "real", "fileName": "ok.bin", "data": [7]}),
                         self.media("real", "ok.bin"))
        self.assertTrue(self.ok("save_project_json_file", {"projectId": "real", "jsonData": "{}"}))


class MediaTest(StoreCase):
    def chunk(self, data, headers):
        return self.call("write_project_media_chunk", raw=data, headers=headers)

    def test_chunked_upload_reassembles_and_checks_headers(self):
        data = os.urandom(700_000)
        slices = [data[i:i + 250_000] for i in range(0, len(data), 250_000)]
        offset = 0
        for s in slices:
            a = self.chunk(s, {"X-Project-Id": "p", "x-file-name": "voice%20one.mp3", "x-offset": str(offset)})
            self.assertEqual(a, {"id": 1, "ok": True, "value": self.media("p", "voice one.mp3")})
            offset += len(s)
        with open(self.media("p", "voice one.mp3"), "rb") as f:
            self.assertEqual(f.read(), data)
        # Offset 0 starts again; "+8" appends.
        self.chunk(b"ab", {"x-project-id": "p", "x-file-name": "voice%20one.mp3", "x-offset": "0"})
        self.chunk(b"cd", {"x-project-id": "p", "x-file-name": "voice%20one.mp3", "x-offset": "+8"})
        with open(self.media("p", "voice one.mp3"), "rb") as f:
            self.assertEqual(f.read(), b"abcd")

        good = {"x-project-id": "p", "x-file-name": "f.bin", "x-offset": "0"}
        cases = [(dict(good, **{"x-offset": v}), "Invalid x-offset") for v in ["-1", "1.5", "", " 1", "0x10"]]
        cases += [({k: v for k, v in good.items() if k != name}, "Missing header: " + name) for name in good]
        cases += [({}, "Missing header: x-project-id"),
                  (dict(good, **{"x-file-name": "caf\u00e9"}), "Missing header: x-file-name"),
                  (dict(good, **{"x-offset": "5", "x-file-name": "nothing.bin"}),
                   "Failed to open media file for append: No such file or directory (os error 2)"),
                  (dict(good, **{"x-file-name": "%2E%2E"}), "Failed to create media file: Is a directory (os error 21)"),
                  # A NUL would cut the name short and overwrite another file.
                  (dict(good, **{"x-file-name": "f.bin%00x"}),
                   "Failed to create media file: Invalid argument (os error 22)")]
        reqs = [request(i, "write_project_media_chunk", raw=b"x", headers=h) for i, (h, _) in enumerate(cases)]
        reqs.append(request("json", "write_project_media_chunk", {"projectId": "p"}))
        reqs += [request(n, "write_project_media_chunk", raw=b"z", headers=dict(good, **{"x-file-name": n}))
                 for n in ["a%2Fb.mp4", "%FF.bin"]]
        answers, logs = self.calls(reqs)
        for i, (_, want) in enumerate(cases):
            self.assertEqual(answers[str(i)]["error"], want, cases[i][0])
        self.assertEqual(answers['"json"']["error"], "write_project_media_chunk expects a raw binary body")
        self.assertEqual(answers['"a%2Fb.mp4"']["value"], self.media("p", "a_b.mp4"))
        self.assertEqual(answers['"%FF.bin"']["value"], self.media("p", "%FF.bin"))
        self.assertFalse(os.path.exists(self.media("p", "nothing.bin")))
        self.assertEqual(logs, [])  # slices are not logged

    def test_bytes_and_base64_forms(self):
        payload = bytes([0, 1, 127, 128, 255])
        b64 = base64.b64encode(payload).decode()
        answers, logs = self.calls([
            request("bytes", "save_project_media_bytes", {"projectId": "p", "fileName": " a:b.bin ", "data": list(payload)}),
            request("bare", "save_project_media_base64", {"projectId": "p", "fileName": "bare.bin", "base64Data": b64}),
            request("url", "save_project_media_base64",
                    {"projectId": "p", "fileName": "url.mp3", "base64Data": "data:audio/mpeg;base64," + b64}),
            request("bad", "save_project_media_base64", {"projectId": "p", "fileName": "bad.bin", "base64Data": "@@@@"}),
            request("range", "save_project_media_bytes", {"projectId": "p", "fileName": "r.bin", "data": [1, 256]}),
            request("empty", "save_project_media_bytes", {"projectId": "p", "fileName": "  ", "data": []}),
            request("nul", "save_project_media_bytes", {"projectId": "p", "fileName": "bare.bin\u0000x", "data": [9]}),
        ])
        for key, name in [("bytes", "a_b.bin"), ("bare", "bare.bin"), ("url", "url.mp3")]:
            self.assertEqual(answers[json.dumps(key)]["value"], self.media("p", name))
            with open(self.media("p", name), "rb") as f:
                self.assertEqual(f.read(), payload)
        self.assertEqual(answers['"bad"']["error"], "Base64 decode error: Invalid symbol 64, offset 0.")
        self.assertEqual(answers['"range"']["error"], "invalid args `data` for command `save_project_media_bytes`: "
                                                      "invalid value: integer `256`, expected u8")
        self.assertEqual(answers['"empty"']["error"], "Failed to create media file: Is a directory (os error 21)")
        self.assertEqual(answers['"nul"']["error"], "Failed to create media file: Invalid argument (os error 22)")
        self.assertEqual(sorted(os.listdir(self.media("p"))), ["a_b.bin", "bare.bin", "url.mp3"])
        self.assertEqual(sorted(logs), sorted("💾 [ProjectManager] Saved media bytes (5 bytes) -> " + self.media("p", n)
                                              for n in ["a_b.bin", "bare.bin", "url.mp3"]))

    def test_copy_and_copy_onto_itself(self):
        src = os.path.join(self.home.path, "in", "clip.mov")
        self.write(src, b"movie")
        os.chmod(src, 0o751)
        answers, logs = self.calls([request(1, "copy_file_to_project_media",
                                            {"projectId": "p", "sourcePath": src, "targetFileName": "c.mov"})])
        target = self.media("p", "c.mov")
        self.assertEqual(answers["1"]["value"], target)
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o751)
        self.assertEqual(logs, ["💾 [ProjectManager] Copied media: %s -> %s" % (src, target)])

        link = os.path.join(self.home.path, "in", "link.mov")
        os.symlink(target, link)
        dotted = os.path.join(self.projects, "p", "media", "..", "media", ".", "c.mov")
        reqs = [request(i, "copy_file_to_project_media", {"projectId": "p", "sourcePath": s, "targetFileName": "c.mov"})
                for i, s in enumerate([target, link, dotted, self.media("p", "") + "/c.mov"])]
        answers, logs = self.calls(reqs)
        for i in range(4):
            self.assertEqual(answers[str(i)]["value"], target)
        self.assertEqual(logs, [])
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"movie")
        # asked again under another name, a file of the folder stays its one copy
        answers, logs = self.calls([request(1, "copy_file_to_project_media",
                                            {"projectId": "p", "sourcePath": target,
                                             "targetFileName": "scene_1_video_" + target.replace("/", "_")})])
        self.assertEqual((answers["1"]["value"], logs), (target, []))
        self.assertEqual(os.listdir(self.media("p", "")), ["c.mov"])

        missing = os.path.join(self.home.path, "none.mov")
        self.assertEqual(self.err("copy_file_to_project_media",
                                  {"projectId": "q", "sourcePath": missing, "targetFileName": "x"}),
                         "Source file does not exist: " + missing)
        self.assertFalse(os.path.exists(os.path.join(self.projects, "q")))
        self.assertTrue(self.err("copy_file_to_project_media",
                                 {"projectId": "p", "sourcePath": os.path.join(self.home.path, "in"),
                                  "targetFileName": "d"}).startswith("Failed to copy file to project media: "))

    def test_master_voice_file(self):
        self.assertIsNone(self.ok("find_project_voice_file", {"projectId": "p"}))
        for n in ["scene_1.mp4", "cover.png"]:
            self.write(self.media("p", n), b"x")
        self.assertIsNone(self.ok("find_project_voice_file", {"projectId": "p"}))
        self.write(self.media("p", "Project_Voice.wav"), b"x")
        self.write(self.media("p", "voice_audio_1700000000000_voice_narration.mp3"), b"x")
        os.makedirs(self.media("p", "zz_voice_audio_folder"))
        answers, logs = self.calls([request(1, "find_project_voice_file", {"projectId": "p"})])
        want = self.media("p", "voice_audio_1700000000000_voice_narration.mp3")
        self.assertEqual(answers["1"]["value"], want)
        self.assertEqual(logs, ["🎙️ [ProjectManager] Found master voice file for p: " + want])


class NetworkTest(StoreCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base = "http://127.0.0.1:%d" % cls.server.server_address[1]

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def test_downloads(self):
        self.write(self.media("p", "keep.bin"), b"old")
        reqs = [request("ok", "download_project_media_file", {"projectId": "p", "url": self.base + "/file.bin",
                                                             "fileName": "a?.bin"}),
                request("chain", "download_project_media_file", {"projectId": "p", "url": self.base + "/hop/8",
                                                                "fileName": "chain.bin"}),
                request("404", "download_project_media_file", {"projectId": "p", "url": self.base + "/gone",
                                                              "fileName": "keep.bin"}),
                request("loop", "download_project_media_file", {"projectId": "p", "url": self.base + "/hop/10",
                                                               "fileName": "keep.bin"}),
                request("scheme", "download_project_media_file", {"projectId": "p", "url": "file:///etc/hostname",
                                                                 "fileName": "keep.bin"})]
        answers, logs = self.calls(reqs)
        for key, name in [("ok", "a_.bin"), ("chain", "chain.bin")]:
            self.assertEqual(answers[json.dumps(key)]["value"], self.media("p", name))
            with open(self.media("p", name), "rb") as f:
                self.assertEqual(f.read(), Handler.PAYLOAD)
        self.assertEqual(answers['"404"']["error"], "HTTP error 404 Not Found: %s/gone" % self.base)
        self.assertTrue(answers['"loop"']["error"].startswith("Download error: "), answers['"loop"'])
        self.assertTrue(answers['"scheme"']["error"].startswith("Download error: "), answers['"scheme"'])
        with open(self.media("p", "keep.bin"), "rb") as f:
            self.assertEqual(f.read(), b"old")  # failed downloads leave the target alone
        self.assertEqual(sorted(os.listdir(self.media("p"))), ["a_.bin", "chain.bin", "keep.bin"])
        ok_lines = ["📥 [ProjectManager] Downloading remote media: %s/file.bin -> a?.bin" % self.base,
                    "💾 [ProjectManager] Saved media bytes (%d bytes) -> %s" % (len(Handler.PAYLOAD), self.media("p", "a_.bin")),
                    "✅ [ProjectManager] Downloaded & persisted media: " + self.media("p", "a_.bin")]
        mine = [l for l in logs if "a?.bin" in l or "a_.bin" in l]
        self.assertEqual(mine, ok_lines)

    def test_fetch_url_as_base64(self):
        cases = {"/typed": (True, "data:audio/mpeg; charset=binary;base64," + base64.b64encode(b"ID3tag").decode()),
                 "/untyped": (True, "data:image/jpeg;base64," + base64.b64encode(b"<svg/>").decode()),
                 "/hop/2": (True, "data:application/octet-stream;base64," + base64.b64encode(Handler.PAYLOAD).decode()),
                 "/error": (False, "HTTP error 500 Internal Server Error"),
                 "/gone": (False, "HTTP error 404 Not Found")}
        answers, logs = self.calls([request(p, "fetch_url_as_base64", {"url": self.base + p}) for p in cases])
        for p, (ok, want) in cases.items():
            a = answers[json.dumps(p)]
            self.assertEqual((a["ok"], a.get("value", a.get("error"))), (ok, want), p)
        self.assertTrue(self.err("fetch_url_as_base64", {"url": "http://127.0.0.1:1/x"}).startswith("Fetch error: "))
        self.assertEqual(logs, [])


class ReadFileTest(StoreCase):
    def test_url_forms_and_mime_types(self):
        folder = os.path.join(self.home.path, "my files")
        files = {"clip.mp4": b"mp4", "Pic.PNG": b"png", "a b.wav": b"wav", "x.heic": b"heic", "noext": b"n"}
        for n, d in files.items():
            self.write(os.path.join(folder, n), d)
        quoted = urllib.parse.quote(os.path.join(folder, "clip.mp4"))
        cases = {
            "asset://localhost/" + quoted: ("video/mp4", b"mp4"),
            "http://asset.localhost" + quoted: ("video/mp4", b"mp4"),
            "asset://" + quoted.lstrip("/"): ("video/mp4", b"mp4"),
            "file://" + os.path.join(folder, "Pic.PNG"): ("image/png", b"png"),
            os.path.join(folder, "a%20b.wav"): ("audio/wav", b"wav"),
            "  " + os.path.join(folder, "x.heic") + " ": ("application/octet-stream", b"heic"),
            os.path.join(folder, "noext"): ("application/octet-stream", b"n"),
        }
        answers, logs = self.calls([request(i, "read_file_as_base64", {"filePath": p}) for i, p in enumerate(cases)])
        for i, (p, (mime, data)) in enumerate(cases.items()):
            self.assertEqual(answers[str(i)]["value"], "data:%s;base64,%s" % (mime, base64.b64encode(data).decode()), p)
        self.assertEqual(logs, [])
        missing = "file://" + os.path.join(folder, "gone%20away.mp4")
        self.assertEqual(self.err("read_file_as_base64", {"filePath": missing}),
                         "File does not exist: " + os.path.join(folder, "gone away.mp4"))
        self.assertEqual(self.err("read_file_as_base64", {"filePath": folder}),
                         "Failed to read file bytes: Is a directory (os error 21)")
        # A FIFO would block the worker for ever, /dev/zero grow without end.
        fifo = os.path.join(folder, "pipe.mp4")
        os.mkfifo(fifo)
        for path in (fifo, "/dev/zero"):
            self.assertEqual(self.err("read_file_as_base64", {"filePath": path}),
                             "Failed to read file bytes: not a regular file")


if __name__ == "__main__":
    unittest.main()
