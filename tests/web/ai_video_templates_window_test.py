"""The AI video tab's second road in the real studio window (WebKitGTK under
Xvfb, real core): signed in through the sign-in form against a fake account
service, the home's recent strip lists the fake cloud's projects; a card opens
its project (the cloud's whole document) in the studio editor. Back home,
"Mẫu Dựng Sẵn" opens the gallery with the cloud's record of the movie short,
its dialog shows the cloud's demo, a clip made here with FFmpeg is
picked through the dialog's file input and applied: the editor opens the new
project and, after a real click on play, its clip plays. Leaving saves the new
project (its clip copied beside its project.json, the cloud told) and the
strip lists it first. Then a recent card is deleted: it leaves the strip, the
cloud saw the DELETE and the local copy is gone."""
import base64
import json
import os
import struct
import subprocess
import tempfile
import unittest
import zlib

from fake_services import FakeServices
from studio_page import StudioPage, page_failure, page_head, studio_env
from window_input import click_where_asked

TRIP = "trip-1"
TRIP_TITLE = "Chuyến đi Đà Lạt"
CLOUD_TITLE = "Phim ngắn phụ đề song ngữ · Cloud"

BODY = r"""
%(head)s
// native boxes stubbed
var CLIP = %(clip)s;
var alerts = [], confirms = [];
window.alert = function (m) { alerts.push(String(m)); };
window.confirm = function (m) { confirms.push(String(m)); return true; };
on_load(async function () {
  var step = function (name) { console.log('[page-test] step ' + name); };
  var $ = function (sel, root) { return (root || document).querySelector(sel); };
  function wait(fn, ms, what) {
    return until(fn, ms).catch(function () { throw new Error('timed out waiting for ' + what + '; alerts: ' + alerts.join(' | ') + '; page: ' + document.body.innerText.slice(0, 1500)); });
  }
  // a home card's title is its first line
  function card(title) {
    return Array.prototype.find.call(document.querySelectorAll('[data-testid="ai-video-home"] button'), function (b) {
      return b.firstElementChild && b.firstElementChild.textContent.trim() === title;
    });
  }
  function strip() { return $('[data-testid="ai-video-home"] [data-testid="recent-strip"]'); }
  function stripIds() {
    var s = strip();
    return s ? Array.prototype.map.call(s.querySelectorAll('[data-project-id]'), function (e) { return e.getAttribute('data-project-id'); }) : [];
  }
  function editorWithClips() {
    var ed = $('[data-testid="studio-editor"]');
    return ed && ed.querySelectorAll('[data-track-id="track_video"] [data-item-id]').length && ed;
  }
  function editorState(ed) {
    var title = ed.querySelector('header button:nth-of-type(2)');
    return {
      address: new URLSearchParams(location.search).get('projectId'),
      title: title && title.textContent.trim(),
      clips: ed.querySelectorAll('[data-track-id="track_video"] [data-item-id]').length,
    };
  }
  async function backHome() {
    $('[data-testid="studio-editor"] button[title="Quay lại Wizard"]').click();
    return wait(function () { return !$('[data-testid="studio-editor"]') && $('[data-testid="ai-video-home"]'); }, 60000, 'the home again');
  }
  function frames() { return new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); }); }
  // clicks `run` (again every few seconds: the home's buttons may answer a moment after hydration) until `fn` answers
  function clickUntil(run, fn, ms, what) {
    var last = 0;
    return wait(function () {
      var there = fn();
      if (there) return there;
      if (Date.now() - last > 3000) { last = Date.now(); run(); }
    }, ms, what);
  }

  step('home');
  await wait(function () { return card('Tạo Video Mới'); }, 90000, 'the home');
  step('sign in');
  await clickUntil(function () { card('Tạo Video Mới').click(); }, function () {
    return $('[role="dialog"] input[type="email"]');
  }, 90000, 'the sign-in form');
  await sign_in_through_form(%(email)s, %(password)s);

  step('recent');
  await wait(function () { return stripIds().length >= 2; }, 90000, "the cloud's projects in the strip");
  report('recent', stripIds());

  step('open a card');
  $('[data-project-id="' + %(trip)s + '"]', strip()).click();
  var editor = await wait(editorWithClips, 180000, 'the cloud project in the editor');
  report('opened', editorState(editor));
  await backHome();

  step('gallery');
  await wait(function () { return strip() && !$('[role="dialog"]'); }, 30000, 'the home with its strip');
  await clickUntil(function () { card('Mẫu Dựng Sẵn').click(); }, function () {
    return $('[data-template-card="movie_short_subtitle"]');
  }, 60000, 'the movie short in the gallery');
  // the cloud's record stands in for the built-in one once the gallery has the list
  var movie = await wait(function () {
    var c = $('[data-template-card="movie_short_subtitle"]');
    return c && c.textContent.indexOf(%(cloudTitle)s) >= 0 && c;
  }, 60000, "the cloud's record");
  report('card', movie.textContent.trim());
  movie.click();

  step('dialog');
  var demo = await wait(function () { return $('[role="dialog"] video[data-demo]'); }, 60000, 'the demo');
  report('demo', demo.getAttribute('src'));
  (await wait(function () { return button('DÙNG MẪU NHANH (BƯỚC 1/2)'); }, 30000, 'the quick-use button')).click();
  var input = await wait(function () { return $('[data-view="fill_assets"] input[type="file"][aria-label="Tải Video Đoạn Phim Của Bạn"]'); }, 30000, 'the clip picker');

  step('pick a clip');
  // the user's pick in the file chooser, as the input hands it to the page
  var bytes = Uint8Array.from(atob(CLIP), function (c) { return c.charCodeAt(0); });
  var files = new DataTransfer();
  files.items.add(new File([bytes], 'my movie clip.mp4', { type: 'video/mp4' }));
  input.files = files.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  var chosen = await wait(function () {
    var v = $('[data-view="fill_assets"] video');
    return v && v.readyState >= 1 && v;
  }, 60000, 'the picked clip');
  report('picked', { src: chosen.src.slice(0, 5), duration: chosen.duration, note: ($('[data-view="fill_assets"]').textContent.indexOf('✓ Đã tải video') >= 0) });

  step('apply');
  (await wait(function () { var b = button('Tạo & Mở Video Studio'); return b && !b.disabled && b; }, 30000, 'the apply button')).click();
  editor = await wait(function () {
    var ed = editorWithClips();
    return ed && (new URLSearchParams(location.search).get('projectId') || '').indexOf('movie_short_') === 0 && ed;
  }, 180000, 'the movie short in the editor');
  report('applied', editorState(editor));

  step('play');
  var clip = await wait(function () {
    var v = Array.prototype.find.call(editor.querySelectorAll('video'), function (e) { return (e.currentSrc || e.src).indexOf('blob:') === 0; });
    return v && v.readyState >= 2 && v;
  }, 120000, "the clip in the editor's stage");
  var play = await wait(function () { return $('button[aria-label="Phát (Space)"]', editor); }, 30000, 'the play button');
  play.scrollIntoView({ block: 'center', behavior: 'instant' });
  await frames();
  var r0 = play.getBoundingClientRect();
  var from = clip.currentTime;
  // WebKit starts sound-bearing media only on a real user gesture: the test clicks through the X server
  report('clickAt', { x: window.screenX + r0.left + r0.width / 2, y: window.screenY + r0.top + r0.height / 2 });
  var played = await wait(function () { return clip.currentTime > from + 0.5 && clip.currentTime; }, 90000, 'the clip to play');
  report('played', { from: from, time: played });
  // a busy machine may have reached the end already
  var pause = $('button[aria-label="Tạm dừng (Space)"]', editor);
  if (pause) pause.click();
  await wait(function () { return clip.paused; }, 30000, 'the clip to pause');

  step('back');
  var made = new URLSearchParams(location.search).get('projectId');
  await backHome();
  // leaving saved the new project: the cloud lists it first
  await wait(function () { return stripIds()[0] === made && stripIds().indexOf(%(trip)s) >= 0 && !$('[role="dialog"]'); }, 60000, 'the new project first in the strip');
  report('before', stripIds());

  step('delete');
  var target = $('[data-project-id="' + %(trip)s + '"]', strip());
  target.scrollIntoView({ block: 'center', behavior: 'instant' });
  // the delete button shows under the pointer (an over from outside the page: React's enter)
  var remove = await wait(function () {
    var b = $('button[aria-label="Xóa dự án"]', target);
    if (!b) target.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
    return b;
  }, 30000, 'the delete button');
  remove.click();
  await wait(function () { return stripIds().indexOf(%(trip)s) < 0; }, 60000, 'the card to go');
  report('after', stripIds());
  report('boxes', { alerts: alerts, confirms: confirms });
  done();
});
"""


