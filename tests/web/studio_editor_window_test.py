"""The studio editor's road in the real studio window (WebKitGTK under Xvfb,
real core): a local-only project saved on disk is handed over by
'open-project' and opens in the video tab; the user picks its second scene
in the scene list, splits it at the playhead, adds a heading from the text
library, sets its size and text in the inspector and leaves with "Quay lại"
(which saves first). Opened again, the editor shows the change, and the
project.json on disk holds it."""
import json
import os
import tempfile
import unittest

from studio_page import StudioPage

PROJECT_ID = "editor-road"

BODY = r"""
// a returning Vietnamese user; no outside service is reachable
localStorage.setItem('fennick_lang', 'vi');
localStorage.setItem('fennick_ai_permissions_accepted', 'true');
window.__FENNICK_TEST_SERVICES__ = { aiServiceUrl: 'http://127.0.0.1:1/api/' };
var alerts = [];
window.alert = function (m) { alerts.push(String(m)); };
window.confirm = function () { return true; };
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
  function openEditor() {
    return until(function () {
      var ed = $('[data-testid="studio-editor"]');
      if (ed && clips('track_video').length) return ed;
      var tab = $('button[data-tab="video"]');
      if (tab && tab.getAttribute('aria-current') !== 'page') tab.click();
    }, 120000, 'the editor');
  }

  step('open');
  await openEditor();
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
  await openEditor();
  report('reopened', { video: clips('track_video'), text: clips('track_text') });
  report('alerts', alerts);
  done();
});
"""


class StudioEditorWindowTest(unittest.TestCase):
    def test_the_editor_road_saves_to_disk(self):
        with tempfile.TemporaryDirectory(prefix="fennick-editor-window-") as home:
            folder = os.path.join(home, ".local", "share", "com.orlune.fennick", "projects", PROJECT_ID)
            os.makedirs(folder)
            doc = {"project_id": PROJECT_ID, "local_only": True, "title": "Road", "aspect_ratio": "9:16",
                   "scenes": [{"scene_id": 1, "title": "One", "duration_sec": 2, "bg_color": "#223344"},
                              {"scene_id": 2, "title": "Two", "duration_sec": 4, "bg_color": "#445566"}]}
            with open(os.path.join(folder, "project.json"), "w", encoding="utf-8") as f:
                json.dump(doc, f)
            env = {"HOME": home, "FENNICK_MODEL_SERVER_URL": "http://127.0.0.1:1/models", "FENNICK_READ_ALOUD_HOST": "127.0.0.1:1"}
            with StudioPage(BODY % {"id": json.dumps(PROJECT_ID)}) as page:
                r = page.run(env=env, timeout=300)
                out = page.stdout
            with open(os.path.join(folder, "project.json"), encoding="utf-8") as f:
                saved = json.load(f)
        steps = "\n".join(line for line in out.splitlines() if "[page-test]" in line)
        self.assertNotIn("__error__", r, "%s\nsteps:\n%s" % (r.get("__error__"), steps))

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


if __name__ == "__main__":
    unittest.main()
