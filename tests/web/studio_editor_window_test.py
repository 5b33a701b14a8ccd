"""The studio editor's road in the real studio window (WebKitGTK under Xvfb,
real core): a local-only project saved on disk is handed over by
'open-project' and opens in the video tab; the user picks its second scene
in the scene list, splits it at the playhead, adds a heading from the text
library, sets its size and text in the inspector and leaves with "Quay lại"
(which saves first). Opened again, the editor shows the change, and the
project.json on disk holds it.

The second road makes a whole video as a user does, with real pointer
gestures through the X server, and checks the saved project and the MP4 the
export writes into ~/Movies."""
import base64
import http.server
import json
import math
import os
import stat
import subprocess
import tempfile
import threading
import unittest

from export_road_window_test import frame_of, streams
from fennick_test import BUILD_DIR
from studio_page import StudioPage, page_failure, page_head, studio_env
from window_input import x_click, x_drag

PROJECT_ID = "editor-road"

# Both roads' scripts open as a returning Vietnamese user whom no outside
# service reaches, with the page's boxes answered.
HEAD = page_head("vi", {"aiServiceUrl": "http://127.0.0.1:1/api/"}) + r"""
var alerts = [];
window.alert = function (m) { alerts.push(String(m)); };
window.confirm = function () { return true; };"""

# What both roads' scripts do with the editor: values set as a user types
# them, the clips of a track, and the video tab's editor asked for until it
# shows the project's clips (through the script's own waiter).
EDITOR = r"""
  function setValue(el, value) {
    var proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, String(value));
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.dispatchEvent(new Event('change', { bubbles: true }));
  }
  function clips(track) {
    return Array.prototype.map.call(document.querySelectorAll('[data-track-id="' + track + '"] [data-item-id]'), function (e) {
      return [e.getAttribute('data-item-id'), e.textContent.replace(/[⋯✕]/g, '').trim()];
    });
  }
  function openEditor(wait) {
    return wait(function () {
      var ed = $('[data-testid="studio-editor"]');
      if (ed && clips('track_video').length) return ed;
      var tab = $('button[data-tab="video"]');
      if (tab && tab.getAttribute('aria-current') !== 'page') tab.click();
    }, 120000, 'the editor');
  }
"""


def project_on_disk(home, doc):
    """doc as a local project in the studio's data folder under home; returns its folder."""
    folder = os.path.join(home, ".local", "share", "com.orlune.fennick", "projects", doc["project_id"])
    os.makedirs(folder)
    with open(os.path.join(folder, "project.json"), "w", encoding="utf-8") as f:
        json.dump(doc, f)
    return folder


BODY = r"""
%(head)s
// the hand-over as the frame leaves it for the video tab
sessionStorage.setItem('fennick_open_project_id', %(id)s);
on_load(async function () {
  var step = function (name) { console.log('[page-test] step ' + name); };
  function until(fn, ms, what) {
    return new Promise(function (resolve, reject) {
      var end = Date.now() + ms;
      (function poll() {
        var v; try { v = fn(); } catch (e) { v = null; }
        if (v) return resolve(v);
        if (Date.now() > end) return reject(new Error('timed out waiting for ' + (what || fn) + '; alerts: ' + alerts.join(' | ')));
        setTimeout(poll, 100);
      })();
    });
  }
  var $ = function (sel) { return document.querySelector(sel); };
  function button(text, root) {
    return Array.prototype.find.call((root || document).querySelectorAll('button'), function (b) { return b.textContent.trim() === text; });
  }
%(editor)s

  step('open');
  await openEditor(until);
  report('opened', clips('track_video'));

  step('select');
  var second = await until(function () { return button('Two (4s)', $('[data-testid="studio-left-drawer"]')); }, 30000, 'the scene list');
  second.click();
  await until(function () { return second.getAttribute('aria-pressed') === 'true'; }, 10000, 'the second scene active');

  step('split');
  setValue($('input[aria-label="Scrub"]'), 3);
  button('Split (Cắt)').click();
  await until(function () { return clips('track_video').length === 3; }, 10000, 'the split');
  report('split', clips('track_video'));

  step('text');
  $('button[aria-label="Text & Library (Chữ nghệ thuật & Stickers/Logo)"]').click();
  (await until(function () { return $('[data-template="heading"]'); }, 30000, 'the text library')).click();
  var inspector = await until(function () { return $('[data-testid="element-inspector"]'); }, 30000, 'the inspector');
  setValue(await until(function () { return inspector.querySelector('input[aria-label="Cỡ chữ"]'); }, 10000, 'the size slider'), 44);
  setValue(inspector.querySelector('textarea[aria-label="Nội dung"]'), 'Xin chào');
  var el = await until(function () {
    var e = $('#corvane-video-stage [data-element-id]');
    var body = e && e.querySelector('*');
    return body && body.textContent === 'Xin chào' && getComputedStyle(body).fontSize === '44px' && e;
  }, 10000, 'the restyled heading');
  report('element', el.getAttribute('data-element-id'));

  step('back');
  button('Quay lại').click();
  await until(function () { return !$('[data-testid="studio-editor"]'); }, 30000, 'leaving the editor');

  step('reopen');
  sessionStorage.setItem('fennick_open_project_id', %(id)s);
  window.dispatchEvent(new CustomEvent('fennick:open-project', { detail: { projectId: %(id)s } }));
  await openEditor(until);
  report('reopened', { video: clips('track_video'), text: clips('track_text') });
  report('alerts', alerts);
  done();
});
"""


