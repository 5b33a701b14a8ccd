"""The read-aloud command, black-box through the driver: the macOS voice
(its Linux stand-ins) end to end, and argument errors."""
import base64
import glob
import os
import subprocess
import tempfile
import unittest

from fennick_test import invoke, invoke_lines, request


class EdgeTtsCommandTest(unittest.TestCase):
    def test_macos_voice_answers_a_real_m4a(self):
        before = set(glob.glob("/tmp/fen_tts_*"))
        a = invoke("get_edge_tts_audio", {"text": "Xin chào các bạn", "voice": "vi-female", "rate": 1.2,
                                          "useMacosSay": True})
        self.assertTrue(a["ok"], a)
        self.assertTrue(a["value"].startswith("m4a:"), a["value"][:40])
        data = base64.b64decode(a["value"][4:], validate=True)
        with tempfile.TemporaryDirectory(prefix="fennick-tts-") as d:
            path = os.path.join(d, "a.m4a")
            with open(path, "wb") as f:
                f.write(data)
            probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                                    "stream=codec_name,duration:format=format_name", "-of", "default=nw=1", path],
                                   capture_output=True, text=True, check=True).stdout
        self.assertIn("codec_name=aac", probe)
        self.assertIn("mp4", probe)
        self.assertEqual(set(glob.glob("/tmp/fen_tts_*")), before)

    def test_argument_errors(self):
        cmd = "get_edge_tts_audio"
        cases = [
            ({}, "invalid args `text` for command `get_edge_tts_audio`: "
                 "command get_edge_tts_audio missing required key text"),
            ({"text": 5}, "invalid args `text` for command `get_edge_tts_audio`: "
                          "invalid type: integer `5`, expected a string"),
            ({"text": "x", "rate": "fast"}, "invalid args `rate` for command `get_edge_tts_audio`: "
                                            "invalid type: string \"fast\", expected f32"),
            ({"text": "x", "useMacosSay": "yes"}, "invalid args `useMacosSay` for command `get_edge_tts_audio`: "
                                                  "invalid type: string \"yes\", expected a boolean"),
        ]
        answers, _, _, _ = invoke_lines([request(i, cmd, args) for i, (args, _) in enumerate(cases)])
        for i, (args, error) in enumerate(cases):
            with self.subTest(args=args):
                self.assertEqual(answers[str(i)], {"id": i, "ok": False, "error": error})

    def test_null_options_mean_absent(self):
        # The service is pointed at a closed port, so both attempts fail fast
        # and the macOS voice answers.
        a = invoke("get_edge_tts_audio", {"text": "hello", "voice": None, "rate": None, "useMacosSay": None},
                   env={"FENNICK_READ_ALOUD_HOST": "127.0.0.1:9"})
        self.assertTrue(a["ok"], a)
        self.assertTrue(a["value"].startswith("m4a:"))


if __name__ == "__main__":
    unittest.main()
