"""The Modern Motion Suite road in the real studio window (WebKitGTK under
Xvfb, real core): signed in against the fake services, the suite's card opens
the wizard; clips made here with FFmpeg and a logo are picked through its file
inputs and go up to the fake cloud on 127.0.0.1; the carousel waits for its
five clips; "Mở trong Studio 🎬" saves the project to the cloud and opens it
in the studio editor, whose stage draws scene 2 as "By" and the typed company
with the uploaded logo (its text read from the page, its pixels from the screen).
Before the clips, the wizard's packaged reference video plays from a real click.
Then a real click on "Download MP4" and the dialog's start export the project on
this computer through the native session; the MP4 carries the "By", title and
slogan texts where the stage draws them, at their scenes' times."""
import base64
import json
import os
import subprocess
import tempfile
import unittest

from fake_services import FakeServices
from studio_page import StudioPage, page_failure, page_head, studio_env, web_bundle
from window_input import click_where_asked, wait_for_report, x_click

COMPANY = "Công ty Sông Lam"
TITLE = "Dựng nhanh"
# inside "By" (7-9 s), the title (9-10.2 s) and the slogan (44.6-46.6 s); a hero clip's frame has no text
MOMENTS = [{"phase": "by", "sec": 8}, {"phase": "title", "sec": 9.9}, {"phase": "slogan", "sec": 46}]
PLAIN_SEC = 3
FRAME = (270, 480)

BODY = r"""
%(head)s
var alerts = [];
window.alert = function (m) { alerts.push(String(m)); };
// the page's logged failures, with their stacks, for the test's messages
var failures = [];
var logError = console.error;
console.error = function () {
  failures.push([].map.call(arguments, function (a) { return String(a && a.stack || a); }).join(' '));
  logError.apply(console, arguments);
};
%(bundle)s
on_load(async function () {
  var road = await window.fennickModernMotionRoad.runModernMotionRoad(%(input)s, function (at) { report('clickAt', at); });
  road.downloadAt = window.fennickModernMotionRoad.downloadButtonAt();
  report('road', road);
  // the test's real click on "Download MP4" opens the dialog once it has looked at the screen
  await window.fennickModernMotionRoad.untilExportDialog();
  road.texts = await window.fennickModernMotionRoad.measureTextBoxes(%(moments)s);
  road.exported = await window.fennickModernMotionRoad.exportFromTheDialog();
  road.alerts = alerts;
  road.failures = failures;
  report('exported', road);
  done();
});
"""


def clip(path, seconds, colour):
    """A small H.264 MP4 without sound, its index first."""
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                    "-i", "color=c=%s:size=90x160:rate=10:duration=%s" % (colour, seconds),
                    "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "veryfast", "-movflags", "+faststart", path],
                   check=True, capture_output=True)
    with open(path, "rb") as f:
        return f.read()


def picture(path):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=orange:size=64x64",
                    "-frames:v", "1", path], check=True, capture_output=True)
    with open(path, "rb") as f:
        return f.read()


def grab(x, y, width, height):
    """The screen's pixels in a rectangle, as RGB rows."""
    return subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0",
                           "-video_size", "%dx%d" % (width, height), "-i", "%s+%d,%d" % (os.environ["DISPLAY"], x, y),
                           "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          check=True, capture_output=True).stdout


def frame_at(path, sec):
    """The MP4's picture at a time, downscaled, as RGB rows."""
    w, h = FRAME
    return subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-ss", "%.3f" % sec, "-i", path, "-frames:v", "1",
                           "-vf", "scale=%d:%d" % (w, h), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          check=True, capture_output=True).stdout


def probe_size(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                          "-of", "json", path], check=True, capture_output=True).stdout
    s = json.loads(out)["streams"][0]
    return (s["width"], s["height"])