class StudioEditorWindowTest(unittest.TestCase):
    def test_the_editor_road_saves_to_disk(self):
        with tempfile.TemporaryDirectory(prefix="fennick-editor-window-") as home:
            folder = project_on_disk(home, {
                "project_id": PROJECT_ID, "local_only": True, "title": "Road", "aspect_ratio": "9:16",
                "scenes": [{"scene_id": 1, "title": "One", "duration_sec": 2, "bg_color": "#223344"},
                           {"scene_id": 2, "title": "Two", "duration_sec": 4, "bg_color": "#445566"}]})
            with StudioPage(BODY % {"head": HEAD, "id": json.dumps(PROJECT_ID), "editor": EDITOR}) as page:
                r = page.run(env=studio_env(home), timeout=300)
                out = page.stdout
            with open(os.path.join(folder, "project.json"), encoding="utf-8") as f:
                saved = json.load(f)
        self.assertNotIn("__error__", r, page_failure(r, out))

        self.assertEqual(r["opened"], [["media_1", "One (2s)"], ["media_2", "Two (4s)"]])
        # the playhead 1 s into the second scene cuts it there
        self.assertEqual(r["split"], [["media_1", "One (2s)"], ["media_2", "Two (1s)"], ["media_3", "Two (Phần 2) (3s)"]])
        self.assertEqual(r["reopened"]["video"], r["split"])
        self.assertEqual([c[0] for c in r["reopened"]["text"]], ["elem_" + r["element"]])
        self.assertEqual(r["alerts"], [])

        self.assertEqual([(s["scene_id"], s["duration_sec"]) for s in saved["scenes"]], [(1, 2), (2, 1), (3, 3)])
        elements = [(s["scene_id"], e["content"], e["style"]["fontSize"]) for s in saved["scenes"] for e in s.get("elements") or []]
        self.assertEqual(elements, [(2, "Xin chào", 44)])
        self.assertTrue(saved["local_only"])


# The editor as the window gives it room: every lane inside the timeline's
# visible part and the window, and the stage's size.
SIZES = r"""
%(head)s
sessionStorage.setItem('fennick_open_project_id', %(id)s);
on_load(async function () {
  function until(fn, ms, what) {
    return new Promise(function (resolve, reject) {
      var end = Date.now() + ms;
      (function poll() {
        var v; try { v = fn(); } catch (e) { v = null; }
        if (v) return resolve(v);
        if (Date.now() > end) return reject(new Error('timed out waiting for ' + (what || fn)));
        setTimeout(poll, 100);
      })();
    });
  }
  var $ = function (sel) { return document.querySelector(sel); };
%(editor)s
  await openEditor(until);
  function seen() {
    var view = $('[data-testid="timeline-tracks"]').parentElement.getBoundingClientRect();
    var hidden = Array.prototype.filter.call(document.querySelectorAll('[data-track-id]'), function (e) {
      var r = e.getBoundingClientRect();
      return r.top < view.top - 0.5 || r.bottom > Math.min(view.bottom, window.innerHeight) + 0.5;
    }).map(function (e) { return e.getAttribute('data-track-id'); });
    var stage = $('#corvane-video-stage').getBoundingClientRect();
    return { window: [window.innerWidth, window.innerHeight], lanes: document.querySelectorAll('[data-track-id]').length,
             hidden: hidden, stage: [Math.round(stage.width), Math.round(stage.height)],
             editorBottom: Math.round($('[data-testid="studio-editor"]').getBoundingClientRect().bottom) };
  }
  try { await until(function () { return seen().hidden.length === 0; }, 30000, 'every lane in view'); } catch (e) { /* reported below */ }
  report('sizes', seen());
  done();
});
"""


