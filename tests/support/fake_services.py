"""Outside services for window tests, on 127.0.0.1: the account service's REST
endpoints (password sign-in, lookup, token refresh) as its SDK reaches them
through the emulator setting, the maker's cloud library (projects, files,
upload, delete; whole project documents to open, update (a new one kept) and
delete; the template list) with media served in byte ranges, as the web
view's player needs, and the AI video road (narration as an audio job answering a served
sound, a made project "processing" for a few polls before it is "completed",
its updates, the image providers). The page reaches them through the studio's
test script, which stands `__FENNICK_TEST_SERVICES__` on the window before
the page runs.

    with FakeServices(email="lin@example.com", password="pw") as fake:
        fake.projects = [{"project_id": "p1", "title": "One"}]
        fake.files["audio"] = [...]
        script = "window.__FENNICK_TEST_SERVICES__ = %s;" % json.dumps(fake.page_services())
"""
import base64
import email.parser
import email.policy
import http.server
import json
import re
import threading
import time
from urllib.parse import parse_qs, urlparse


def _b64(v):
    return base64.urlsafe_b64encode(json.dumps(v).encode()).rstrip(b"=").decode()


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def _cors(self):
        self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin") or "*")
        self.send_header("Access-Control-Allow-Credentials", "true")
        self.send_header("Vary", "Origin")

    def _send(self, status, body, ctype="application/json", extra=None):
        data = body if isinstance(body, bytes) else json.dumps(body).encode()
        self.send_response(status)
        self._cors()
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def do_OPTIONS(self):
        self.send_response(204)
        self._cors()
        self.send_header("Access-Control-Allow-Methods", "GET, POST, PATCH, DELETE, OPTIONS")
        self.send_header("Access-Control-Allow-Headers", self.headers.get("Access-Control-Request-Headers") or "*")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def _body(self):
        return self.rfile.read(int(self.headers.get("Content-Length") or 0))

    def do_GET(self):
        fake = self.server.fake
        url = urlparse(self.path)
        q = {k: v[0] for k, v in parse_qs(url.query).items()}
        fake.record("GET", url.path, q, self.headers.get("Authorization"))
        if url.path == "/api/ai/motion/image-providers":
            return self._send(200, {"success": True, "providers": [{"id": "gemini", "name": "Gemini", "enabled": True},
                                                                    {"id": "openai", "name": "OpenAI", "enabled": False}]})
        m = re.match(r"^/api/ai/motion/audio-job/(.+)$", url.path)
        if m and m.group(1) in fake.audio_jobs:
            return self._send(200, fake.poll_audio_job(m.group(1)))
        m = re.match(r"^/api/ai/motion/project/(.+)$", url.path)
        if m and m.group(1) in fake.made:
            return self._send(200, {"success": True, "project": fake.poll_project(m.group(1))})
        if m and m.group(1) in fake.documents:
            return self._send(200, {"success": True, "project": fake.documents[m.group(1)]})
        if url.path == "/api/ai/motion/templates":
            return self._send(200, {"success": True, "templates": fake.templates, "total": len(fake.templates)})
        if url.path == "/api/ai/motion/projects":
            return self._send(200, {"projects": fake.projects, "total": len(fake.projects), "has_more": False})
        if url.path == "/api/library/files":
            return self._send(200, fake.files.get(q.get("category", ""), []))
        m = re.match(r"^/media/(.+)$", url.path)
        if m and m.group(1) in fake.media:
            return self._media(fake.media[m.group(1)], m.group(1))
        self._send(404, {"detail": "not found"})

    do_HEAD = do_GET

    def _media(self, data, name=""):
        kind = ("audio/mpeg" if name.endswith(".mp3") else "image/png" if name.endswith(".png")
                else "video/mp4" if name.endswith(".mp4") else "audio/wav")
        rng = re.match(r"bytes=(\d*)-(\d*)", self.headers.get("Range") or "")
        if not rng:
            return self._send(200, data, kind, {"Accept-Ranges": "bytes"})
        start = int(rng.group(1) or 0)
        end = int(rng.group(2)) if rng.group(2) else len(data) - 1
        end = min(end, len(data) - 1)
        self._send(206, data[start:end + 1], kind,
                   {"Accept-Ranges": "bytes", "Content-Range": "bytes %d-%d/%d" % (start, end, len(data))})

    def do_DELETE(self):
        fake = self.server.fake
        url = urlparse(self.path)
        fake.record("DELETE", url.path, {}, self.headers.get("Authorization"))
        m = re.match(r"^/api/library/files/(.+)$", url.path)
        if m:
            for cat, files in fake.files.items():
                fake.files[cat] = [f for f in files if f.get("library_id") != m.group(1)]
            return self._send(200, {"success": True})
        m = re.match(r"^/api/ai/motion/project/(.+)$", url.path)
        if m and fake.delete_project(m.group(1)):
            return self._send(200, {"success": True, "message": "deleted"})
        self._send(404, {"detail": "not found"})

    def do_PATCH(self):
        fake = self.server.fake
        url = urlparse(self.path)
        changes = self._json(self._body())
        # the document is large: what was changed is enough to see
        fake.record("PATCH", url.path, sorted(changes), self.headers.get("Authorization"))
        m = re.match(r"^/api/ai/motion/project/(.+)$", url.path)
        if m and m.group(1) in fake.made:
            return self._send(200, {"success": True, "project": fake.update_project(m.group(1), changes)})
        # the cloud keeps a project the page made itself on its first update
        if m:
            return self._send(200, {"success": True, "project": fake.store_project(m.group(1), changes)})
        self._send(404, {"detail": "not found"})

    def do_POST(self):
        fake = self.server.fake
        url = urlparse(self.path)
        body = self._body()
        if url.path.startswith("/identitytoolkit.googleapis.com/") or url.path.startswith("/securetoken.googleapis.com/"):
            return self._account(url.path.rsplit("/", 1)[-1], body)
        fields = self._json(body) if (self.headers.get("Content-Type") or "").startswith("application/json") else self._form(body)
        fake.record("POST", url.path, fields, self.headers.get("Authorization"))
        if url.path == "/api/ai/motion/generate-script-audio":
            if fake.narration not in fake.media:
                return self._send(503, {"detail": "no narration to answer with"})
            return self._send(200, {"success": True, "job_id": fake.start_audio_job(fields), "status": "queued"})
        if url.path == "/api/ai/motion/generate-scenes":
            return self._send(200, {"success": True, "project": fake.make_project(fields)})
        if url.path == "/api/library/upload":
            name = fields.get("file", "")
            stored = {"library_id": "up-%d" % len(fake.seen), "filename": name, "category": "audio",
                      "file_url": fake.url + "/media/" + name, "file_size": len(fake.uploads.get(name, b"")),
                      "uploaded_at": "2026-03-02T09:00:00Z"}
            fake.files.setdefault("audio", []).insert(0, stored)
            return self._send(200, stored)
        if url.path == "/api/ai/motion/upload":
            # the uploaded file is served back under a name of its own
            name = fields.get("file", "")
            with fake.lock:
                stored = "upload-%d-%s" % (len(fake.media), name)
                fake.media[stored] = fake.uploads.get(name, b"")
            return self._send(200, {"url": fake.url + "/media/" + stored})
        self._send(404, {"detail": "not found"})

    def _json(self, body):
        try:
            v = json.loads(body or b"{}")
        except ValueError:
            return {}
        return v if isinstance(v, dict) else {}

    def _form(self, body):
        ctype = self.headers.get("Content-Type") or ""
        if not ctype.startswith("multipart/form-data"):
            return {}
        msg = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
            b"Content-Type: " + ctype.encode() + b"\r\n\r\n" + body)
        out = {}
        for part in msg.iter_parts():
            name = part.get_param("name", header="content-disposition")
            filename = part.get_filename()
            payload = part.get_payload(decode=True) or b""
            if filename:
                self.server.fake.uploads[filename] = payload
                out[name] = filename
            else:
                out[name] = payload.decode()
        return out

    def _account(self, action, body):
        fake = self.server.fake
        if action == "token":
            form = parse_qs(body.decode())
            fake.account_calls.append("token")
            if form.get("refresh_token", [""])[0] != "refresh-1":
                return self._send(400, {"error": {"code": 400, "message": "INVALID_REFRESH_TOKEN"}})
            t = fake.id_token()
            return self._send(200, {"access_token": t, "id_token": t, "expires_in": "3600", "token_type": "Bearer",
                                    "refresh_token": "refresh-1", "user_id": fake.uid})
        req = json.loads(body or b"{}")
        fake.account_calls.append(action)
        if action == "accounts:signInWithPassword":
            if req.get("email") != fake.email or req.get("password") != fake.password:
                return self._send(400, {"error": {"code": 400, "message": "INVALID_LOGIN_CREDENTIALS"}})
            return self._send(200, {"kind": "identitytoolkit#VerifyPasswordResponse", "idToken": fake.id_token(),
                                    "refreshToken": "refresh-1", "expiresIn": "3600", "localId": fake.uid,
                                    "email": fake.email, "registered": True})
        if action == "accounts:lookup":
            return self._send(200, {"users": [{
                "localId": fake.uid, "email": fake.email, "emailVerified": True,
                "providerUserInfo": [{"providerId": "password", "email": fake.email, "federatedId": fake.email,
                                      "rawId": fake.email}],
                "createdAt": "1700000000000", "lastLoginAt": str(int(time.time() * 1000))}]})
        self._send(400, {"error": {"code": 400, "message": "UNKNOWN_ACTION"}})


