"""The command-line driver runs the real dispatcher over JSON lines."""
import json
import os
import subprocess
import unittest

from fennick_test import INVOKE, TempHome, invoke_lines, request


class DriverTest(unittest.TestCase):
    def test_answers_errors_and_unknown_commands(self):
        answers, events, evals, proc = invoke_lines([
            request({"n": 1}, "nope_cmd", {}),
            '{"id": 4, "cmd": "Show_In_Folder"}',
            '{"id": 5, "cmd": 7}',
            "not json",
        ])
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(answers['{"n": 1}'], {"id": {"n": 1}, "ok": False, "error": "Command nope_cmd not found"})
        self.assertEqual(answers["4"]["error"], "Command Show_In_Folder not found")
        self.assertFalse(answers["5"]["ok"])
        self.assertFalse(answers["null"]["ok"])

    def test_bad_raw_body_is_refused_by_the_driver(self):
        answers, _, _, _ = invoke_lines(['{"id": 1, "cmd": "write_project_media_chunk", "raw": "AAE"}'])
        self.assertEqual(answers["1"]["error"], "invalid request line: raw: Invalid input length: 3")

    def test_every_task_is_answered_before_exit(self):
        lines = [request(i, "read_file_bytes", {}) for i in range(50)]
        answers, _, _, proc = invoke_lines(lines)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(len(answers), 50)

    def test_argument_errors_of_real_commands(self):
        with TempHome() as home:
            answers, _, _, _ = invoke_lines([
                request(1, "show_in_folder", {}),
                request(2, "read_file_bytes", {"filePath": 5}),
                request(3, "log_to_file", raw=b"hello", headers={"x-a": "b"}),
                request(4, "log_to_file", {"message": 5}),
                request(5, "show_in_folder", {"filePath": None}),
            ], env=home.env)
            self.assertFalse(os.path.exists(os.path.join(home.path, "fennick_debug.log")))
        self.assertEqual(answers["1"]["error"], "invalid args `filePath` for command `show_in_folder`: "
                                                "command show_in_folder missing required key filePath")
        self.assertEqual(answers["2"]["error"], "invalid args `filePath` for command `read_file_bytes`: "
                                                "invalid type: integer `5`, expected a string")
        self.assertEqual(answers["3"]["error"], "invalid args `message` for command `log_to_file`: command "
                                                "log_to_file expected a value for key message but the IPC call "
                                                "used a bytes payload")
        self.assertEqual(answers["4"]["error"], "invalid args `message` for command `log_to_file`: "
                                                "invalid type: integer `5`, expected a string")
        self.assertEqual(answers["5"]["error"], "invalid args `filePath` for command `show_in_folder`: "
                                                "invalid type: null, expected a string")

    def test_empty_input_exits_cleanly(self):
        proc = subprocess.run([INVOKE], input=b"", capture_output=True, timeout=30)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(proc.stdout, b"")


if __name__ == "__main__":
    unittest.main()