class StudioEditorSizesWindowTest(unittest.TestCase):
    """Under a 1024x680 screen the window opens at its minimum size."""
    def test_every_lane_in_view_and_a_usable_stage(self):
        with tempfile.TemporaryDirectory(prefix="fennick-editor-sizes-") as home:
            project_on_disk(home, {
                "project_id": PROJECT_ID, "local_only": True, "title": "Sizes", "aspect_ratio": "9:16",
                "scenes": [{"scene_id": 1, "title": "One", "duration_sec": 2, "bg_color": "#223344"},
                           {"scene_id": 2, "title": "Two", "duration_sec": 4, "bg_color": "#445566"}]})
            with StudioPage(SIZES % {"head": HEAD, "id": json.dumps(PROJECT_ID), "editor": EDITOR}) as page:
                r = page.run(env=studio_env(home), timeout=300)
                out = page.stdout
        self.assertNotIn("__error__", r, page_failure(r, out))
        s = r["sizes"]
        self.assertGreaterEqual(s["lanes"], 4, s)
        self.assertEqual(s["hidden"], [], s)
        self.assertEqual(s["editorBottom"], s["window"][1], s)
        # a portrait stage is bound by the height left over the lanes: about 130 px wide here
        self.assertGreaterEqual(s["stage"][0], 125, s)
        self.assertGreaterEqual(s["stage"][1], 220, s)


ROAD_ID = "video-road"
ARTEFACTS = os.path.join(BUILD_DIR, "test-artefacts")

