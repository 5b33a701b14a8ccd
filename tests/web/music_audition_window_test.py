"""The music library's audition in the real studio window (WebKitGTK under
Xvfb, real core): cuts made by our audio script on a stand-in static host on
127.0.0.1, a real click on a track's play button, the cut plays (its time
advances); at its end the next track of the list plays; pausing stops it, and
"Use" hands the first cut's address over."""
import json
import os
import subprocess
import tempfile
import unittest

from fake_services import FakeServices
from studio_page import StudioPage
from export_frames_window_test import bundle, WEB
from library_tab_window_test import wait_for_report, x_click

BODY = r"""
localStorage.setItem('fennick_lang', 'en');
localStorage.setItem('fennick_ai_permissions_accepted', 'true');
window.__FENNICK_TEST_SERVICES__ = %(services)s;
%(bundle)s
on_load(async function () {
  function labelled(label) { return document.querySelector('button[aria-label="' + label + '"]'); }
  function row(id) { return document.querySelector('li[data-track-id="' + id + '"]'); }
  function inRow(id, text) {
    return Array.prototype.find.call(row(id).querySelectorAll('button'), function (b) { return b.textContent.trim() === text; });
  }
  var first = %(first)s, second = %(second)s;
  window.fennickMusicAudition.openMusicLibrary();
  await until(function () { return document.querySelectorAll('li[data-track-id]').length > 100; }, 90000);
  // the library's own dialog (it may sit in a portal of its own)
  var box = document.querySelector('li[data-track-id]').closest('[role="dialog"]') || document.body;
  // the search leaves the two tracks whose cuts the host serves
  var search = box.querySelector('input[type="search"]');
  // typed as the user types it: the editing command sends the input events a keyboard would
  search.focus();
  document.execCommand('insertText', false, %(query)s);
  await until(function () { return box.querySelectorAll('li[data-track-id]').length === 2 && row(first.id) && row(second.id); }, 30000);
  var listed = Array.prototype.map.call(box.querySelectorAll('li[data-track-id]'), function (li) { return li.getAttribute('data-track-id'); });
  Array.prototype.find.call(box.querySelectorAll('button'), function (b) { return b.textContent.trim() === '15s'; }).click();

  // WebKit plays only on a real gesture: the test clicks through the X server
  var play = labelled('Play ' + first.title);
  play.scrollIntoView({ block: 'center', behavior: 'instant' });
  await new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); });
  var b = play.getBoundingClientRect();
  report('clickAt', { x: window.screenX + b.left + b.width / 2, y: window.screenY + b.top + b.height / 2 });
  var audio = document.querySelector('[data-testid="music-audio"]');
  var played = await until(function () { return audio.currentTime > 0.3 && !audio.paused && audio.currentTime; }, 60000);
  var src1 = audio.currentSrc;
  var now = box.querySelector('[data-testid="music-now-playing"]').textContent;
  // near its end the first cut runs out by itself: the next track of the list plays from its start
  audio.currentTime = Math.max(0, audio.duration - 0.4);
  var nextPlayed = await until(function () {
    return audio.currentSrc !== src1 && !audio.paused && audio.currentTime > 0.3 && audio.currentTime;
  }, 120000);
  var next = { played: nextPlayed, src: audio.currentSrc,
               now: box.querySelector('[data-testid="music-now-playing"]').textContent };
  labelled('Pause ' + second.title).click();
  await until(function () { return audio.paused; }, 30000);
  var stoppedAt = audio.currentTime;
  inRow(first.id, 'Use').click();
  await until(function () { return window.musicPicked; }, 30000);
  report('road', { listed: listed, played: played, src1: src1, now: now, next: next, paused: audio.paused, stoppedAt: stoppedAt,
                   picked: window.musicPicked, closed: !!window.musicClosed });
  done();
});
"""


# the two catalogue tracks (one after the other) that a search for QUERY leaves
TRACKS = ["track_songs_040", "track_songs_041"]
QUERY = "Tide"


class MusicAuditionWindowTest(unittest.TestCase):
    def test_audition_next_at_the_end_pause_and_use(self):
        with tempfile.TemporaryDirectory(prefix="fennick-music-audition-") as home, FakeServices(email="lin@example.com", password="secret-pass") as fake:
            cuts = os.path.join(home, "cuts")
            rows = json.loads(subprocess.run(["node", "--input-type=module", "-e",
                "const m = await import('./scripts/make-music-audio.mjs');"
                "const { tracks } = await m.catalogTracks();"
                "const rows = %s.map((id) => tracks.find((t) => t.id === id));"
                "for (const r of rows) await m.writeTrackAudio(r, ['15s'], %s);"
                "console.log(JSON.stringify(rows.map((r) => ({ id: r.id, title: r.title, category: r.category }))));"
                % (json.dumps(TRACKS), json.dumps(cuts))], cwd=WEB, check=True, capture_output=True).stdout.decode().strip().splitlines()[-1])
            for r in rows:
                name = "%s/%s_15s.mp3" % (r["category"], r["id"])
                with open(os.path.join(cuts, name), "rb") as f:
                    fake.media[name] = f.read()
            services = dict(fake.page_services(), musicCdnUrl=fake.url + "/media")
            body = BODY % {"services": json.dumps(services), "bundle": bundle("tests/harness/music-audition-entry.ts"),
                           "first": json.dumps(rows[0]), "second": json.dumps(rows[1]), "query": json.dumps(QUERY)}
            # no sound card here: the player plays into ALSA's null device, in real time
            alsa = os.path.join(home, "asound.conf")
            with open(alsa, "w") as f:
                f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
            with StudioPage(body) as page:
                page.start(env={"HOME": home, "ALSA_CONFIG_PATH": alsa})
                try:
                    at = wait_for_report(page, "clickAt", 240)
                    self.assertNotIn("__error__", page.results, str(page.results) + "\n" + page.stdout[-3000:])
                    x_click(int(round(at["x"])), int(round(at["y"])))
                    r = page.wait(timeout=240)
                finally:
                    page.stop()
                out = page.stdout
            self.assertNotIn("__error__", r, str(r) + "\n" + out[-3000:])
            ranged = [s for s in fake.seen if s["path"].startswith("/media/")]
        road = r["road"]
        first, second = rows
        base = fake.url + "/media"
        self.assertEqual(road["listed"], TRACKS)
        self.assertGreater(road["played"], 0.3)
        self.assertEqual(road["src1"], "%s/%s/%s_15s.mp3" % (base, first["category"], first["id"]))
        self.assertEqual(road["now"], first["title"] + " (15s)")
        self.assertEqual(road["next"]["src"], "%s/%s/%s_15s.mp3" % (base, second["category"], second["id"]))
        self.assertEqual(road["next"]["now"], second["title"] + " (15s)")
        self.assertGreater(road["next"]["played"], 0.3)
        self.assertTrue(road["paused"])
        self.assertGreater(road["stoppedAt"], 0.3)
        self.assertEqual(road["picked"], {"url": road["src1"], "label": first["title"] + " (15s)"})
        self.assertTrue(road["closed"])
        self.assertTrue(ranged)


if __name__ == "__main__":
    unittest.main()
