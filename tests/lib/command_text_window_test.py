"""The shell's reading of command messages in the real window under Xvfb:
a byte array goes straight into bytes (each value checked), and nesting is
bounded before anything else looks at the message."""
import os
import tempfile
import unittest

from fennick_test import TempHome
from studio_page import StudioPage

BODY = r"""
function settle(p) {
  return p.then(function (v) { return { ok: true, value: v }; },
                function (e) { return { ok: false, error: String(e) }; });
}
on_load(async function () {
  var I = window.__VANTREL_INTERNALS__;
  var data = [];
  for (var i = 0; i < (1 << 20); i++) data.push((i * 7) & 255);
  report('saved', await settle(I.invoke('save_video_file_bytes', { filePath: OUT, data: data })));
  report('bad', await settle(I.invoke('save_video_file_bytes', { filePath: OUT + '.bad', data: [1, 2, 256] })));
  var deep = '{"cmd":"x","args":{"v":' + '['.repeat(100000) + ']'.repeat(100000) + '}}';
  report('deep', await settle(window.webkit.messageHandlers.fennick.postMessage(deep).then(JSON.parse)));
  report('after', await settle(I.invoke('plugin:app|version')));
  done();
});
"""


class CommandTextWindowTest(unittest.TestCase):
    def test_byte_arrays_and_deep_messages(self):
        with TempHome() as home, tempfile.TemporaryDirectory(prefix="fennick-cmdtext-") as d:
            out = os.path.join(d, "saved.bin")
            with StudioPage("var OUT = %r;\n" % out + BODY) as page:
                r = page.run(home.env, timeout=90)
            self.assertNotIn("__error__", r, r.get("__error__"))
            self.assertEqual(r["saved"], {"ok": True, "value": out})
            with open(out, "rb") as f:
                self.assertEqual(f.read(), bytes((i * 7) & 255 for i in range(1 << 20)))
            self.assertEqual(r["bad"]["error"], "invalid args `data` for command `save_video_file_bytes`: "
                                                "invalid value: integer `256`, expected u8")
            self.assertFalse(os.path.exists(out + ".bad"))
            self.assertEqual(r["deep"]["value"], {"ok": False, "error": "invalid command message: "
                                                                        "JSON nested deeper than 512 levels"})
            self.assertEqual(r["after"], {"ok": True, "value": "1.0.0"})


if __name__ == "__main__":
    unittest.main(warnings="ignore")