# The user's whole road: the page script asks the test for each real pointer
# gesture (a report "pointer_<n>") and waits for what it does on screen.
ROAD = r"""
%(head)s
sessionStorage.setItem('fennick_open_project_id', %(id)s);
var FILES = %(files)s;
on_load(async function () {
  var step = function (name) { console.log('[page-test] step ' + name); };
  var shell = window.__VANTREL_INTERNALS__;
  var invoke = shell.invoke.bind(shell);
  var reveals = [];
  // the reveal goes on to the core; the test sees what it asked for
  shell.invoke = function (cmd, args, options) {
    var p = invoke(cmd, args, options);
    if (cmd === 'show_in_folder') p.then(function () { reveals.push(args.filePath); }, function (e) { reveals.push('failed: ' + e); });
    return p;
  };
  var statuses = [];
  var $ = function (sel, root) { return (root || document).querySelector(sel); };
  function wait(fn, ms, what) {
    return until(fn, ms).catch(function () {
      throw new Error('timed out waiting for ' + what + '; alerts: ' + alerts.join(' | ') + '; statuses: ' + statuses.join(' | '));
    });
  }
  function byText(text, root, sel) {
    return Array.prototype.find.call((root || document).querySelectorAll(sel || 'button'), function (b) { return b.textContent.trim() === text; });
  }
  function startingWith(text, root) {
    return Array.prototype.find.call((root || document).querySelectorAll('button'), function (b) { return b.textContent.trim().indexOf(text) === 0; });
  }
%(editor)s
  function typeInto(el, value) {
    el.focus();
    el.select();
    document.execCommand('insertText', false, value);
  }
  function pick(input, name) {
    var f = FILES[name];
    var bytes = Uint8Array.from(atob(f.b64), function (c) { return c.charCodeAt(0); });
    var list = new DataTransfer();
    list.items.add(new File([bytes], name, { type: f.type }));
    input.files = list.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }
  function item(id) { return $('[data-item-id="' + id + '"]'); }
  // the innermost element that holds the heading's whole text
  function headingText() {
    var e = $('#corvane-video-stage [data-element-id]');
    if (!e) return null;
    var all = [e].concat(Array.prototype.slice.call(e.querySelectorAll('*')));
    return all.reverse().find(function (x) { return x.textContent === 'Tiêu Đề Video Mới'; }) || null;
  }
  function rail(label) { return $('button[aria-label="' + label + '"]'); }
  function frames() { return new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); }); }
  // the status line over the stage, every text it showed
  setInterval(function () {
    var s = $('.top-2.z-30.rounded');
    var t = s && s.textContent;
    if (t && statuses[statuses.length - 1] !== t) statuses.push(t);
  }, 50);
  // a gesture made by the test through the X server, at screen points
  var gestures = 0;
  var events = [];
  ['pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'lostpointercapture'].forEach(function (t) {
    document.addEventListener(t, function (e) { events.push([t, Math.round(e.clientX), Math.round(e.clientY), String(e.target.getAttribute && (e.target.getAttribute('data-edge') || e.target.getAttribute('data-item-id') || e.target.tagName))]); }, true);
  });
  async function pointer(kind, pts) {
    await frames();
    gestures += 1;
    report('pointer_' + gestures, { kind: kind, points: pts.map(function (p) { return [window.screenX + p[0], window.screenY + p[1]]; }) });
  }
  function centre(el) { var b = el.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; }
  // the ruler's point for a time on the timeline
  function rulerAt(sec) {
    var tracks = $('[data-testid="timeline-tracks"]');
    var ruler = tracks.firstElementChild.getBoundingClientRect();
    var scale = item('media_1').getBoundingClientRect().width;
    return [tracks.getBoundingClientRect().left + sec * scale, ruler.top + ruler.height / 2];
  }
  function clock() { return $('[data-testid="timeline-time"]').textContent; }
  async function seek(sec, label) {
    var at = rulerAt(sec);
    $('[data-testid="timeline-tracks"]').scrollLeft = 0;
    await pointer('click', [at]);
    await wait(function () { return clock() === label; }, 30000, 'the playhead at ' + label).catch(function (e) { throw new Error(e.message + ' (it shows ' + clock() + ', clicked at ' + JSON.stringify(at) + ')'); });
  }

  step('open');
  await openEditor(wait);

  step('scenes');
  var drawer = function () { return $('[data-testid="studio-left-drawer"]'); };
  pick(await wait(function () { return $('input[aria-label="Thêm ảnh / video"]'); }, 30000, 'the scene picker'), 'picture.png');
  await wait(function () { return clips('track_video').length === 2; }, 60000, 'the picture scene');
  pick($('input[aria-label="Thêm ảnh / video"]'), 'clip.mp4');
  await wait(function () { return clips('track_video').length === 3; }, 60000, 'the video scene');
  report('added', clips('track_video'));

  step('audio');
  rail('Voice & Music Mixer').click();
  var voiceInput = await wait(function () { var b = startingWith('Tải File Giọng', drawer()) || $('label', drawer()) && Array.prototype.find.call(drawer().querySelectorAll('label'), function (l) { return l.textContent.indexOf('Tải File Giọng') >= 0; }); return b && b.querySelector('input[type="file"]'); }, 30000, 'the voice upload');
  pick(voiceInput, 'voice.wav');
  await wait(function () { return statuses.some(function (s) { return s.indexOf('🎙️ Đã cập nhật giọng đọc: voice.wav') === 0; }) && clips('track_voice').length; }, 60000, 'the voice');
  var musicInput = Array.prototype.find.call(drawer().querySelectorAll('label'), function (l) { return l.textContent.trim().indexOf('Tải BGM') === 0; }).querySelector('input[type="file"]');
  pick(musicInput, 'music.wav');
  await wait(function () { return clips('track_bgm').length; }, 60000, 'the music');
  report('audio', { voice: clips('track_voice'), music: clips('track_bgm') });

  step('trim');
  var pictureId = clips('track_video')[1][0];
  var edge = item(pictureId).querySelector('[data-edge="right"]');
  var b = edge.getBoundingClientRect();
  var perSec = item('media_1').getBoundingClientRect().width;
  await pointer('drag', [[b.left + b.width / 2, b.top + b.height / 2], [b.left + b.width / 2 - perSec, b.top + b.height / 2]]);
  await wait(function () { return /\(2s\)$/.test(clips('track_video')[1][1]); }, 30000, 'the picture at 2 s').catch(function (e) { throw new Error(e.message + ' ' + JSON.stringify(clips('track_video')) + ' events ' + JSON.stringify(events.slice(0, 8)) + ' n=' + events.length + ' last ' + JSON.stringify(events.slice(-3))); });

  step('split');
  var videoId = clips('track_video')[2][0];
  var videoStart = 1 + 2;
  await seek(videoStart + 1, '00:04.00');
  byText('Split (Cắt)').click();
  await wait(function () { return clips('track_video').length === 4; }, 30000, 'the split');
  report('split', clips('track_video'));

  step('heading');
  rail('Assets / Scenes (Option+2)').click();
  var sceneButton = await wait(function () { return byText('picture.png (2s)', drawer()); }, 30000, 'the scene list');
  sceneButton.click();
  await wait(function () { return sceneButton.getAttribute('aria-pressed') === 'true'; }, 10000, 'the picture scene active');
  rail('Text & Library (Chữ nghệ thuật & Stickers/Logo)').click();
  (await wait(function () { return $('[data-template="heading"]'); }, 30000, 'the text library')).click();
  var inspector = await wait(function () { return $('[data-testid="element-inspector"]'); }, 30000, 'the inspector');
  var el = await wait(function () { return $('#corvane-video-stage [data-element-id]'); }, 30000, 'the heading on the stage');
  var stage = $('#corvane-video-stage').getBoundingClientRect();
  var from = centre(el);
  await pointer('drag', [from, [from[0] - 0.1 * stage.width, from[1] + 0.2 * stage.height]]);
  await wait(function () { var c = centre($('#corvane-video-stage [data-element-id]')); return c[1] > from[1] + 0.15 * stage.height; }, 30000, 'the heading dragged');
  (await wait(function () { return byText('48', inspector); }, 10000, 'the size chips')).click();
  await wait(function () { var b = headingText(); return b && getComputedStyle(b).fontSize === '48px'; }, 10000, 'the heading at 48 px');
  $('button[aria-label="Vàng"]', inspector).click();
  await wait(function () {
    var body = headingText();
    return body && getComputedStyle(body).fontSize === '48px' && getComputedStyle(body).color === 'rgb(250, 204, 21)';
  }, 10000, 'the restyled heading').catch(function (e) { var b = headingText(); throw new Error(e.message + ' ' + (b && b.outerHTML)); });
  report('element', $('#corvane-video-stage [data-element-id]').getAttribute('data-element-id'));

  step('captions');
  rail('Auto-Captions AI (Phụ Đề Tự Động)').click();
  var panel = await wait(function () { return $('[data-testid="subtitles-panel"]'); }, 30000, 'the captions panel');
  startingWith('Create New', panel).click();
  (await wait(function () { return byText('Generate Voice Captions (Whisper AI)', panel); }, 10000, 'the generate button')).click();
  await wait(function () { return clips('track_captions').length; }, 240000, 'the voice captions');
  report('recognised', clips('track_captions'));

  step('srt');
  pick(panel.querySelector('input[aria-label="SRT file"]'), 'translated.srt');
  (await wait(function () { return byText('Translated track', panel); }, 10000, 'the SRT choice')).click();
  await wait(function () { return alerts.length; }, 10000, 'the SRT notice');

  step('caption at the playhead');
  await seek(1.5, '00:01.50');
  byText('Thêm Chữ / Sub', $('[data-track-id="track_captions"]')).click();
  // the Edit tab over the whole timeline, once the panel shows it
  var row = await wait(function () {
    panel = $('[data-testid="subtitles-panel"]');
    var tab = panel && startingWith('Edit', panel);
    if (!tab) return null;
    if (tab.getAttribute('aria-selected') !== 'true') return tab.click();
    var full = byText('Full Timeline', panel);
    if (full && full.getAttribute('aria-pressed') !== 'true') return full.click();
    return Array.prototype.find.call(panel.querySelectorAll('[data-testid="edit-row"]'), function (r) { return r.querySelector('input[aria-label="Text"]').value === 'Văn bản mới'; });
  }, 30000, 'the new caption row').catch(function (e) { throw new Error(e.message + ' captions ' + JSON.stringify(clips('track_captions')) + ' rows ' + JSON.stringify(Array.prototype.map.call(document.querySelectorAll('[data-testid="subtitles-panel"] input[aria-label="Text"]'), function (i) { return i.value; }))); });
  typeInto(row.querySelector('input[aria-label="Text"]'), 'Xin chào');
  byText('Apply to Video', panel).click();
  await wait(function () { return clips('track_captions').some(function (c) { return c[1].indexOf('Xin chào') === 0; }); }, 10000, 'the edited caption');
  report('captions', clips('track_captions'));

  step('save');
  byText('Lưu Dự Án').click();
  await wait(function () { return statuses.indexOf('✅ Đã lưu dự án trên máy (Local SSD)') >= 0; }, 60000, 'the save').catch(function (e) {
    throw new Error(e.message + ' save disabled: ' + byText('Lưu Dự Án').disabled + ' auto: ' + $('[data-testid="auto-save-status"]').textContent + ' shown: ' + JSON.stringify(Array.prototype.filter.call(document.querySelectorAll('div,span,p'), function (x) { return x.children.length === 0 && /lưu/i.test(x.textContent); }).map(function (x) { return x.className + ': ' + x.textContent; })));
  });

  step('export');
  report('frames', $('[data-testid="studio-editor"]').textContent.match(/\/ [0-9:.]+ \(([0-9]+)\)/)[1]);
  startingWith('Download MP4').click();
  var dialog = await wait(function () { return $('[role="dialog"]'); }, 30000, 'the export dialog');
  byText('Gốc', dialog).click();
  await wait(function () { return byText('Gốc', dialog).getAttribute('aria-checked') === 'true'; }, 10000, 'the original size');
  startingWith('Bắt đầu xuất', dialog).click();
  await wait(function () { return reveals.length; }, 600000, 'the exported file revealed');
  report('revealed', reveals);
  report('statuses', statuses);
  report('alerts', alerts);
  done();
});
"""


