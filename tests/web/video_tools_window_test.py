"""The video tools in the real studio window (WebKitGTK under Xvfb, real core
and FFmpeg): a clip picked through the file dialog (answered by the page
script) is trimmed from 1 s to 3 s and exported into the video folder; a clip
chosen through the file input instead is copied there in raw slices, trimmed
from that copy, and the copy is emptied when the tools close. A 1920 x 1080
clip of four colours cropped to 1:1 comes out 1080 x 1080 from the middle and
opens in the studio, whose project.json names the crop; two clips merged from
the dialog last as long as both; of two clips picked through the input, the
one handed to the studio keeps its copy whole while the other's is emptied."""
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
var CLIP = %(clip)s, QUADS = %(quads)s, PARTS = %(parts)s;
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

  async function toolRoad(name, card) {
    step(name + ': tool');
    M.mount('VideoTools', { isOpen: true }, ['onClose', 'onOpenInStudio']);
    await need('the ' + card + ' card', function () { var b = byText(card); if (b) b.click(); return !!b; }, 120000);
    await need('the picking zone', function () { var z = q('[data-testid=video-tools-zone]'); if (z) z.click(); return !!z; }, 60000);
  }
  var trimRoad = function (name) { return toolRoad(name, 'Trim Video'); };
  async function exportResult(name) {
    step(name + ': export');
    await need('the export button', function () { return C.clickButton('Export & Download'); }, 30000);
    await need('the result', function () { return q('[data-testid=video-tools-result]') || q('[data-testid=video-tools-error]'); }, 180000);
    if (q('[data-testid=video-tools-error]')) throw new Error(name + ' export failed: ' + text('[data-testid=video-tools-error]'));
    return q('[data-testid=video-tools-result] p.break-all').textContent;
  }
  // "Open in Fennick Studio": the project the studio gets
  async function openInStudio(name) {
    step(name + ': open in studio');
    await need('the studio button', function () { return C.clickButton('Open in Fennick Studio'); }, 30000);
    var call = await C.until(function () { return M.calls.some(function (c) { return c.name === 'onOpenInStudio'; }); }, 60000);
    if (!call) throw new Error(name + ': the studio got nothing');
    var project = M.calls.filter(function (c) { return c.name === 'onOpenInStudio'; })[0].args[0];
    M.unmount();
    return { id: project.project_id, path: project.scenes[0].local_video_path };
  }
  var emptiedFile = async function (path) {
    for (var n = 0; n < 600; n++) {
      if ((await invoke('read_file_bytes', { filePath: path })).length === 0) return true;
      await sleep(100);
    }
    return false;
  };
  var sameBytes = async function (path, bytes) {
    var got = new Uint8Array(await invoke('read_file_bytes', { filePath: path }));
    return got.length === bytes.length && got.every(function (b, i) { return b === bytes[i]; });
  };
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
  var emptied = await emptiedFile(copy);
  report('input', { output: output, slices: slices, copy: copy, same: same, emptied: emptied });

  // crop & fill at 1:1 on the four-colour clip, then into the studio
  answer = QUADS;
  await toolRoad('crop', 'Crop Video');
  await need('the clip size', function () { return /1920 × 1080 px/.test(text('aside')) && /\/ [1-9]\.\d\ds$/.test(text('[data-testid=video-tools-clock]')); }, 120000);
  await need('crop & fill', function () { var b = byText('Crop & Fill'); if (b) b.click(); return !!b; }, 30000);
  await need('the 1:1 ratio', function () { return C.clickButton('1:1 (Vuông)'); }, 30000);
  await need('the square box', function () { return /Output Size: 1080 × 1080 px/.test(text('aside')); }, 30000);
  var cropped = await exportResult('crop');
  report('crop', { output: cropped, studio: await openInStudio('crop') });

  // two clips from the dialog, merged in order
  answer = PARTS;
  await toolRoad('merge', 'Merge Videos');
  var merged = await exportResult('merge');
  await closeTools();
  report('merge', { output: merged });

  // two clips through the input: the first is handed to the studio, the second's copy goes
  answer = null;
  var first = new Uint8Array(await invoke('read_file_bytes', { filePath: PARTS[0] }));
  var second = new Uint8Array(await invoke('read_file_bytes', { filePath: PARTS[1] }));
  slices.length = 0;
  await toolRoad('handed', 'Merge Videos');
  var two = new DataTransfer();
  two.items.add(new File([first], 'part one.mp4', { type: 'video/mp4' }));
  two.items.add(new File([second], 'part two.mp4', { type: 'video/mp4' }));
  var picker = q('[data-testid=video-tools-input]');
  picker.files = two.files;
  picker.dispatchEvent(new Event('change', { bubbles: true }));
  await need('both copies', function () { return slices.length === 2 && !!byText('Open in Fennick Studio'); }, 120000);
  var copies = slices.map(function (h) { return decodeURIComponent(h['x-file-path']); });
  var handed = await openInStudio('handed');
  var otherEmptied = await emptiedFile(copies[1]);
  report('handed', { copies: copies, studio: handed, otherEmptied: otherEmptied, handedWhole: await sameBytes(handed.path, first) });
}
"""


def ffprobe_duration(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "json", path],
                         check=True, capture_output=True).stdout
    return float(json.loads(out)["format"]["duration"])


def ffprobe_size(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of", "json", path],
                         check=True, capture_output=True).stdout
    s = json.loads(out)["streams"][0]
    return s["width"], s["height"]


def pixel_at(path, at_sec, width, x, y):
    out = subprocess.run(["ffmpeg", "-v", "error", "-ss", str(at_sec), "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         check=True, capture_output=True).stdout
    i = (y * width + x) * 3
    return list(out[i:i + 3])


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", *args], check=True)


def saved_project(home, project_id):
    with open(os.path.join(home, ".local", "share", "com.orlune.fennick", "projects", project_id, "project.json"), encoding="utf-8") as f:
        return json.load(f)


class VideoToolsWindowTest(unittest.TestCase):
    def assertColour(self, rgb, want, where):
        self.assertTrue(all(abs(a - b) <= 40 for a, b in zip(rgb, want)), "%s: %s, not %s" % (where, rgb, want))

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
        # four colours in quadrants: a crop's offset shows in which it keeps
        quads = os.path.join(home, "clips", "quads.mp4")
        ffmpeg("-f", "lavfi", "-i", "color=c=red:s=1920x1080:r=25:d=2,drawbox=x=960:y=0:w=960:h=540:color=lime:t=fill,"
               "drawbox=x=0:y=540:w=960:h=540:color=blue:t=fill,drawbox=x=960:y=540:w=960:h=540:color=yellow:t=fill",
               "-c:v", "libx264", "-pix_fmt", "yuv420p", quads)
        parts = [os.path.join(home, "clips", "part %d.mp4" % n) for n in (1, 2)]
        for part, length in zip(parts, (2, 3)):
            ffmpeg("-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=%d" % length, "-c:v", "libx264", "-pix_fmt", "yuv420p", part)
        body = BODY % {"bundle": web_bundle("tests/harness/video-tools-window-entry.ts"), "clip": json.dumps(clip),
                       "quads": json.dumps(quads), "parts": json.dumps(parts)}
        with StudioPage(body) as page:
            r = page.run(env={"HOME": home}, timeout=900)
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

        # crop & fill 1:1: the middle 1080 columns, half from each side of the centre line
        crop = r["crop"]
        self.assertRegex(os.path.basename(crop["output"]), r"^Fennick_Cropped_\d+\.mp4$")
        self.assertEqual(ffprobe_size(crop["output"]), (1080, 1080))
        for x, y, want in [(270, 270, (255, 0, 0)), (810, 270, (0, 255, 0)), (270, 810, (0, 0, 255)), (810, 810, (255, 255, 0))]:
            self.assertColour(pixel_at(crop["output"], 1, 1080, x, y), want, "%d,%d" % (x, y))
        self.assertEqual(crop["studio"]["path"], crop["output"])
        scene = saved_project(home, crop["studio"]["id"])["scenes"][0]
        self.assertEqual(scene["local_video_path"], crop["output"])

        merged = r["merge"]["output"]
        self.assertRegex(os.path.basename(merged), r"^Fennick_Merged_\d+\.mp4$")
        self.assertAlmostEqual(ffprobe_duration(merged), 5.0, delta=0.3)

        handed = r["handed"]
        self.assertEqual(len(handed["copies"]), 2)
        self.assertEqual(handed["studio"]["path"], handed["copies"][0])
        self.assertEqual(saved_project(home, handed["studio"]["id"])["scenes"][0]["local_video_path"], handed["copies"][0])
        self.assertTrue(handed["handedWhole"], "the copy handed to the studio lost bytes")
        self.assertTrue(handed["otherEmptied"], "the other copy kept its bytes after the tools closed")
        with open(parts[0], "rb") as f:
            self.assertEqual(os.path.getsize(handed["copies"][0]), len(f.read()))
        self.assertEqual(os.path.getsize(handed["copies"][1]), 0)


if __name__ == "__main__":
    unittest.main()
