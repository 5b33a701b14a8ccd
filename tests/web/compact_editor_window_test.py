"""The compact project screen in the real studio window (WebKitGTK under Xvfb,
real core and FFmpeg): a scene is added and a clip attached through its file
input; the project is saved and opened again, and the clip's address is then
the asset address of its copy on disk, with no `blob:` left in the draft or
the document, and a media element of the window plays it. The export sends
the clip up first (the renderer, a stand-in on 127.0.0.1, cannot read this
machine's files); the finished video lands where the save dialog (answered by
the script) points, byte for byte the renderer's MP4."""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import unittest
from urllib.parse import unquote

from studio_page import StandIn, StudioPage, page_failure, page_head, serve_stand_in, studio_env, web_bundle

PROJECT_ID = "compact-road"

BODY = r"""
%(head)s
// the bundle runs once the page is up: some of its modules reach for document.head
function load_bundle() {
%(bundle)s
}
on_load(async function () {
  load_bundle();
  report('road', await window.fennickCompactRoad.runCompactRoad(%(input)s));
  done();
});
"""


class _Renderer(StandIn):
    cors = {"Access-Control-Allow-Credentials": "true", "Access-Control-Allow-Methods": "GET, POST, PATCH, OPTIONS"}

    def _read(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        try:
            return json.loads(body or b"null")
        except ValueError:
            return None

    def do_GET(self):
        path = self.path.split("?")[0]
        self.server.seen.append(("GET", path, None))
        if path == "/media/render.mp4":
            return self._answer(200, self.server.render, "video/mp4")
        if path == "/api/ai/motion/export-status/job-7":
            base = "http://127.0.0.1:%d" % self.server.server_address[1]
            return self._answer(200, {"status": "done", "progress": 100, "mp4_url": base + "/media/render.mp4"})
        self._answer(404, {"detail": "no route"})

    def do_PATCH(self):
        self.server.seen.append(("PATCH", self.path, self._read()))
        self._answer(200, {"success": True})

    def do_POST(self):
        if self.path == "/api/ai/motion/upload-temp":
            raw = self.rfile.read(int(self.headers.get("Content-Length") or 0))
            self.server.uploads.append(raw)
            body = None
        else:
            body = self._read()
        self.server.seen.append(("POST", self.path, body))
        if self.path == "/api/ai/motion/upload-temp":
            return self._answer(200, {"url": "http://127.0.0.1:%d/media/uploaded.mp4" % self.server.server_address[1]})
        if self.path == "/api/ai/motion/export-mp4":
            return self._answer(200, {"success": True, "job_id": "job-7", "status": "processing"})
        self._answer(404, {"detail": "no route"})


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", *args], check=True)


class CompactEditorWindowTest(unittest.TestCase):
    def test_attach_save_reopen_and_export(self):
        home = tempfile.mkdtemp(prefix="fennick-compact-")
        self.addCleanup(shutil.rmtree, home, True)
        clip = os.path.join(home, "clip.mp4")
        ffmpeg("-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", clip)
        render = os.path.join(home, "render.mp4")
        ffmpeg("-f", "lavfi", "-i", "color=c=green:size=160x90:rate=25:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", render)
        with open(clip, "rb") as f:
            clip_bytes = f.read()
        with open(render, "rb") as f:
            render_bytes = f.read()
        movies = os.path.join(home, "Movies")
        os.makedirs(movies)
        save_path = os.path.join(movies, "compact export.mp4")

        cloud, base = serve_stand_in(self, _Renderer, seen=[], uploads=[], render=render_bytes)

        project = {"project_id": PROJECT_ID, "title": "Compact road", "visual_style": "custom_empty", "aspect_ratio": "16:9",
                   "fps": 30, "scenes": [{"scene_id": 1, "title": "One", "duration_sec": 3, "bg_color": "#223344"}]}
        road_input = {"project": project, "clip": base64.b64encode(clip_bytes).decode(), "savePath": save_path}
        body = BODY % {"head": page_head("en", {"aiServiceUrl": base + "/api"}),
                       "bundle": web_bundle("tests/harness/compact-editor-window-entry.ts"), "input": json.dumps(road_input)}
        with StudioPage(body) as page:
            r = page.run(env=studio_env(home), timeout=600)
            output = page.stdout
        self.assertNotIn("__error__", r, page_failure(r, output))
        road = r["road"]

        self.assertEqual(road["attached"], "🎥 Đã gắn video & đồng bộ thời lượng: 2s")
        # before the save the clip lives only in the page: the draft does not keep its blob: address
        self.assertEqual(road["draftBeforeSave"], {"video_url": None})
        self.assertEqual(road["saved"], "💾 Project saved locally!")

        folder = os.path.join(home, ".local", "share", "com.orlune.fennick", "projects", PROJECT_ID)
        with open(os.path.join(folder, "project.json"), encoding="utf-8") as f:
            saved_text = f.read()
        saved = json.loads(saved_text)
        self.assertNotIn("blob:", saved_text)
        self.assertNotIn("blob:", road["draftText"])
        second = saved["scenes"][1]
        copy = second["local_video_path"]
        self.assertTrue(second["video_url"].startswith("asset://localhost/"), second["video_url"])
        self.assertEqual(unquote(second["video_url"][len("asset://localhost/"):]), copy)
        with open(copy, "rb") as f:
            self.assertEqual(f.read(), clip_bytes)
        # the draft (which wins at the next opening) and the reloaded document both hold the copy's address
        self.assertEqual(road["draftAfterSave"], {"video_url": second["video_url"]})
        self.assertEqual(road["loaded"][1], {"video_url": second["video_url"], "local_video_path": copy})
        # it plays in the window, through the shell's loopback media server
        self.assertEqual(road["preview"], {"src": "http://127.0.0.1", "width": 320, "height": 240, "error": None})

        self.assertEqual(road["phase"], "completed", road["message"])
        self.assertEqual(road["revealed"], save_path)
        self.assertEqual(road["dialogs"][0]["options"]["defaultPath"], os.path.join(movies, "Fennick_compact-.mp4"))
        with open(save_path, "rb") as f:
            self.assertEqual(f.read(), render_bytes)

        patches = [b for m, p, b in cloud.seen if m == "PATCH" and p == "/api/ai/motion/project/" + PROJECT_ID]
        self.assertTrue(patches, cloud.seen)
        self.assertEqual(len(patches[-1]["scenes"]), 2)
        exports = [b for m, p, b in cloud.seen if m == "POST" and p == "/api/ai/motion/export-mp4"]
        self.assertEqual(len(exports), 1)
        self.assertEqual(exports[0]["project_id"], PROJECT_ID)
        self.assertEqual(len(exports[0]["scenes"]), 2)
        # the clip's copy on this machine is out of the renderer's reach: it goes up first
        self.assertEqual(len(cloud.uploads), 1)
        self.assertIn(clip_bytes, cloud.uploads[0])
        self.assertEqual(exports[0]["scenes"][1]["video_url"], base + "/media/uploaded.mp4")
        self.assertNotIn("asset:", json.dumps(exports[0]["scenes"]))
        self.assertIn(("GET", "/api/ai/motion/export-status/job-7", None), cloud.seen)


if __name__ == "__main__":
    unittest.main()
