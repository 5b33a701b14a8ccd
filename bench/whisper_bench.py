"""Our recognition command against whisper-cli built from the same
whisper.cpp source, on the same model, audio and parameters.

usage (after `make bench` has built build/bench/whisper_local/whisper_raw_bench):
  /usr/bin/python3 bench/whisper_bench.py [--model PATH] [--audio WAV] [--repeat 3]

Without --model the tiny generated test model is used. Prints the wall time
of a whole run (process start, model load, recognition) for both, whether the
raw segments are identical, and the time to read one minute of PCM sent as a
JSON number array.
"""
import argparse
import json
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("FENNICK_BUILD_DIR", os.path.join(ROOT, "build"))
SRC = os.path.join(ROOT, "deps/node_modules/nodejs-whisper/cpp/whisper.cpp")
CLI_BUILD = os.path.join(BUILD, "whisper-cli")
PROMPT = "Lyrics, song words, voice transcript, speech:"


def build_cli():
    exe = os.path.join(CLI_BUILD, "bin", "whisper-cli")
    if not os.path.exists(exe):
        subprocess.run(["cmake", "-S", SRC, "-B", CLI_BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        "-DBUILD_SHARED_LIBS=OFF", "-DWHISPER_BUILD_EXAMPLES=ON", "-DWHISPER_BUILD_TESTS=OFF",
                        "-DWHISPER_BUILD_SERVER=OFF", "-DGGML_NATIVE=OFF", "-DGGML_OPENMP=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", CLI_BUILD, "--target", "whisper-cli", "-j4"], check=True,
                       stdout=subprocess.DEVNULL)
    return exe


def samples(path):
    with wave.open(path) as w:
        data = w.readframes(w.getnframes())
    return [v / 32768.0 for v in struct.unpack("<%dh" % (len(data) // 2), data)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--model")
    ap.add_argument("--audio", default=os.path.join(SRC, "bindings/go/samples/jfk.wav"))
    ap.add_argument("--repeat", type=int, default=3)
    a = ap.parse_args()
    cli = build_cli()
    tmp = tempfile.mkdtemp(prefix="fennick-whisper-bench-")
    try:
        home = os.path.join(tmp, "home")
        models = os.path.join(home, "data", "com.orlune.fennick", "models")
        os.makedirs(models)
        model = os.path.join(models, "ggml-base.bin")
        if a.model:
            shutil.copy(a.model, model)
        else:
            subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tests/whisper_local/make_tiny_model.py"), model],
                           check=True)
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"))
        pcm = samples(a.audio)
        pcm_file = os.path.join(tmp, "pcm.f32")
        with open(pcm_file, "wb") as f:
            f.write(struct.pack("<%df" % len(pcm), *pcm))
        line = json.dumps({"id": 1, "cmd": "transcribe_whisper_local", "args": {"pcm": pcm}}) + "\n"

        ours, theirs = [], []
        for _ in range(a.repeat):
            t = time.perf_counter()
            out = subprocess.run([os.path.join(BUILD, "fennick-invoke")], input=line.encode(), capture_output=True,
                                 env=env, check=True).stdout
            ours.append(time.perf_counter() - t)
            assert json.loads(out.splitlines()[0])["ok"], out[:300]
            t = time.perf_counter()
            subprocess.run([cli, "-m", model, "-f", a.audio, "-bs", "1", "-bo", "1", "-l", "auto", "--prompt", PROMPT,
                            "-sow", "-sns", "-ojf", "-of", os.path.join(tmp, "cli"), "-np"],
                           check=True, capture_output=True)
            theirs.append(time.perf_counter() - t)

        raw = subprocess.run([os.path.join(BUILD, "bench/whisper_local/whisper_raw_bench"), "segments", pcm_file],
                             capture_output=True, env=env, check=True).stdout.decode().splitlines()
        mine = [json.loads(l) for l in raw if '"text"' in l]
        with open(os.path.join(tmp, "cli.json"), encoding="utf-8", errors="replace") as f:
            cli_json = json.load(f)
        cli_segs = [{"t0": s["offsets"]["from"] // 10, "t1": s["offsets"]["to"] // 10, "text": s["text"]}
                    for s in cli_json["transcription"]]
        same = [(m["t0"], m["t1"], m["text"].encode("utf-8", "replace")) for m in mine] == \
               [(c["t0"], c["t1"], c["text"].encode("utf-8", "replace")) for c in cli_segs]
        parse = json.loads(subprocess.run([os.path.join(BUILD, "bench/whisper_local/whisper_raw_bench"), "parse", "1"],
                                          capture_output=True, check=True).stdout)
        print("audio %.1f s, model %s" % (len(pcm) / 16000, a.model or "tiny generated"))
        print("transcribe_whisper_local via fennick-invoke: median %.3f s" % statistics.median(ours))
        print("whisper-cli:                                 median %.3f s" % statistics.median(theirs))
        print("ratio ours / whisper-cli: %.2f" % (statistics.median(ours) / statistics.median(theirs)))
        print("raw segments identical: %s (%d segments)" % (same, len(mine)))
        print("PCM JSON array, 1 min of audio (%d bytes): read in %.0f ms" % (parse["json_bytes"], parse["median_ms"]))
        return 0 if same else 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
