"""The image tab's cut-out in the real studio window (WebKitGTK under Xvfb,
real core), signed out: reached from the top bar, a PNG is cut out by the
stand-in u2netp model (it keeps what is red), the result card shows
transparent pixels where the model masks, and the download writes the PNG
through the save dialog (answered by the page script)."""
import base64
import json
import os
import subprocess
import tempfile
import unittest

import onnx_models
from studio_page import StudioPage

W, H = 96, 64  # the left half red, the right half black

# Opens the cut-out tab from the top bar and picks the test picture; answers
# the run button once it can be pressed.
PICK = r"""
var pickPicture = async function (png) {
  // the top bar's button answers once the page has hydrated: click until the tab shows
  (await until(function () {
    var tab = button('Tách Nền');
    if (tab) return tab;
    var top = document.querySelector('button[data-tab="images"]');
    if (top) top.click();
  }, 90000)).click();
  var input = await until(function () { return document.querySelector('[data-testid="removebg-picker"]'); }, 30000);
  var bytes = Uint8Array.from(atob(png), function (c) { return c.charCodeAt(0); });
  var files = new DataTransfer();
  files.items.add(new File([bytes], 'red-and-black.png', { type: 'image/png' }));
  input.files = files.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  var run = document.querySelector('[data-testid="removebg-run"]');
  await until(function () { return !run.disabled; }, 30000);
  return run;
};
"""

BODY = r"""
// before the page's own scripts: the Vietnamese interface
localStorage.setItem('fennick_lang', 'vi');
%(pick)s
on_load(async function () {
  var step = function (name) { console.log('[page-test] step ' + name); };
  var alerts = [];
  window.alert = function (m) { alerts.push(String(m)); };
  var shell = window.__VANTREL_INTERNALS__;
  var invoke = shell.invoke.bind(shell);
  var saved = null;
  shell.invoke = function (cmd, args, options) {
    if (cmd === 'plugin:dialog|save') return Promise.resolve(%(save)s);
    if (cmd === 'show_in_folder') return Promise.resolve(null);
    var p = invoke(cmd, args, options);
    if (cmd === 'save_video_file_bytes') p.then(function (path) { saved = path; }, function (e) { saved = 'failed: ' + e; });
    return p;
  };
  step('top bar');
  var run = await pickPicture(%(png)s);
  step('cut-out');
  run.click();
  var img = await until(function () { return document.querySelector('[data-testid="image-result"] img'); }, 180000);
  await until(function () { return img.complete && img.naturalWidth > 0; }, 30000);
  var c = document.createElement('canvas');
  c.width = img.naturalWidth; c.height = img.naturalHeight;
  var g = c.getContext('2d');
  g.drawImage(img, 0, 0);
  var at = function (x, y) { return Array.prototype.slice.call(g.getImageData(x, y, 1, 1).data); };
  report('cutout', { w: c.width, h: c.height, left: at(10, 32), right: at(85, 32), url: img.src.slice(0, 22) });
  step('download');
  button('Tải Về Máy').click();
  report('saved', await until(function () { return saved; }, 60000));
  report('alerts', alerts);
  done();
});
"""


# No model on disk and none to download, no cloud to fall back on: the user is
# told the model could not be downloaded, and the button is back when told.
UNREACHABLE = r"""
window.__FENNICK_TEST_SERVICES__ = { aiServiceUrl: 'http://127.0.0.1:9/api' };
localStorage.setItem('fennick_lang', 'vi');
%(pick)s
on_load(async function () {
  var alerts = [];
  window.alert = function (m) {
    var run = document.querySelector('[data-testid="removebg-run"]');
    alerts.push({ text: String(m), button: run ? run.textContent : '', disabled: run ? run.disabled : null });
  };
  var run = await pickPicture(%(png)s);
  run.click();
  await until(function () { return alerts.length > 0; }, 180000);
  report('alerts', alerts);
  done();
});
"""


def source_png():
    px = bytearray()
    for _ in range(H):
        for x in range(W):
            px += bytes([255, 0, 0, 255]) if x < W // 2 else bytes([0, 0, 0, 255])
    return subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgba",
                           "-s", "%dx%d" % (W, H), "-i", "-", "-f", "image2", "-c:v", "png", "-"],
                          input=bytes(px), capture_output=True, check=True).stdout


class ImageTabWindowTest(unittest.TestCase):
    def test_signed_out_cut_out_from_the_top_bar(self):
        with tempfile.TemporaryDirectory(prefix="fennick-image-window-") as home:
            models = os.path.join(home, ".local", "share", "com.orlune.fennick", "models")
            os.makedirs(models)
            onnx_models.write(os.path.join(models, "u2netp.onnx"), {
                "inputs": [{"name": "input.1", "type": "float", "shape": [1, 3, 320, 320]}],
                "output": {"kind": "channel", "input": "input.1", "index": 0}})
            target = os.path.join(home, "cutout.png")
            body = BODY % {"pick": PICK, "png": json.dumps(base64.b64encode(source_png()).decode()), "save": json.dumps(target)}
            with StudioPage(body) as page:
                r = page.run(env={"HOME": home}, timeout=300)
                out = page.stdout
            self.assertNotIn("__error__", r, str(r.get("__error__")) + "\n" + out[-3000:])
            cut = r["cutout"]
            self.assertEqual((cut["w"], cut["h"]), (W, H))
            self.assertEqual(cut["url"], "data:image/png;base64,")
            self.assertGreater(cut["left"][3], 200, cut)
            self.assertLess(cut["right"][3], 30, cut)
            self.assertEqual(r["saved"], target)
            self.assertEqual(r["alerts"], [])
            with open(target, "rb") as f:
                data = f.read()
            self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
            # colour type 6: RGBA, the transparency kept in the file
            self.assertEqual(data[25], 6)


    def test_cut_out_without_a_downloadable_model_says_so(self):
        with tempfile.TemporaryDirectory(prefix="fennick-image-window-") as home:
            # what a run that ended midway left in the video folder; the start clears the studio's own
            movies = os.path.join(home, "Movies")
            os.makedirs(movies)
            left = {".clip.mp4.partial": False, ".fen_temp_sound_1_0.wav": False, ".fen_extracted_audio_2.wav": False,
                    "clip.mp4": True, ".notes.txt": True}
            for name in left:
                with open(os.path.join(movies, name), "wb") as f:
                    f.write(b"x")
            body = UNREACHABLE % {"pick": PICK, "png": json.dumps(base64.b64encode(source_png()).decode())}
            with StudioPage(body) as page:
                r = page.run(env={"HOME": home, "FENNICK_MATTING_MODEL_URL": "http://127.0.0.1:9/u2netp.onnx",
                                  "FENNICK_MODEL_SERVER_URL": "http://127.0.0.1:9"},
                             timeout=300)
                out = page.stdout
            self.assertNotIn("__error__", r, str(r.get("__error__")) + "\n" + out[-3000:])
            self.assertEqual(r["alerts"], [{
                "text": "Không thể tải mô hình u2netp. Vui lòng kiểm tra kết nối mạng và thử lại.",
                "button": "Tách Nền Ngay", "disabled": False}])
            self.assertEqual(sorted(os.listdir(movies)), sorted(n for n, kept in left.items() if kept))


if __name__ == "__main__":
    unittest.main()