class FakeServices:
    def __init__(self, email, password, uid="uid-window-1"):
        self.email, self.password, self.uid = email, password, uid
        self.projects = []
        # whole documents of listed projects, as GET /project/<id> answers them
        self.documents = {}
        # the cloud's template records (an empty list leaves the gallery to its built-in ones)
        self.templates = []
        self.files = {}
        self.media = {}
        self.uploads = {}
        self.seen = []
        self.account_calls = []
        self.lock = threading.Lock()
        # the AI video road: media names in `media` for the narration and the scene pictures,
        # and how many polls answer "processing" before a job or a made project is done
        self.narration = "narration.wav"
        self.narration_sec = 3
        self.scene_picture = None
        self.audio_polls = 1
        self.project_polls = 2
        self.audio_jobs = {}
        self.made = {}

    def record(self, method, path, detail, auth):
        with self.lock:
            self.seen.append({"method": method, "path": path, "detail": detail, "auth": auth})

    def start_audio_job(self, req):
        with self.lock:
            job = "audio-job-%d" % (len(self.audio_jobs) + 1)
            script = req.get("script") or "Kịch bản về %s. Phần kết." % (req.get("prompt") or "").strip()
            self.audio_jobs[job] = {"polls": 0, "result": {
                "success": True, "audio_url": self.url + "/media/" + self.narration, "script": script,
                "duration_sec": self.narration_sec, "voice_name": req.get("voice_name"),
                "language_code": req.get("language_code")}}
            return job

    def poll_audio_job(self, job_id):
        with self.lock:
            job = self.audio_jobs[job_id]
            job["polls"] += 1
            if job["polls"] <= self.audio_polls:
                return {"status": "processing", "progress": 40, "status_text": "Đang tạo giọng đọc AI..."}
            return {"status": "completed", "progress": 100, "result": job["result"]}

    def make_project(self, req):
        """A new project as the cloud starts it, listed first among the account's projects."""
        now = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
        with self.lock:
            pid = "motion-%d-%d" % (len(self.made) + 1, int(time.time()))
            doc = {"project_id": pid, "user_id": self.uid, "title": req.get("title") or "Dự án AI",
                   "prompt": req.get("prompt"), "script": req.get("script"), "visual_style": req.get("visual_style"),
                   "aspect_ratio": req.get("aspect_ratio"), "language_code": req.get("language_code"),
                   "audio_url": req.get("audio_url"), "duration_sec": req.get("duration_sec"),
                   "status": "processing", "progress_percent": 10, "status_message": "AI đang phân tích kịch bản...",
                   "created_at": now, "updated_at": now}
            self.made[pid] = {"doc": doc, "polls": 0}
            self.projects.insert(0, self._summary(doc))
            return dict(doc)

    def _summary(self, doc):
        return {k: doc.get(k) for k in ("project_id", "title", "visual_style", "status", "duration_sec", "aspect_ratio",
                                        "created_at", "updated_at")} | {"scenes_count": len(doc.get("scenes") or [])}

    def _scenes(self, doc):
        # one scene a sentence of the script, sharing the narration's length
        parts = [p.strip() for p in re.split(r"(?<=[.!?])\s+", doc.get("script") or doc.get("prompt") or "") if p.strip()][:4] or ["Cảnh"]
        total = float(doc.get("duration_sec") or 6)
        each = round(total / len(parts), 3)
        scenes = []
        for i, text in enumerate(parts):
            scene = {"scene_id": i + 1, "title": "Cảnh %d" % (i + 1), "text": text, "voice_transcript": text,
                     "duration_sec": each, "start_time_sec": round(i * each, 3), "bg_color": "#1e293b"}
            if self.scene_picture:
                scene["image_url"] = self.url + "/media/" + self.scene_picture
            scenes.append(scene)
        return scenes

    def poll_project(self, pid):
        with self.lock:
            made = self.made[pid]
            doc = made["doc"]
            made["polls"] += 1
            if doc["status"] == "processing":
                if made["polls"] <= self.project_polls:
                    doc["progress_percent"] = min(90, 10 + 40 * made["polls"])
                else:
                    doc.update(status="completed", progress_percent=100, status_message="Hoàn tất", scenes=self._scenes(doc))
                for i, p in enumerate(self.projects):
                    if p.get("project_id") == pid:
                        self.projects[i] = self._summary(doc)
            return json.loads(json.dumps(doc))

    def store_project(self, pid, changes):
        """A listed project's document updated, or one the cloud did not have yet kept and listed first."""
        now = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
        with self.lock:
            doc = dict(self.documents.get(pid) or {})
            doc.update(changes, project_id=pid, user_id=self.uid, updated_at=now)
            self.documents[pid] = doc
            self.projects = [self._summary(doc)] + [p for p in self.projects if p.get("project_id") != pid]
            return json.loads(json.dumps(doc))

    def delete_project(self, pid):
        """Forgets a project everywhere; False when the cloud never had it."""
        with self.lock:
            known = pid in self.documents or pid in self.made or any(p.get("project_id") == pid for p in self.projects)
            self.documents.pop(pid, None)
            self.made.pop(pid, None)
            self.projects = [p for p in self.projects if p.get("project_id") != pid]
            return known

    def update_project(self, pid, changes):
        with self.lock:
            doc = self.made[pid]["doc"]
            doc.update(changes, project_id=pid, updated_at=time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()))
            return json.loads(json.dumps(doc))

    def id_token(self):
        now = int(time.time())
        return ".".join([_b64({"alg": "none", "typ": "JWT"}), _b64({
            "iss": "https://securetoken.google.com/fennick-test", "aud": "fennick-test", "auth_time": now,
            "user_id": self.uid, "sub": self.uid, "iat": now, "exp": now + 3600, "email": self.email,
            "email_verified": True, "firebase": {"identities": {"email": [self.email]}, "sign_in_provider": "password"}}),
            "fake"])

    def page_services(self):
        return {"aiServiceUrl": self.url + "/api", "authEmulatorUrl": self.url,
                "firebase": {"apiKey": "test-key", "projectId": "fennick-test", "authDomain": "127.0.0.1",
                             "appId": "1:1:web:1"}}

    def __enter__(self):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Handler)
        self.server.daemon_threads = True
        self.server.fake = self
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
