"""The chat-model key commands through the real dispatcher against a private
Secret Service (gnome-keyring-daemon on its own D-Bus session), and the
failure texts when no store answers."""
import os
import tempfile
import unittest

from fennick_test import invoke_lines, request
from secret_service import SecretService

KEY = "sk-ant-api03-Zx9_test-key"


class ChatModelKey(unittest.TestCase):
    def test_save_read_replace_delete(self):
        with SecretService() as ss:
            logs = []

            # each run is a new launch; task commands of one run answer in any order
            def one(cmd, args=None):
                answers, _, _, proc = invoke_lines([request(1, cmd, args)], env=ss.env)
                logs.append(proc.stderr.decode(errors="replace") + proc.stdout.decode(errors="replace"))
                return answers["1"]

            self.assertEqual(one("get_chat_model_key"), {"id": 1, "ok": True, "value": None})
            self.assertEqual(one("save_chat_model_key", {"apiKey": KEY}), {"id": 1, "ok": True, "value": None})
            self.assertEqual(one("get_chat_model_key")["value"], KEY)
            self.assertTrue(one("save_chat_model_key", {"apiKey": KEY + "-2"})["ok"])
            self.assertEqual(one("save_chat_model_key", {"apiKey": ""})["error"],
                             "Failed to save the chat-model key: empty or invalid key")
            self.assertIn("missing required key apiKey", one("save_chat_model_key", {})["error"])
            self.assertEqual(one("get_chat_model_key")["value"], KEY + "-2")
            self.assertTrue(one("delete_chat_model_key")["ok"])
            self.assertIsNone(one("get_chat_model_key")["value"])
            self.assertTrue(one("delete_chat_model_key")["ok"])
            for text in logs[:2] + logs[4:]:
                self.assertNotIn(KEY, text.replace('"value":"' + KEY, ""))

    def test_no_store_answers_a_failure_text(self):
        with tempfile.TemporaryDirectory(prefix="fennick-nobus-") as d:
            env = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(d, "missing"), "HOME": d}
            answers, _, _, _ = invoke_lines([request(1, "get_chat_model_key"),
                                             request(2, "save_chat_model_key", {"apiKey": KEY})], env=env)
        self.assertTrue(answers["1"]["error"].startswith("Failed to read the chat-model key: Secret Service read failed: "),
                        answers["1"])
        self.assertTrue(answers["2"]["error"].startswith("Failed to save the chat-model key: Secret Service write failed: "),
                        answers["2"])
        self.assertNotIn(KEY, answers["2"]["error"])


if __name__ == "__main__":
    unittest.main()
