"""The AI video tab's first road in the real studio window (WebKitGTK under
Xvfb, real core): on the tab's home, "Tạo Video Mới" asks for the account
(signed in through the sign-in form against a fake account service) and the
data consent; step 1's whiteboard card opens the style gallery, whose "Tự tạo
video mới với phong cách …" starts the wizard; an idea is typed, a Vietnamese
voice chosen, and the narration (no local VieNeu model on a fresh machine)
comes from the fake cloud as a served WAV that plays in the preview. The
launch polls the fake's project until it is completed; the studio editor
shows it with its id in the address and its project.json on disk, and back
home the recent strip lists it first."""
import json
import math
import os
import struct
import tempfile
import unittest
import zlib

from fake_services import FakeServices
from studio_page import StudioPage, page_failure, page_head, studio_env
from window_input import click_where_asked

IDEA = "Vì sao bầu trời có màu xanh"
VOICE = "Thu Hà"

BODY = r"""
%(head)s
// native boxes stubbed
var alerts = [], confirms = [];
window.alert = function (m) { alerts.push(String(m)); };
window.confirm = function (m) { confirms.push(String(m)); return true; };
on_load(async function () {
  var step = function (name) { console.log('[page-test] step ' + name); };
  var $ = function (sel) { return document.querySelector(sel); };
  function wait(fn, ms, what) {
    return until(fn, ms).catch(function () { throw new Error('timed out waiting for ' + what + '; alerts: ' + alerts.join(' | ') + '; page: ' + document.body.innerText.slice(0, 1500)); });
  }
  function type(el, value) {
    var proto = el.tagName === 'TEXTAREA' ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  }
  // a home card's title is its first line
  function card(title) {
    return Array.prototype.find.call(document.querySelectorAll('[data-testid="ai-video-home"] button'), function (b) {
      return b.firstElementChild && b.firstElementChild.textContent.trim() === title;
    });
  }
  function wizardAt(s) { return $('[data-testid="ai-video-wizard"][data-step="' + s + '"]'); }
  async function next(to) {
    button('Tiếp tục').click();
    return wait(function () { return wizardAt(to); }, 30000, 'step ' + to);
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
  // a guest's strip lists the projects kept only on this machine (an agent's)
  var guestStrip = await wait(function () {
    var s = $('[data-testid="ai-video-home"] [data-testid="recent-strip"]');
    return s && s.querySelector('[data-project-id="agent-made-1"]') && s;
  }, 60000, "the guest's recent strip");
  report('guestRecent', Array.prototype.map.call(guestStrip.querySelectorAll('[data-project-id]'), function (e) { return e.getAttribute('data-project-id'); }));
  step('sign in');
  await clickUntil(function () { card('Tạo Video Mới').click(); }, function () {
    return $('[role="dialog"] input[type="email"]');
  }, 90000, 'the sign-in form');
  report('notice', ($('[data-testid="tab-notice"]') || {}).textContent || null);
  await sign_in_through_form(%(email)s, %(password)s);

  step('consent');
  // the account may reach the tab a moment after the form closes: ask again while no box is open
  var consent = await clickUntil(function () { if (!$('[role="dialog"]')) card('Tạo Video Mới').click(); }, function () {
    var box = $('#ai-consent-title');
    return box && (box.closest('[role="dialog"]') || box.parentElement);
  }, 60000, 'the data consent');
  consent.querySelector('input[type="checkbox"]').click();
  (await wait(function () { var b = button('Đồng ý & Tiếp tục'); return b && !b.disabled && b; }, 10000, 'the consent button')).click();

  step('style');
  (await wait(function () { return wizardAt('1') && $('[data-testid="ai-video-wizard"] [data-style-id="whiteboard_stream_hand"]'); }, 30000, 'step 1')).click();
  var blank = await wait(function () {
    return Array.prototype.find.call(document.querySelectorAll('button'), function (b) { return b.textContent.trim().indexOf('Tự tạo video mới với phong cách') === 0; });
  }, 30000, 'the style gallery');
  report('gallery', blank.firstElementChild.textContent.trim());
  blank.click();

  step('idea');
  var idea = await wait(function () { return wizardAt('2') && $('textarea[aria-label="Mô tả ý tưởng video (Prompt)"]'); }, 30000, 'step 2');
  type(idea, %(idea)s);
  await next('3.1');
  step('voice');
  var lang = Array.prototype.find.call(document.querySelectorAll('button'), function (b) { return b.textContent.trim() === '🇻🇳 Tiếng Việt'; });
  lang.click();
  await wait(function () { return lang.getAttribute('aria-pressed') === 'true'; }, 10000, 'Vietnamese');
  var voice = await wait(function () { return $('[data-testid="voice-persona"][data-voice="' + %(voice)s + '"]'); }, 10000, 'the Vietnamese voices');
  report('voiceCard', voice.textContent);
  voice.click();
  await wait(function () { return voice.getAttribute('aria-pressed') === 'true'; }, 10000, 'the chosen voice');
  await next('3.2');
  await next('3.3');

  step('narration');
  button('Tạo Âm Thanh AI 🎙️').click();
  var audio = await wait(function () { return $('[data-testid="audio-preview"]'); }, 180000, 'the narration');
  await wait(function () { return audio.readyState >= 1; }, 60000, 'the narration to load');
  var ready = $('[data-testid="audio-ready"]');
  report('narration', { src: audio.src, duration: audio.duration, text: ready.textContent });

  step('play');
  // the preview starts only on a real user gesture: the test clicks the button through the X server
  var toggle = ready.querySelector('button[aria-label="Play"]');
  toggle.scrollIntoView({ block: 'center', behavior: 'instant' });
  await frames();
  var r0 = toggle.getBoundingClientRect();
  // the label is watched, not sampled: on a busy machine the preview may have ended before the next poll
  var pauseShown = false;
  new MutationObserver(function () { pauseShown = pauseShown || toggle.getAttribute('aria-label') === 'Pause'; })
    .observe(toggle, { attributes: true, attributeFilter: ['aria-label'] });
  report('clickAt', { x: window.screenX + r0.left + r0.width / 2, y: window.screenY + r0.top + r0.height / 2 });
  var played = await wait(function () { return audio.currentTime > 0.2 && audio.currentTime; }, 60000, 'the preview to play');
  report('played', { time: played, pauseShown: pauseShown || toggle.getAttribute('aria-label') === 'Pause' });
  // a busy machine may have played it to its end already
  if (!audio.paused && !audio.ended) toggle.click();
  await wait(function () { return audio.paused; }, 10000, 'the preview to pause');

  step('launch');
  await next('4');
  (await wait(function () { return button('Khởi Tạo Video Hoạt Họa Ngay 🚀'); }, 10000, 'the launch button')).click();
  var editor = await wait(function () {
    var ed = $('[data-testid="studio-editor"]');
    return ed && ed.querySelectorAll('[data-track-id="track_video"] [data-item-id]').length && ed;
  }, 180000, 'the studio editor');
  var headerTitle = editor.querySelector('header button:nth-of-type(2)');
  report('editor', {
    address: new URLSearchParams(location.search).get('projectId'),
    tab: new URLSearchParams(location.search).get('tab'),
    title: headerTitle && headerTitle.textContent.trim(),
    clips: editor.querySelectorAll('[data-track-id="track_video"] [data-item-id]').length,
  });

  step('back');
  editor.querySelector('button[title="Quay lại Wizard"]').click();
  var created = await wait(function () { return !$('[data-testid="studio-editor"]') && $('[data-testid="created-card"]'); }, 60000, 'the wizard again');
  report('created', { text: created.textContent, address: new URLSearchParams(location.search).get('projectId') });
  button('Thoát về Trang Chủ').click();
  var strip = await wait(function () {
    var s = $('[data-testid="ai-video-home"] [data-testid="recent-strip"]');
    return s && s.querySelectorAll('[data-project-id]').length >= 3 && s;
  }, 60000, 'the recent strip');
  report('recent', Array.prototype.map.call(strip.querySelectorAll('[data-project-id]'), function (e) { return e.getAttribute('data-project-id'); }));
  report('boxes', { alerts: alerts, confirms: confirms });
  done();
});
"""