SRT = "1\n00:00:00,200 --> 00:00:01,800\nHello\n\n2\n00:00:02,000 --> 00:00:04,500\nChào bạn\n"
PICTURE = (0x40, 0x20, 0x60)
YELLOW = (0xFA, 0xCC, 0x15)
W, H = 360, 640


class _Hub(http.server.BaseHTTPRequestHandler):
    """The model hub on 127.0.0.1: the tiny model under every model name."""
    model = b""

    def log_message(self, *args):
        pass

    def do_GET(self):
        if not (self.path.startswith("/hub/acct/whisper.cpp/resolve/main/ggml-") and self.path.endswith(".bin")):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(self.model)))
        self.end_headers()
        self.wfile.write(self.model)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", *args], check=True)


def count_near(rgba, box, colour, tolerance=40):
    """Pixels in box (x0, y0, x1, y1) within tolerance of colour on every channel."""
    x0, y0, x1, y1 = box
    n = 0
    for y in range(y0, y1):
        row = (y * W) * 4
        for x in range(x0, x1):
            i = row + x * 4
            if all(abs(rgba[i + c] - colour[c]) <= tolerance for c in range(3)):
                n += 1
    return n


def pixel(rgba, x, y):
    i = (y * W + x) * 4
    return tuple(rgba[i:i + 3])


