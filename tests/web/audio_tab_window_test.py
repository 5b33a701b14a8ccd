"""The audio tab in the real studio window (WebKitGTK under Xvfb, real core),
reached from the top bar: a Vietnamese single voice spoken locally by the
stand-in VieNeu model (generating asks for the account first, signed in
through the sign-in form against a fake account service), the result plays
(its time advances) and "Tải Về File MP3" writes the WAV under a ".wav" name
through the save dialog (answered by the page script)."""
import json
import os
import tempfile
import unittest

import onnx_models
from fake_services import FakeServices
from studio_page import StudioPage
from window_input import wait_for_report, x_click

VIENEU = {"inputs": [{"name": "input_ids", "type": "int64", "shape": [1, "n"]},
                     {"name": "speaker", "type": "int64", "shape": [1]}],
          "output": {"kind": "echo", "prefix": [0.5], "tone": 48000, "scale": [0.0001, 0.01]}}

BODY = r"""
// before the page's own scripts: the Vietnamese interface, the fake services, native boxes stubbed
localStorage.setItem('fennick_lang', 'vi');
// the first-run notice was read before (it would lie over the tab)
localStorage.setItem('fennick_ai_permissions_accepted', 'true');
window.__FENNICK_TEST_SERVICES__ = %(services)s;
var alerts = [];
window.alert = function (m) { alerts.push(String(m)); };
on_load(async function () {
  var step = function (name) { console.log('[page-test] step ' + name); };
  var shell = window.__VANTREL_INTERNALS__;
  var invoke = shell.invoke.bind(shell);
  var asked = null, saved = null, commands = [];
  shell.invoke = function (cmd, args, options) {
    commands.push(cmd);
    if (cmd === 'plugin:dialog|save') { asked = args.options.defaultPath; return Promise.resolve(%(save)s); }
    if (cmd === 'show_in_folder') return Promise.resolve(null);
    var p = invoke(cmd, args, options);
    if (cmd === 'save_video_file_bytes') p.then(function (path) { saved = path; }, function (e) { saved = 'failed: ' + e; });
    return p;
  };
  function type(el, value) {
    var proto = el.tagName === 'TEXTAREA' ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  }
  step('top bar');
  // the top bar's button answers once the page has hydrated: click until the tab shows
  var script = await until(function () {
    var area = document.querySelector('[data-tab-page="audio"] textarea[aria-label="Kịch bản"]');
    if (area) return area;
    var top = document.querySelector('button[data-tab="audio"]');
    if (top) top.click();
  }, 90000);
  type(script, 'Xin chào các bạn.');
  (await until(function () { return button('Tiếp Tục Chọn Giọng Đọc (Bước 2)'); }, 30000)).click();
  step('local model');
  await until(function () { return button('Tất cả') && document.querySelector('[data-testid="local-model"]'); }, 30000);
  var ready = await until(function () {
    var box = document.querySelector('[data-testid="local-model"]');
    return box && box.textContent.indexOf('✓') === 0 && box.textContent;
  }, 30000);
  report('model', ready);
  step('sign in');
  document.querySelector('[data-testid="audio-generate"]').click();
  await sign_in_through_form(%(email)s, %(password)s, 30000);
  step('generate');
  document.querySelector('[data-testid="audio-generate"]').click();
  var audio = await until(function () { return document.querySelector('[data-testid="result-audio"]'); }, 180000);
  await until(function () { return audio.readyState >= 1; }, 60000);
  report('result', { duration: document.querySelector('[data-testid="result-duration"]').textContent, src: audio.src.slice(0, 5) });

  step('play');
  // the player starts only on a real user gesture: the test clicks the button through the X server
  var toggle = document.querySelector('[data-testid="result-toggle"]');
  toggle.scrollIntoView({ block: 'center', behavior: 'instant' });
  await new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); });
  var r0 = toggle.getBoundingClientRect();
  // the label is watched, not sampled: on a busy machine a short voice may have ended before the next poll
  var pauseShown = false;
  new MutationObserver(function () { pauseShown = pauseShown || toggle.getAttribute('aria-label') === 'Pause'; })
    .observe(toggle, { attributes: true, attributeFilter: ['aria-label'] });
  report('clickAt', { x: window.screenX + r0.left + r0.width / 2, y: window.screenY + r0.top + r0.height / 2 });
  var played = await until(function () { return audio.currentTime > 0.2 && audio.currentTime; }, 60000);
  report('played', { time: played, pauseShown: pauseShown || toggle.getAttribute('aria-label') === 'Pause' });
  audio.pause();

  step('download');
  button('Tải Về File MP3').click();
  report('saved', { asked: await until(function () { return asked; }, 60000), path: await until(function () { return saved; }, 60000) });
  report('speech', commands.filter(function (c) { return c.indexOf('vieneu') === 0; }));
  report('alerts', alerts);
  done();
});
"""


class AudioTabWindowTest(unittest.TestCase):
    def test_local_vietnamese_voice_from_the_top_bar(self):
        with tempfile.TemporaryDirectory(prefix="fennick-audio-window-") as home, \
                FakeServices(email="lan@example.com", password="secret-pass") as fake:
            models = os.path.join(home, ".local", "share", "com.orlune.fennick", "models")
            os.makedirs(models)
            onnx_models.write(os.path.join(models, "vieneu_v3_turbo.onnx"), VIENEU)
            target = os.path.join(home, "voice.wav")
            body = BODY % {"services": json.dumps(fake.page_services()), "email": json.dumps(fake.email),
                           "password": json.dumps(fake.password), "save": json.dumps(target)}
            # no sound card here: the player plays into ALSA's null device, in real time
            alsa = os.path.join(home, "asound.conf")
            with open(alsa, "w") as f:
                f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
            with StudioPage(body) as page:
                page.start(env={"HOME": home, "ALSA_CONFIG_PATH": alsa})
                try:
                    at = wait_for_report(page, "clickAt", 300)
                    x_click(int(round(at["x"])), int(round(at["y"])))
                    r = page.wait(timeout=240)
                finally:
                    page.stop()
                out = page.stdout
            steps = "\n".join(line for line in out.splitlines() if "[page-test]" in line)
            self.assertNotIn("__error__", r, "%s\nsteps:\n%s\n%s" % (r.get("__error__"), steps, out[-3000:]))
            seen = list(fake.seen)
            with open(target, "rb") as f:
                data = f.read()
        self.assertIn("VieNeu", r["model"])
        self.assertEqual(r["result"]["src"], "blob:")
        self.assertRegex(r["result"]["duration"], r"^\d+\.\ds · 48kHz$")
        self.assertIn("vieneu_speak", r["speech"])
        self.assertGreater(r["played"]["time"], 0.2)
        self.assertTrue(r["played"]["pauseShown"])
        self.assertRegex(os.path.basename(r["saved"]["asked"]), r"^fennick_audio_\d+\.wav$")
        self.assertEqual(r["saved"]["path"], target)
        self.assertEqual(data[:4], b"RIFF")
        self.assertEqual(data[8:12], b"WAVE")
        self.assertEqual(r["alerts"], [])
        # spoken on this machine: no speech request reached the cloud
        self.assertEqual([s["path"] for s in seen if "/audio/generate" in s["path"]], [])


if __name__ == "__main__":
    unittest.main()