def wav(seconds=3, rate=16000):
    n = seconds * rate
    samples = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate))) for i in range(n))
    return (b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
            + b"data" + struct.pack("<I", len(samples)) + samples)


def png(width=32, height=18):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes([40, 90, 160]) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class AiVideoWindowTest(unittest.TestCase):
    def test_new_video_from_idea_to_editor_and_home(self):
        with tempfile.TemporaryDirectory(prefix="fennick-ai-video-window-") as home, \
                FakeServices(email="mai@example.com", password="secret-pass") as fake:
            fake.projects = [{"project_id": "older-1", "title": "Dự án cũ", "duration_sec": 20, "scenes_count": 2}]
            fake.media["narration.wav"] = wav()
            fake.media["scene.png"] = png()
            fake.scene_picture = "scene.png"
            body = BODY % {"head": page_head("vi", fake.page_services()), "email": json.dumps(fake.email),
                           "password": json.dumps(fake.password), "idea": json.dumps(IDEA), "voice": json.dumps(VOICE)}
            # no sound card here: the player plays into ALSA's null device, in real time
            alsa = os.path.join(home, "asound.conf")
            with open(alsa, "w") as f:
                f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
            data = os.path.join(home, ".local", "share")
            # a project an agent made through the bridge: kept only on this machine, no account
            agent = os.path.join(data, "com.orlune.fennick", "projects", "agent-made-1")
            os.makedirs(agent)
            with open(os.path.join(agent, "project.json"), "w", encoding="utf-8") as f:
                json.dump({"project_id": "agent-made-1", "local_only": True, "title": "Dự án của trợ lý",
                           "visual_style": "whiteboard_stream_hand", "updated_at": "2026-12-01T10:00:00Z", "scenes": []}, f)
            env = studio_env(home, XDG_DATA_HOME=data, ALSA_CONFIG_PATH=alsa)
            with StudioPage(body) as page:
                r = page.run(env=env, timeout=420, during=lambda p: click_where_asked(p, "clickAt", 420))
                out = page.stdout
            self.assertNotIn("__error__", r, page_failure(r, out, seen=[s["method"] + " " + s["path"] for s in fake.seen]))
            seen = list(fake.seen)
            made = list(fake.made)
            self.assertEqual(len(made), 1, made)
            pid = made[0]
            folder = os.path.join(data, "com.orlune.fennick", "projects", pid)
            with open(os.path.join(folder, "project.json"), encoding="utf-8") as f:
                doc = json.load(f)
            # what the document names as its narration and pictures, read while the folder is there
            def stored(path):
                if not (path or "").startswith(os.path.join(folder, "media") + os.sep) or not os.path.isfile(path):
                    return None
                with open(path, "rb") as f:
                    return f.read()
            voice = stored(doc.get("local_audio_path"))
            pictures = [stored(scene.get("local_image_path")) for scene in doc.get("scenes") or []]

        # a guest's "Tạo Video Mới" asked for the account first
        self.assertTrue((r["notice"] or "").startswith("🔐 Vui lòng đăng nhập để tạo video AI"), r["notice"])
        self.assertEqual(r["gallery"], "Tự tạo video mới với phong cách Vẽ Bảng Trắng")
        # the narration was asked of the cloud with the chosen Vietnamese voice, the script left to it
        speech = [s for s in seen if s["path"] == "/api/ai/motion/generate-script-audio"]
        self.assertEqual(len(speech), 1, speech)
        asked = speech[0]["detail"]
        self.assertEqual((asked["voice_engine"], asked["voice_name"], asked["language_code"]), ("vieneu", VOICE, "vi"))
        self.assertEqual(asked["prompt"], IDEA)
        self.assertTrue(speech[0]["auth"].startswith("Bearer "))
        self.assertGreaterEqual(len([s for s in seen if s["path"].startswith("/api/ai/motion/audio-job/")]), 2)
        self.assertEqual(r["narration"]["src"], fake.url + "/media/narration.wav")
        self.assertAlmostEqual(r["narration"]["duration"], 3, delta=0.1)
        self.assertIn("3s · " + VOICE, r["narration"]["text"])
        self.assertGreater(r["played"]["time"], 0.2)
        self.assertTrue(r["played"]["pauseShown"])
        # the launch sent the idea, the cloud's script and the served narration
        launch = [s["detail"] for s in seen if s["path"] == "/api/ai/motion/generate-scenes"]
        self.assertEqual(len(launch), 1, launch)
        self.assertEqual((launch[0]["prompt"], launch[0]["visual_style"], launch[0]["language_code"]),
                         (IDEA, "whiteboard_stream_hand", "vi"))
        self.assertEqual(launch[0]["audio_url"], fake.url + "/media/narration.wav")
        self.assertEqual(launch[0]["script"], "Kịch bản về %s. Phần kết." % IDEA)
        self.assertEqual(launch[0]["duration_sec"], 3)
        # polled through "processing" to "completed"
        polls = [s for s in seen if s["method"] == "GET" and s["path"] == "/api/ai/motion/project/" + pid]
        self.assertGreaterEqual(len(polls), fake.project_polls + 1, polls)
        self.assertEqual(r["editor"]["address"], pid)
        self.assertEqual(r["editor"]["tab"], "video")
        self.assertEqual(r["editor"]["title"], IDEA)
        self.assertEqual(r["editor"]["clips"], 2)
        self.assertIn("Video hoạt họa đã sẵn sàng", r["created"]["text"])
        self.assertIsNone(r["created"]["address"])
        # the new project first, the account's older one after it, the agent's kept among them
        self.assertEqual([p for p in r["recent"] if p != "agent-made-1"][:2], [pid, "older-1"])
        self.assertIn("agent-made-1", r["recent"][:3])
        # a guest's strip: this machine's projects only, the cloud not asked
        self.assertEqual(r["guestRecent"], ["agent-made-1"])
        # the voice card names the voice, its tag and its description
        self.assertTrue(r["voiceCard"].startswith(VOICE), r["voiceCard"])
        self.assertIn("Giọng Bắc · ", r["voiceCard"])
        # the document on disk is the completed project, its narration and pictures kept beside it
        self.assertEqual(doc["project_id"], pid)
        self.assertEqual(doc["status"], "completed")
        self.assertEqual([s["text"] for s in doc["scenes"]], ["Kịch bản về %s." % IDEA, "Phần kết."])
        self.assertEqual(voice, fake.media["narration.wav"])
        self.assertEqual(pictures, [fake.media["scene.png"]] * 2)
        self.assertEqual(r["boxes"]["alerts"], [])
        self.assertEqual(r["boxes"]["confirms"], ["Bạn có chắc muốn thoát về trang chủ?"])
        # every request of the road carried the account's token (the guest's home asked for templates only)
        road = [s for s in seen if s["path"].startswith("/api/") and s["path"] != "/api/ai/motion/templates"]
        self.assertTrue(road)
        self.assertEqual([s["path"] for s in road if not (s["auth"] or "").startswith("Bearer ")], [])


if __name__ == "__main__":
    unittest.main()