def ink(rgb, box):
    """The share of a box's pixels far from the box's middle brightness: letters against their ground."""
    w, h = FRAME
    x0, y0 = max(0, int(box["x"] * w)), max(0, int(box["y"] * h))
    x1, y1 = min(w, int((box["x"] + box["width"]) * w) + 1), min(h, int((box["y"] + box["height"]) * h) + 1)
    luma = [(rgb[k] * 299 + rgb[k + 1] * 587 + rgb[k + 2] * 114) // 1000
            for y in range(y0, y1) for x in range(x0, x1) for k in [(y * w + x) * 3]]
    if not luma:
        return 0.0
    middle = sorted(luma)[len(luma) // 2]
    return sum(1 for v in luma if abs(v - middle) > 60) / len(luma)


class ModernMotionWindowTest(unittest.TestCase):
    def test_clips_to_the_studio_with_the_company_on_scene_2(self):
        with tempfile.TemporaryDirectory(prefix="fennick-modern-motion-window-") as home, \
                FakeServices(email="lan@example.com", password="secret-pass") as fake:
            made = {"hero_1": clip(os.path.join(home, "h1.mp4"), 7.5, "navy"),
                    "hero_2": clip(os.path.join(home, "h2.mp4"), 9.5, "teal"),
                    "hero_3": clip(os.path.join(home, "h3.mp4"), 10.5, "maroon"),
                    "demo": clip(os.path.join(home, "demo.mp4"), 9.5, "olive"),
                    "logo": picture(os.path.join(home, "logo.png"))}
            road_input = {"email": fake.email, "password": fake.password,
                          "files": {k: base64.b64encode(v).decode() for k, v in made.items()},
                          "company": COMPANY, "brand": "Lam Studio", "title": TITLE, "taglines": ["NHANH", "GỌN"],
                          # a second into scene 2 (scene 1 lasts 7 s)
                          "lookAtSec": 8}
            body = BODY % {"head": page_head("vi", fake.page_services()),
                           "bundle": web_bundle("tests/harness/modern-motion-window-entry.ts"),
                           "input": json.dumps(road_input), "moments": json.dumps(MOMENTS)}
            env = studio_env(home, XDG_DATA_HOME=os.path.join(home, ".local", "share"))
            screen = {}

            def look(page):
                # the wizard's packaged reference video is played from a real click first
                click_where_asked(page, "clickAt", 600)
                # the stage stays as it is once the road has reported: look at the screen
                road = wait_for_report(page, "road", 900)
                shot = road.get("shot")
                screen["pixels"] = grab(shot["x"], shot["y"], shot["width"], shot["height"]) if shot and shot["width"] and shot["height"] else b""
                at = road.get("downloadAt")
                if at:
                    x_click(at["x"], at["y"])
                    wait_for_report(page, "exported", 3500)
            with StudioPage(body) as page:
                r = page.run(env=env, timeout=120, during=look)
                out = page.stdout
            self.assertNotIn("__error__", r, page_failure(r, out, seen=[s["method"] + " " + s["path"] for s in fake.seen]))
            seen = list(fake.seen)
            uploads = dict(fake.uploads)
            documents = json.loads(json.dumps(fake.documents))
            movies = os.path.join(home, "Movies")
            made_files = sorted(os.path.join(movies, f) for f in os.listdir(movies) if f.endswith(".mp4") and not f.startswith(".")) if os.path.isdir(movies) else []
            frames = {m["phase"]: frame_at(made_files[0], m["sec"]) for m in MOMENTS} if made_files else {}
            plain = frame_at(made_files[0], PLAIN_SEC) if made_files else b""
            size = probe_size(made_files[0]) if made_files else None

        road = r["exported"]
        shot, pixels = road.get("shot"), screen["pixels"]
        # the packaged reference video plays in the window (from the bytes of the page's own file)
        self.assertEqual(road["reference"]["error"], None, road["reference"])
        self.assertGreaterEqual(road["reference"]["readyState"], 2)
        self.assertGreater(road["reference"]["width"] * road["reference"]["height"], 0)
        self.assertTrue(road["reference"]["objectUrl"])
        # "Next" waited for the first clip, the logo and all five carousel clips
        self.assertEqual(road["blocked"], {"start": True, "noLogo": True, "fourClips": True, "fiveClips": False})
        # every pick went up whole, with the account's token
        sent = [s for s in seen if s["path"] == "/api/ai/motion/upload"]
        self.assertEqual(len(sent), 9)
        self.assertEqual([s for s in sent if not (s["auth"] or "").startswith("Bearer ")], [])
        self.assertEqual(uploads["hero-1.mp4"], made["hero_1"])
        self.assertEqual(uploads["demo-5.mp4"], made["demo"])
        self.assertEqual(uploads["logo.png"], made["logo"])
        # the project was saved to the cloud before the studio opened it
        self.assertRegex(road["projectId"], r"^apple_mm_\d+$")
        doc = documents[road["projectId"]]
        self.assertEqual(len(doc["scenes"]), 19)
        second = doc["scenes"][1]["default_params"]
        self.assertEqual(second["brand_company"], COMPANY)
        self.assertTrue(second["brand_logo_url"].startswith(fake.url + "/media/upload-"), second["brand_logo_url"])
        self.assertTrue(doc["scenes"][0]["default_params"]["main_video_1"].startswith(fake.url + "/media/upload-"))
        # scene 2 on the editor's stage: "By", the company, the uploaded logo
        self.assertEqual(road["lines"][:2], ["By", COMPANY])
        self.assertEqual(road["logo"], second["brand_logo_url"])
        # the company's letters are drawn dark on the scene's white
        self.assertEqual(road["colour"], "rgb(11, 11, 15)")
        self.assertEqual(len(pixels), shot["width"] * shot["height"] * 3)
        dark = sum(1 for k in range(0, len(pixels), 3) if max(pixels[k], pixels[k + 1], pixels[k + 2]) < 90)
        light = sum(1 for k in range(0, len(pixels), 3) if min(pixels[k], pixels[k + 1], pixels[k + 2]) > 220)
        area = shot["width"] * shot["height"]
        self.assertGreater(dark, area * 0.04, shot)
        self.assertGreater(light, area * 0.3, shot)
        self.assertEqual(road["alerts"], [], road.get("failures"))

        # exported on this computer into ~/Movies at the dialog's 1080p
        self.assertTrue(road["exported"]["finished"], road["exported"])
        self.assertEqual(len(made_files), 1, made_files)
        self.assertEqual(size, (1080, 1920))
        texts = {t["phase"]: t for t in road["texts"]}
        joined = {k: "".join(t["lines"]).replace(" ", "") for k, t in texts.items()}
        self.assertIn("By", joined["by"])
        self.assertIn(TITLE.replace(" ", ""), joined["title"])
        self.assertTrue(texts["slogan"]["lines"], texts["slogan"])
        for m in MOMENTS:
            box = texts[m["phase"]]["box"]
            with self.subTest(phase=m["phase"], box=box):
                drawn, without = ink(frames[m["phase"]], box), ink(plain, box)
                # the scene's letters stand out in their box; the clip's frame has none there
                self.assertGreater(drawn, 0.03, (drawn, without))
                self.assertGreater(drawn, 3 * without + 0.01, (drawn, without))


if __name__ == "__main__":
    unittest.main()
