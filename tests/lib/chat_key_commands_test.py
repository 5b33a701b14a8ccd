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
            answers, _, _, proc = invoke_lines([
                request(1, "get_chat_model_key"),
                request(2, "save_chat_model_key", {"apiKey": KEY}),
            ], env=ss.env)
            self.assertEqual(answers["1"], {"id": 1, "ok": True, "value": None})
            self.assertEqual(answers["2"], {"id": 2, "ok": True, "value": None})
            # a later run (a new launch) reads what the earlier one stored
            answers, _, _, proc2 = invoke_lines([
                request(1, "get_chat_model_key"),
                request(2, "save_chat_model_key", {"apiKey": KEY + "-2"}),
                request(3, "save_chat_model_key", {"apiKey": ""}),
                request(4, "save_chat_model_key", {}),
            ], env=ss.env)
            self.assertEqual(answers["1"]["value"], KEY)
            self.assertTrue(answers["2"]["ok"])
            self.assertEqual(answers["3"]["error"], "Failed to save the chat-model key: empty or invalid key")
            self.assertIn("missing required key apiKey", answers["4"]["error"])
            answers, _, _, proc3 = invoke_lines([
                request(1, "get_chat_model_key"),
                request(2, "delete_chat_model_key"),
                request(3, "get_chat_model_key"),
                request(4, "delete_chat_model_key"),
            ], env=ss.env)
            self.assertEqual(answers["1"]["value"], KEY + "-2")
            self.assertEqual([answers[k]["ok"] for k in "234"], [True, True, True])
            self.assertIsNone(answers["3"]["value"])
            for p in (proc, proc2, proc3):
                self.assertNotIn(KEY, p.stderr.decode(errors="replace"))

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
