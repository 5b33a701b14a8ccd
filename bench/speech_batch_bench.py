#!/usr/bin/python3
"""Local English speech in the real studio window (WebKitGTK under Xvfb, real
core; run after `make build`):

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/speech_batch_bench.py

A 2,000-character English script spoken by the same stand-in Kokoro model as
one `kokoro_speak_batch` call against one `kokoro_speak` call per chunk and
stitching in the page, one run each after a warm-up batch.
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
import onnx_models  # noqa: E402
from studio_page import StudioPage  # noqa: E402

WEB = os.path.join(HERE, "..", "web")
KOKORO = {"inputs": [{"name": "tokens", "type": "int64", "shape": [1, "n"]},
                     {"name": "ref_s", "type": "float", "shape": [1, 1, 256]},
                     {"name": "speed", "type": "float", "shape": [1]}],
          "output": {"kind": "echo", "prefix": [0.25], "tone": 2400, "scale": [0.001, 1, 0.1]}}
SENTENCE = "The river carries water from the hills to the sea every single day. "

BODY = r"""
try { localStorage.setItem('fennick_ai_permissions_accepted', 'true'); } catch (e) {}
function load_bundle() {
%(bundle)s
}
on_load(async function () {
  for (var i = 0; i < 4800 && !document.querySelector('html[data-hydrated]'); i++) await new Promise(function (r) { setTimeout(r, 50); });
  load_bundle();
  report('figures', await window.fennickSpeechBench.batchAgainstChunks(%(text)s, 'af_bella'));
  done();
});
"""


def main():
    bundle = subprocess.run(
        ["npx", "--no-install", "esbuild", "tests/harness/speech-bench-entry.ts", "--bundle", "--format=iife",
         "--platform=browser", "--target=es2020", "--tsconfig=tsconfig.json", "--log-level=error",
         "--define:process.env=" + json.dumps({"NODE_ENV": "production"})],
        cwd=WEB, check=True, capture_output=True).stdout.decode()
    text = (SENTENCE * 40)[:2000].strip()
    old = os.getcwd()
    with tempfile.TemporaryDirectory(prefix="fennick-speech-bench-") as d:
        models = os.path.join(d, ".local", "share", "com.orlune.fennick", "models")
        os.makedirs(models)
        onnx_models.write(os.path.join(models, "kokoro_v1_fp16.onnx"), KOKORO)
        voices = os.path.join(d, "work", "resources", "kokoro", "voices")
        os.makedirs(voices)
        with open(os.path.join(voices, "af_bella.bin"), "wb") as f:
            for r in range(512):
                f.write(struct.pack("<256f", *([r / 1000.0] * 256)))
        # the Kokoro voices are read from the working folder
        os.chdir(os.path.join(d, "work"))
        try:
            with StudioPage(BODY % {"bundle": bundle, "text": json.dumps(text)}) as page:
                r = page.run(env={"HOME": d, "FENNICK_READ_ALOUD_HOST": "127.0.0.1:1"}, timeout=600)
        finally:
            os.chdir(old)
    if "__error__" in r:
        raise SystemExit(r["__error__"])
    f = r["figures"]
    print("| %d-character English script, stand-in Kokoro model | time |" % len(text))
    print("|---|---|")
    print("| one batch (%d sequences) | %.0f ms |" % (f["chunks"], f["batchMs"]))
    print("| per chunk and stitched | %.0f ms |" % f["perChunkMs"])
    print("| ratio per chunk / batch | %.2f |" % (f["perChunkMs"] / f["batchMs"]))


if __name__ == "__main__":
    main()
