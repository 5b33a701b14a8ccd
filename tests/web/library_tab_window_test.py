"""The library tab in the real studio window (WebKitGTK under Xvfb, real
core), reached from the top bar: signed in through the sign-in form against a
fake account service, it lists a fake cloud's projects and files, uploads
through the picker, plays an audio file (its time advances), hands a sound to
the video tab with "Dùng", and deletes a file."""
import json
import math
import os
import struct
import tempfile
import unittest

from fake_services import FakeServices
from studio_page import StudioPage
from window_input import wait_for_report, x_click

BODY = r"""
// before the page's own scripts: the Vietnamese interface, the fake services, native boxes stubbed
localStorage.setItem('fennick_lang', 'vi');
// the first-run notice was read before (it would lie over the tab)
localStorage.setItem('fennick_ai_permissions_accepted', 'true');
window.__FENNICK_TEST_SERVICES__ = %(services)s;
var alerts = [], confirms = [];
window.alert = function (m) { alerts.push(String(m)); };
window.confirm = function (m) { confirms.push(String(m)); return true; };
on_load(async function () {
  var step = function (name) { console.log('[page-test] step ' + name); };
  function labelled(label) { return document.querySelector('button[aria-label="' + label + '"]'); }
  function openLibrary(then) {
    return until(function () {
      var there = then();
      if (there) return there;
      var top = document.querySelector('button[data-tab="library"]');
      if (top) top.click();
    }, 90000);
  }
  step('sign in');
  (await openLibrary(function () { return button('Đăng Nhập Ngay'); })).click();
  await sign_in_through_form(%(email)s, %(password)s, 30000);
  step('projects');
  await until(function () { return document.querySelector('[data-testid="project-grid"] [data-project-id="p1"]'); }, 60000);
  report('projects', Array.prototype.map.call(document.querySelectorAll('[data-testid="project-grid"] [data-project-id]'), function (e) { return e.getAttribute('data-project-id'); }));

  step('files');
  (await until(function () { return button('Âm Thanh'); }, 30000)).click();
  await until(function () { return labelled('Play song.wav'); }, 60000);
  var picker = document.querySelector('[data-testid="library-upload"]');
  var files = new DataTransfer();
  files.items.add(new File([new Uint8Array([82, 73, 70, 70])], 'voice.wav', { type: 'audio/wav' }));
  picker.files = files.files;
  picker.dispatchEvent(new Event('change', { bubbles: true }));
  await until(function () { return labelled('Play voice.wav'); }, 60000);

  step('play');
  // the player starts only on a real user gesture: the test clicks the button through the X server
  labelled('Play song.wav').scrollIntoView({ block: 'center', behavior: 'instant' });
  await new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); });
  var r0 = labelled('Play song.wav').getBoundingClientRect();
  // the label is watched, not sampled: on a busy machine the song may have ended before the next poll
  var pauseShown = false;
  new MutationObserver(function () { pauseShown = pauseShown || !!labelled('Pause song.wav'); })
    .observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['aria-label'] });
  report('clickAt', { x: window.screenX + r0.left + r0.width / 2, y: window.screenY + r0.top + r0.height / 2 });
  var audio = document.querySelector('[data-testid="library-audio"]');
  var played = await until(function () { return audio.currentTime > 0.2 && audio.currentTime; }, 60000);
  report('played', { time: played, pauseShown: pauseShown || !!labelled('Pause song.wav') });
  if (labelled('Pause song.wav')) labelled('Pause song.wav').click();

  step('delete');
  labelled('Xóa voice.wav').click();
  await until(function () { return !labelled('Play voice.wav'); }, 30000);

  step('use');
  var use = document.querySelector('[data-file-id="a1"]');
  Array.prototype.find.call(use.querySelectorAll('button'), function (b) { return b.textContent.trim() === 'Dùng'; }).click();
  await until(function () { return document.querySelector('button[data-tab="video"][aria-current="page"]'); }, 30000);
  // the video tab's wizard takes the sound (its draft follows it)
  var draft = await until(function () {
    var d = JSON.parse(localStorage.getItem('fennick_wizard_draft') || '{}');
    return d.audioUrl && d;
  }, 30000);
  report('handOff', { url: draft.audioUrl, left: sessionStorage.getItem('fennick_use_audio_url') });
  report('boxes', { alerts: alerts, confirms: confirms });
  done();
});
"""


def wav(seconds=3, rate=16000):
    n = seconds * rate
    samples = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate))) for i in range(n))
    return (b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
            + b"data" + struct.pack("<I", len(samples)) + samples)


class LibraryTabWindowTest(unittest.TestCase):
    def test_signed_in_library_road_from_the_top_bar(self):
        with tempfile.TemporaryDirectory(prefix="fennick-library-window-") as home, \
                FakeServices(email="lin@example.com", password="secret-pass") as fake:
            fake.projects = [{"project_id": "p1", "title": "Dự án Một", "duration_sec": 30, "scenes_count": 4},
                             {"project_id": "p2", "title": "Dự án Hai"}]
            fake.media["song.wav"] = wav()
            fake.files["audio"] = [{"library_id": "a1", "filename": "song.wav", "category": "audio",
                                    "file_url": fake.url + "/media/song.wav", "file_size": len(fake.media["song.wav"]),
                                    "uploaded_at": "2026-03-01T10:00:00Z"}]
            body = BODY % {"services": json.dumps(fake.page_services()), "email": json.dumps(fake.email),
                           "password": json.dumps(fake.password)}
            # no sound card here: the player plays into ALSA's null device, in real time
            alsa = os.path.join(home, "asound.conf")
            with open(alsa, "w") as f:
                f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
            with StudioPage(body) as page:
                page.start(env={"HOME": home, "ALSA_CONFIG_PATH": alsa})
                try:
                    at = wait_for_report(page, "clickAt", 240)
                    x_click(int(round(at["x"])), int(round(at["y"])))
                    r = page.wait(timeout=240)
                finally:
                    page.stop()
                out = page.stdout
            self.assertNotIn("__error__", r, str(r) + str([x["path"] for x in fake.seen]) + "\n" + out[-3000:])
            seen = list(fake.seen)
        self.assertEqual(r["projects"], ["p1", "p2"])
        self.assertGreater(r["played"]["time"], 0.2)
        self.assertTrue(r["played"]["pauseShown"])
        # the wizard holds the sound and the hand-off is used up
        self.assertEqual(r["handOff"], {"url": fake.url + "/media/song.wav", "left": None})
        self.assertEqual(r["boxes"]["alerts"], ["✅ Tải file lên thư viện thành công!"])
        self.assertEqual(r["boxes"]["confirms"], ['Xóa file "voice.wav"?'])
        uploads = [s for s in seen if s["path"] == "/api/library/upload"]
        self.assertEqual([u["detail"] for u in uploads], [{"file": "voice.wav"}])
        deletes = [s["path"] for s in seen if s["method"] == "DELETE"]
        self.assertEqual(len(deletes), 1, deletes)
        self.assertRegex(deletes[0], r"^/api/library/files/up-\d+$")
        # every cloud request carried the account's token
        self.assertTrue(all((s["auth"] or "").startswith("Bearer ") for s in seen if s["path"].startswith("/api/")), seen)


if __name__ == "__main__":
    unittest.main()
