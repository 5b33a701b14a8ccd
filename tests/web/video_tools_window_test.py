"""The video tools in the real studio window (WebKitGTK under Xvfb, real core
and FFmpeg): a clip picked through the file dialog (answered by the page
script) is trimmed from 1 s to 3 s and exported into the video folder; a clip
chosen through the file input instead is copied there in raw slices, trimmed
from that copy, and the copy is emptied when the tools close."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from studio_page import StudioPage, web_bundle

BODY = r"""
// a returning English user: the page's permissions notice would make the tools inert
try { localStorage.setItem('fennick_ai_permissions_accepted', 'true'); localStorage.setItem('fennick_lang', 'en'); } catch (e) {}
var CLIP = %(clip)s;
function load_bundle() {
%(bundle)s
}
on_load(async function () {
  try { await roads(); } catch (e) { report('__error__', String(e) + '\n' + (e && e.stack)); }
  done();
});
async function roads() {
  var step = function (name) { console.log('[page-test] step ' + name); };
  var sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  step('hydration');
  for (var i = 0; i < 4800 && !document.querySelector('html[data-hydrated] [data-testid=studio-top-nav]'); i++) await sleep(50);
  load_bundle();
  var M = window.fennickMount, C = window.fennickChecks;
  var shell = window.__VANTREL_INTERNALS__;
  var invoke = shell.invoke.bind(shell);
  var answer = null;
  var slices = [];
  // the script stands in for the user at the file dialog, nothing else
  shell.invoke = function (cmd, args, options) {
    if (cmd === 'plugin:dialog|open') return Promise.resolve(answer);
    if (cmd === 'save_video_file_bytes' && options && options.headers) slices.push(options.headers);
    return invoke(cmd, args, options);
  };
  var need = async function (what, test, ms) {
    if (!(await C.until(test, ms))) throw new Error('gave up waiting for ' + what + ': ' + C.describeButtons());
  };
  var q = function (sel) { return document.querySelector(sel); };
  var text = function (sel) { var e = q(sel); return e ? e.textContent : ''; };
  var byText = function (t) {
    return Array.prototype.find.call(document.querySelectorAll('button, [role=button]'), function (b) { return b.textContent.indexOf(t) >= 0; });
  };

  async function trimRoad(name) {
    step(name + ': tool');
    M.mount('VideoTools', { isOpen: true }, ['onClose', 'onOpenInStudio']);
    await need('the trim card', function () { var b = byText('Trim Video'); if (b) b.click(); return !!b; }, 120000);
    await need('the picking zone', function () { var z = q('[data-testid=video-tools-zone]'); if (z) z.click(); return !!z; }, 60000);
    return need;
  }
  async function trimAndExport(name) {
    step(name + ': the preview reads the clip');
    await need('the clip length', function () { return /\/ 4\.\d\ds$/.test(text('[data-testid=video-tools-clock]')); }, 120000);
    C.typeInto(q('input[aria-label="Start Time"]'), '1');
    await need('the start', function () { return q('input[aria-label="Start Time"]').value === '1'; }, 30000);
    C.typeInto(q('input[aria-label="End Time"]'), '3');
    await need('the end', function () { return q('input[aria-label="End Time"]').value === '3'; }, 30000);
    step(name + ': export');
    await need('the export button', function () { return C.clickButton('Export & Download'); }, 30000);
    await need('the result', function () { return q('[data-testid=video-tools-result]') || q('[data-testid=video-tools-error]'); }, 180000);
    if (q('[data-testid=video-tools-error]')) throw new Error('export failed: ' + text('[data-testid=video-tools-error]'));
    return q('[data-testid=video-tools-result] p.break-all').textContent;
  }

  answer = CLIP;
  await trimRoad('dialog');
  report('dialog', { output: await trimAndExport('dialog') });
  var closeTools = async function () {
    await need('the close button', function () { var b = q('button[aria-label=Close]'); if (b) b.click(); return !!b; }, 30000);
    await need('the close call', function () { return M.calls.some(function (c) { return c.name === 'onClose'; }); }, 30000);
    M.unmount();
  };
  await closeTools();

  // no answer from the dialog: the file input, whose pick is copied into the video folder
  answer = null;
  var bytes = new Uint8Array(await invoke('read_file_bytes', { filePath: CLIP }));
  await trimRoad('input');
  await need('the file input', function () { return !!q('[data-testid=video-tools-input]'); }, 30000);
  var dt = new DataTransfer();
  dt.items.add(new File([bytes], 'my clip (1).mp4', { type: 'video/mp4' }));
  var input = q('[data-testid=video-tools-input]');
  input.files = dt.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  var output = await trimAndExport('input');
  var copy = slices.length ? decodeURIComponent(slices[0]['x-file-path']) : '';
  var copied = Array.from(new Uint8Array(await invoke('read_file_bytes', { filePath: copy })));
  var same = copied.length === bytes.length && copied.every(function (b, i) { return b === bytes[i]; });
  await closeTools();
  // emptied once the tools are closed
  var emptied = false;
  for (var n = 0; n < 600; n++) {
    if ((await invoke('read_file_bytes', { filePath: copy })).length === 0) { emptied = true; break; }
    await sleep(100);
  }
  report('input', { output: output, slices: slices, copy: copy, same: same, emptied: emptied });
}
"""


def ffprobe_duration(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "json", path],
                         check=True, capture_output=True).stdout
    return float(json.loads(out)["format"]["duration"])


class VideoToolsWindowTest(unittest.TestCase):
    def test_trim_from_the_dialog_and_from_the_input(self):
        home = tempfile.mkdtemp(prefix="fennick-tools-")
        self.addCleanup(shutil.rmtree, home, True)
        movies = os.path.join(home, "Movies")
        os.makedirs(movies)
        clip = os.path.join(home, "clips", "holiday clip.mp4")
        os.makedirs(os.path.dirname(clip))
        subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", "-f", "lavfi", "-i",
                        "testsrc=size=320x240:rate=25:duration=4", "-c:v", "libx264", "-pix_fmt", "yuv420p", clip],
                       check=True)
        body = BODY % {"bundle": web_bundle("tests/harness/video-tools-window-entry.ts"), "clip": json.dumps(clip)}
        with StudioPage(body) as page:
            r = page.run(env={"HOME": home}, timeout=420)
        self.assertNotIn("__error__", r, r.get("__error__"))

        out = r["dialog"]["output"]
        self.assertEqual(os.path.dirname(out), movies)
        self.assertRegex(os.path.basename(out), r"^Fennick_Trimmed_\d+\.mp4$")
        self.assertAlmostEqual(ffprobe_duration(out), 2.0, delta=0.25)

        i = r["input"]
        self.assertRegex(os.path.basename(i["output"]), r"^Fennick_Trimmed_\d+\.mp4$")
        self.assertNotEqual(i["output"], out)
        self.assertAlmostEqual(ffprobe_duration(i["output"]), 2.0, delta=0.25)
        # the copy: one raw slice of the whole clip under a safe name in the video folder
        self.assertEqual(os.path.dirname(i["copy"]), movies)
        self.assertRegex(os.path.basename(i["copy"]), r"^fennick_tools_src_\d+_my_clip__1_\.mp4$")
        size = os.path.getsize(clip)
        self.assertEqual([(s["x-offset"], s["x-total-size"]) for s in i["slices"]], [("0", str(size))])
        self.assertTrue(i["same"], "the copy differs from the picked file")
        self.assertTrue(i["emptied"], "the copy kept its bytes after the tools closed")
        self.assertEqual(os.path.getsize(i["copy"]), 0)
        self.assertEqual([f for f in os.listdir(movies) if f.endswith(".partial")], [])


if __name__ == "__main__":
    unittest.main()
