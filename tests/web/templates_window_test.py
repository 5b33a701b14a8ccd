"""The template road in the real studio window (WebKitGTK under Xvfb, real
core): the gallery opens on the built-in records, the strobe template's
packaged demo plays from the page's own files, two pictures go up to a
stand-in cloud on 127.0.0.1 in the dialog, and its application request
carries them."""
import json
import re
import subprocess
import unittest
import base64

from studio_page import StandIn, StudioPage, page_failure, page_head, serve_stand_in, web_bundle

BODY = r"""
%(head)s
%(bundle)s
on_load(async function () {
  report('road', await window.fennickTemplateRoad.runTemplateRoad({ pictures: %(pictures)s }));
  done();
});
"""


class _Cloud(StandIn):
    def do_GET(self):
        self.server.seen.append("GET " + self.path.split("?")[0])
        if self.path.startswith("/media/"):
            return self._answer(200, self.server.pictures.get(self.path[len("/media/"):], b""), "image/png")
        if self.path.startswith("/api/ai/motion/templates"):
            return self._answer(200, {"success": False, "templates": []})
        self._answer(404, {"detail": "no route"})

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        self.server.seen.append("POST " + self.path)
        if self.path == "/api/ai/motion/upload":
            name = re.search(rb'filename="([^"]+)"', body).group(1).decode()
            return self._answer(200, {"url": "http://127.0.0.1:%d/media/%s" % (self.server.server_address[1], name)})
        self._answer(404, {"detail": "no route"})


def png(colour):
    return subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=%s:size=64x64" % colour,
                           "-frames:v", "1", "-f", "image2", "-c:v", "png", "-"], capture_output=True, check=True).stdout


class TemplatesWindowTest(unittest.TestCase):
    def test_gallery_demo_and_upload_road(self):
        pictures = [png("red"), png("blue")]
        cloud, base = serve_stand_in(self, _Cloud, seen=[], pictures={"photo-1.png": pictures[0], "photo-2.png": pictures[1]})
        body = BODY % {"head": page_head("vi", {"aiServiceUrl": base + "/api", "staticHostUrl": base}),
                       "bundle": web_bundle("tests/harness/templates-window-entry.tsx"),
                       "pictures": json.dumps([base64.b64encode(p).decode() for p in pictures])}
        with StudioPage(body) as page:
            r = page.run(timeout=240)
            output = page.stdout
        self.assertNotIn("__error__", r, page_failure(r, output))
        road = r["road"]
        # the packaged demo played from a blob: of the page's own file (360 × 640, as the media script draws it)
        self.assertEqual(road["demo"], {"src": "blob:", "width": 360, "height": 640})
        req = road["request"]
        self.assertEqual(req["template"], {"template_id": "ads_strobe_teaser"})
        self.assertEqual(req["productImages"], [base + "/media/photo-1.png", base + "/media/photo-2.png"])
        self.assertEqual(req["videoUrl"], base + "/media/photo-1.png")
        self.assertEqual(req["bgImageUrl"], base + "/media/photo-2.png")
        self.assertEqual(req["durationSec"], 12)
        self.assertEqual(req["aspectRatio"], "9:16")
        self.assertEqual(req["solidText"], "SPECIAL")
        self.assertEqual(req["prompt"], "Strobe Teaser sản phẩm")
        self.assertEqual(cloud.seen.count("POST /api/ai/motion/upload"), 2)


if __name__ == "__main__":
    unittest.main()