def png(width=32, height=18):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes([40, 90, 160]) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def clip(path, seconds=8):
    """A small H.264 MP4 with a sine tone, its index first."""
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", "testsrc=size=320x180:rate=30:duration=%d" % seconds,
                    "-f", "lavfi", "-i", "sine=frequency=440:duration=%d" % seconds,
                    "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "veryfast", "-c:a", "aac", "-shortest",
                    "-movflags", "+faststart", path], check=True, capture_output=True)
    with open(path, "rb") as f:
        return f.read()


class AiVideoTemplatesWindowTest(unittest.TestCase):
    def test_recent_card_template_clip_and_delete(self):
        with tempfile.TemporaryDirectory(prefix="fennick-ai-video-templates-window-") as home, \
                FakeServices(email="mai@example.com", password="secret-pass") as fake:
            movie = clip(os.path.join(home, "movie.mp4"))
            fake.media["scene.png"] = png()
            fake.media["movie-cover.png"] = png(18, 32)
            fake.media["movie-demo.mp4"] = movie
            scenes = [{"scene_id": i + 1, "title": "Cảnh %d" % (i + 1), "text": text, "voice_transcript": text,
                       "duration_sec": 3, "start_time_sec": 3 * i, "bg_color": "#1e293b",
                       "image_url": fake.url + "/media/scene.png"}
                      for i, text in enumerate(["Sáng sương mù trên đồi thông.", "Chiều bên hồ Xuân Hương."])]
            fake.documents[TRIP] = {"project_id": TRIP, "user_id": fake.uid, "title": TRIP_TITLE, "status": "completed",
                                    "visual_style": "whiteboard_stream_hand", "aspect_ratio": "9:16", "duration_sec": 6,
                                    "language_code": "vi", "scenes": scenes,
                                    "created_at": "2026-03-01T08:00:00Z", "updated_at": "2026-03-01T08:30:00Z"}
            fake.projects = [
                {"project_id": TRIP, "title": TRIP_TITLE, "visual_style": "whiteboard_stream_hand", "status": "completed",
                 "duration_sec": 6, "scenes_count": 2, "updated_at": "2026-03-01T08:30:00Z"},
                {"project_id": "older-2", "title": "Dự án cũ", "duration_sec": 20, "scenes_count": 2},
            ]
            fake.templates = [{
                "template_id": "movie_short_subtitle", "visual_style": "movie_short_subtitle",
                "category": "Video Phụ Đề & Học Ngoại Ngữ", "duration_sec": 15, "title_vi": CLOUD_TITLE,
                "title_en": "Bilingual Movie Short", "badge": "🎬 CHỐNG BẢN QUYỀN", "usage_count": "41.7K",
                "cover_url": fake.url + "/media/movie-cover.png", "video_demo_url": fake.url + "/media/movie-demo.mp4",
                "default_params": {"header_title": "", "brand_name": "", "main_quote": "", "translated_quote": "",
                                   "blur_intensity": 24, "subtitle_mode": "bilingual"}}]
            body = BODY % {"head": page_head("vi", fake.page_services()), "email": json.dumps(fake.email),
                           "password": json.dumps(fake.password), "trip": json.dumps(TRIP),
                           "cloudTitle": json.dumps(CLOUD_TITLE), "clip": json.dumps(base64.b64encode(movie).decode())}
            # no sound card here: the player plays into ALSA's null device, in real time
            alsa = os.path.join(home, "asound.conf")
            with open(alsa, "w") as f:
                f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
            data = os.path.join(home, ".local", "share")
            env = studio_env(home, XDG_DATA_HOME=data, ALSA_CONFIG_PATH=alsa)
            with StudioPage(body) as page:
                r = page.run(env=env, timeout=420, during=lambda p: click_where_asked(p, "clickAt", 600))
                out = page.stdout
            self.assertNotIn("__error__", r, page_failure(r, out, seen=[s["method"] + " " + s["path"] for s in fake.seen]))
            seen = list(fake.seen)
            projects = os.path.join(data, "com.orlune.fennick", "projects")
            left = sorted(os.listdir(projects)) if os.path.isdir(projects) else []
            made = r["applied"]["address"]
            folder = os.path.join(projects, made)
            with open(os.path.join(folder, "project.json"), encoding="utf-8") as f:
                doc = json.load(f)
            scene = (doc.get("scenes") or [{}])[0]
            path = scene.get("local_video_path") or ""
            kept = None
            if path.startswith(os.path.join(folder, "media") + os.sep) and os.path.isfile(path):
                with open(path, "rb") as f:
                    kept = f.read()

        # the strip listed the cloud's projects in its order
        self.assertEqual(r["recent"], [TRIP, "older-2"])
        # the card opened the cloud's whole document
        self.assertEqual(r["opened"], {"address": TRIP, "title": TRIP_TITLE, "clips": 2})
        self.assertTrue([s for s in seen if s["method"] == "GET" and s["path"] == "/api/ai/motion/project/" + TRIP])
        # the gallery and the dialog showed the cloud's record of the movie short, its demo from the cloud
        self.assertIn(CLOUD_TITLE, r["card"])
        self.assertEqual(r["demo"], fake.url + "/media/movie-demo.mp4")
        # the picked clip stayed on this machine (no upload) and was read: 8 s
        self.assertEqual(r["picked"]["src"], "blob:")
        self.assertAlmostEqual(r["picked"]["duration"], 8, delta=0.2)
        self.assertTrue(r["picked"]["note"])
        self.assertEqual([s["path"] for s in seen if "upload" in s["path"]], [])
        # the applied template opened a one-scene movie short whose clip played
        self.assertRegex(r["applied"]["address"], r"^movie_short_\d+$")
        self.assertEqual(r["applied"]["clips"], 1)
        self.assertEqual(r["applied"]["title"], "Video Phim & Phụ Đề")
        self.assertGreater(r["played"]["time"], r["played"]["from"] + 0.5)
        # leaving saved the new project: on disk with its clip copied beside it, and in the cloud
        self.assertEqual(doc["project_id"], made)
        self.assertEqual(doc["visual_style"], "movie_short_subtitle")
        self.assertNotIn("blob:", json.dumps(doc))
        self.assertEqual(kept, movie, path)
        updates = [s for s in seen if s["method"] == "PATCH" and s["path"] == "/api/ai/motion/project/" + made]
        self.assertTrue(updates, [s["method"] + " " + s["path"] for s in seen])
        self.assertIn("scenes", updates[-1]["detail"])
        self.assertEqual(r["before"], [made, TRIP, "older-2"])
        # the deleted card left the strip, the cloud and the disk
        self.assertEqual(r["after"], [made, "older-2"])
        deletes = [s for s in seen if s["method"] == "DELETE"]
        self.assertEqual([s["path"] for s in deletes], ["/api/ai/motion/project/" + TRIP])
        self.assertTrue(deletes[0]["auth"].startswith("Bearer "))
        self.assertNotIn(TRIP, [p["project_id"] for p in fake.projects])
        self.assertEqual(left, [made])
        self.assertEqual(r["boxes"]["alerts"], [])
        self.assertEqual(r["boxes"]["confirms"], ['Xóa vĩnh viễn dự án "%s" (bao gồm file media và dữ liệu)?' % TRIP_TITLE])
        # every request of the road carried the account's token (the guest's home asked for templates only)
        road = [s for s in seen if s["path"].startswith("/api/") and s["path"] != "/api/ai/motion/templates"]
        self.assertEqual([s["path"] for s in road if not (s["auth"] or "").startswith("Bearer ")], [])


if __name__ == "__main__":
    unittest.main()