class StudioEditorRoadWindowTest(unittest.TestCase):
    def make_fixtures(self, home):
        files = {}
        pic, clip, voice, music = (os.path.join(home, n) for n in ("picture.png", "clip.mp4", "voice.wav", "music.wav"))
        ffmpeg("-f", "lavfi", "-i", "color=c=0x%02X%02X%02X:size=%dx%d" % (PICTURE + (W, H)), "-frames:v", "1", pic)
        # red for a second, then blue, over a 1 kHz tone
        ffmpeg("-f", "lavfi", "-i", "color=c=red:size=%dx%d:rate=30:duration=1" % (W, H),
               "-f", "lavfi", "-i", "color=c=blue:size=%dx%d:rate=30:duration=1" % (W, H),
               "-f", "lavfi", "-i", "sine=frequency=1000:duration=2:sample_rate=48000",
               "-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0[v]", "-map", "[v]", "-map", "2:a",
               "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", clip)
        subprocess.run(["espeak-ng", "-w", voice, "--", "Hello"], check=True)
        ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:duration=3:sample_rate=44100", music)
        for path, kind in ((pic, "image/png"), (clip, "video/mp4"), (voice, "audio/wav"), (music, "audio/wav")):
            with open(path, "rb") as f:
                files[os.path.basename(path)] = {"b64": base64.b64encode(f.read()).decode(), "type": kind}
        files["translated.srt"] = {"b64": base64.b64encode(SRT.encode()).decode(), "type": "application/x-subrip"}
        return files

    def test_a_user_makes_a_video(self):
        with tempfile.TemporaryDirectory(prefix="fennick-editor-road-") as home:
            folder = project_on_disk(home, {
                "project_id": ROAD_ID, "local_only": True, "title": "Video Road", "aspect_ratio": "9:16",
                "scenes": [{"scene_id": 1, "title": "Mở đầu", "duration_sec": 1, "bg_color": "#223344"}]})
            movies, bins = os.path.join(home, "Movies"), os.path.join(home, "bin")
            os.makedirs(bins)
            # the reveal command the core runs, recorded
            opener = os.path.join(bins, "open")
            with open(opener, "w") as f:
                f.write('#!/bin/sh\nprintf "%%s\\n" "$@" >> %s/open.argv\n' % home)
            os.chmod(opener, stat.S_IRWXU)
            files = self.make_fixtures(home)
            model = os.path.join(home, "tiny.bin")
            subprocess.run(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "..", "whisper_local", "make_tiny_model.py"), model], check=True)
            with open(model, "rb") as f:
                _Hub.model = f.read()
            hub = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Hub)
            hub.daemon_threads = True
            threading.Thread(target=hub.serve_forever, daemon=True).start()
            base = "http://127.0.0.1:%d" % hub.server_address[1]
            env = studio_env(home, PATH=bins + os.pathsep + os.environ["PATH"],
                             FENNICK_WHISPER_HUB_BASE=base + "/hub", FENNICK_WHISPER_MIRROR_BASE=base + "/mirror",
                             FENNICK_WHISPER_MODEL_ACCOUNT="acct")
            road_timeout = int(os.environ.get("ROAD_TIMEOUT", "900"))
            try:
                with StudioPage(ROAD % {"head": HEAD, "id": json.dumps(ROAD_ID), "files": json.dumps(files), "editor": EDITOR}) as page:
                    r = page.run(env=env, timeout=60, during=lambda p: self.make_gestures(p, timeout=road_timeout))
                    out = page.stdout
            finally:
                hub.shutdown()
                hub.server_close()
            self.assertNotIn("__error__", r, page_failure(r, out, marks=("[page-test]", "[Export]"), tail=4000))
            with open(os.path.join(folder, "project.json"), encoding="utf-8") as f:
                saved = json.load(f)
            mp4s = [n for n in os.listdir(movies) if n.endswith(".mp4")] if os.path.isdir(movies) else []
            self.assertEqual(len(mp4s), 1, mp4s)
            target = os.path.join(movies, mp4s[0])
            s = streams(target)
            opened_blue = frame_of(target, 120, W, H)
            last_red = frame_of(target, 119, W, H)
            heading_frame = frame_of(target, 60, W, H)
            # the heading's and captions' frame, kept for a look when a check fails
            os.makedirs(ARTEFACTS, exist_ok=True)
            ffmpeg("-i", target, "-vf", "select=eq(n\\,60)", "-frames:v", "1", os.path.join(ARTEFACTS, "studio-editor-road-frame60.png"))
            with open(os.path.join(home, "open.argv")) as f:
                revealed = f.read().split("\n")
        media = os.path.join(folder, "media")

        self.assertEqual(r["added"], [["media_1", "Mở đầu (1s)"], ["media_2", "picture.png (3s)"], ["media_3", "clip.mp4 (2s)"]])
        # the edge dragged a second to the left, the playhead put 1 s into the clip, the split there
        self.assertEqual(r["split"], [["media_1", "Mở đầu (1s)"], ["media_2", "picture.png (2s)"], ["media_3", "clip.mp4 (1s)"],
                                      ["media_4", "clip.mp4 (Phần 2) (1s)"]])
        # the tiny model says "Hello" once
        self.assertEqual([c[1].split(" (")[0] for c in r["recognised"]], ["Hello"])
        self.assertEqual(r["alerts"], ["✅ Đã áp dụng 2 phụ đề / Applied 2 cues"])
        for text in ("Đang tải Model SMALL: 100% (", "Đang nhận diện giọng nói", "✅ Đã lưu dự án trên máy (Local SSD)"):
            self.assertTrue(any(t.startswith(text) for t in r["statuses"]), (text, r["statuses"]))

        # project.json: the scenes with their media in the project folder, the element, both tracks, the audio
        scenes = saved["scenes"]
        self.assertEqual([(sc["scene_id"], sc["duration_sec"]) for sc in scenes], [(1, 1), (2, 2), (3, 1), (4, 1)])
        self.assertTrue(scenes[1]["local_image_path"].startswith(media + os.sep), scenes[1])
        for sc in scenes[2:]:
            self.assertTrue(sc["local_video_path"].startswith(media + os.sep), sc)
        self.assertEqual((scenes[3].get("video_start_sec"), scenes[3].get("video_start_offset_sec")), (1, 1))
        elements = [(sc["scene_id"], e) for sc in scenes for e in sc.get("elements") or []]
        self.assertEqual([(sid, e["id"], e["content"], e["style"]["fontSize"], e["style"]["color"]) for sid, e in elements],
                         [(2, r["element"], "Tiêu Đề Video Mới", 48, "#FACC15")])
        heading = elements[0][1]
        # dragged left and down from where the library put it (50 %, 25 %)
        self.assertTrue(35 <= heading["x"] <= 45 and 40 <= heading["y"] <= 50, heading)
        original = [(c["start"], c["text"]) for c in saved["whisper_original_segments"]]
        self.assertEqual([t for _, t in original], ["Hello", "Xin chào"], original)
        self.assertEqual(original[1][0], 1.5)
        self.assertEqual([c["text"] for c in saved["whisper_translated_segments"]], ["Hello", "Chào bạn"])
        self.assertEqual(saved["subtitle_mode"], "bilingual")
        for key in ("local_audio_path", "local_bgm_path"):
            self.assertTrue((saved.get(key) or "").startswith(media + os.sep), (key, saved.get(key)))

        # the MP4 in Movies: the clip's size, every frame of the timeline, AAC as long
        end = sum(sc["duration_sec"] for sc in scenes)
        self.assertEqual(int(r["frames"]), math.ceil(end * 30))
        self.assertEqual((s["video"]["codec_name"], s["video"]["width"], s["video"]["height"]), ("h264", W, H))
        self.assertEqual(int(s["video"]["nb_read_frames"]), math.ceil(end * 30))
        self.assertEqual(s["audio"]["codec_name"], "aac")
        self.assertAlmostEqual(float(s["audio"]["duration"]), end, delta=0.1)
        # the second part opens on the clip's second second (blue), the first ends red
        self.assertBlue(pixel(opened_blue, W // 2, H // 2), "frame 120")
        r_, g_, b_ = pixel(last_red, W // 2, H // 2)
        self.assertTrue(r_ > 180 and g_ < 60 and b_ < 60, (r_, g_, b_))
        # the heading in its colour where it was dragged, none left where the library put it
        hx, hy = int(heading["x"] / 100 * W), int(heading["y"] / 100 * H)
        self.assertGreater(count_near(heading_frame, (hx - 60, hy - 20, hx + 60, hy + 20), YELLOW), 150)
        self.assertEqual(count_near(heading_frame, (W // 2 - 60, H // 4 - 20, W // 2 + 60, H // 4 + 20), YELLOW), 0)
        # a caption's frame: text in the caption band over the plain picture
        band = (10, int(0.74 * H), W - 10, int(0.92 * H))
        lit = count_near(heading_frame, band, (255, 255, 255), tolerance=60)
        self.assertGreater(lit, 200, lit)
        # the file was revealed through the core
        self.assertEqual(r["revealed"], [target])
        self.assertEqual(revealed[:2], ["-R", target])

    def assertBlue(self, rgb, what):
        self.assertTrue(rgb[2] > 180 and rgb[0] < 60 and rgb[1] < 60, "%s: %s" % (what, rgb))

    def make_gestures(self, page, timeout):
        """Makes each gesture the page asks for, until the page is done."""
        import time
        deadline = time.time() + timeout
        n = 1
        while time.time() < deadline:
            with page.lock:
                ask = page.results.get("pointer_%d" % n)
                over = "__error__" in page.results
            if over or page.finished.is_set() or page.proc.poll() is not None:
                return
            if ask:
                pts = ask["points"]
                if ask["kind"] == "click":
                    x_click(int(round(pts[0][0])), int(round(pts[0][1])))
                else:
                    x_drag(pts)
                n += 1
            time.sleep(0.05)
        raise AssertionError("the road did not finish; studio output:\n" + page.stdout[-4000:])


if __name__ == "__main__":
    unittest.main()
