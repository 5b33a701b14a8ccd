"""Background removal through the real driver: stand-in u2netp models built
with python3-onnx and loaded by the real loading code, pictures made with
FFmpeg in every accepted format, downloads from a loopback server, honest
and hostile."""
import base64
import json
import os
import subprocess
import tempfile
import threading
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import numpy as np
import onnx
from onnx import TensorProto, helper

from fennick_test import invoke, invoke_lines, request, TempHome
from hostile_models import HostileServer, LiveDriver, env_for_hostile_tests, run_hostile_cases

W, H = 96, 64  # a non-square source: the left half red, the right half black


def model_bytes(kind, input_name="input.1"):
    x = helper.make_tensor_value_info(input_name, TensorProto.FLOAT, [1, 3, 320, 320])
    nodes, inits, out_type, out_shape = [], [], TensorProto.FLOAT, [1, 1, 320, 320]
    if kind == "red_sigmoid":
        inits += [helper.make_tensor("s", TensorProto.INT64, [1], [0]),
                  helper.make_tensor("e", TensorProto.INT64, [1], [1]),
                  helper.make_tensor("a", TensorProto.INT64, [1], [1])]
        nodes += [helper.make_node("Slice", [input_name, "s", "e", "a"], ["red"]),
                  helper.make_node("Sigmoid", ["red"], ["mask"])]
    elif kind == "constant":
        inits.append(helper.make_tensor("c", TensorProto.FLOAT, [1, 1, 320, 320], [0.5] * 102400))
        nodes.append(helper.make_node("Identity", ["c"], ["mask"]))
    elif kind == "too_small":
        out_shape = [100]
        inits.append(helper.make_tensor("c", TensorProto.FLOAT, [100], [0.1 * i for i in range(100)]))
        nodes.append(helper.make_node("Identity", ["c"], ["mask"]))
    elif kind == "int64":
        out_type, out_shape = TensorProto.INT64, [1, 1, 320, 320]
        nodes.append(helper.make_node("Cast", [input_name], ["all"], to=TensorProto.INT64))
        inits += [helper.make_tensor("s", TensorProto.INT64, [1], [0]),
                  helper.make_tensor("e", TensorProto.INT64, [1], [1]),
                  helper.make_tensor("a", TensorProto.INT64, [1], [1])]
        nodes.append(helper.make_node("Slice", ["all", "s", "e", "a"], ["mask"]))
    y = helper.make_tensor_value_info("mask", out_type, out_shape)
    graph = helper.make_graph(nodes, "matting_stand_in", [x], [y], inits)
    m = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
    m.ir_version = 8
    return m.SerializeToString()


def ffmpeg(*args, data=None):
    return subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args],
                          input=data, capture_output=True, check=True).stdout


def source_rgba():
    px = np.zeros((H, W, 4), np.uint8)
    px[:, : W // 2, 0] = 255
    px[:, :, 3] = 255
    px[:, W // 2 :, 3] = 128  # the source's own alpha must be discarded
    return px


def encode(fmt, path):
    px = source_rgba()
    args = ["-f", "rawvideo", "-pix_fmt", "rgba", "-s", "%dx%d" % (W, H), "-i", "-"]
    if fmt == "png16":
        ffmpeg(*args, "-pix_fmt", "rgba64be", path, data=px.tobytes())
    elif fmt == "jpg":
        ffmpeg(*args, "-q:v", "2", path, data=px.tobytes())
    elif fmt == "webp":
        ffmpeg(*args, "-lossless", "1", path, data=px.tobytes())
    else:
        ffmpeg(*args, path, data=px.tobytes())


def decode_png_data_url(url):
    prefix = "data:image/png;base64,"
    assert url.startswith(prefix), url[:40]
    png = base64.b64decode(url[len(prefix):])
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    # IHDR: width, height, bit depth 8, colour type 6 (RGBA)
    assert png[24] == 8 and png[25] == 6, (png[24], png[25])
    raw = ffmpeg("-i", "-", "-f", "rawvideo", "-pix_fmt", "rgba", "-", data=png)
    w = int.from_bytes(png[16:20], "big")
    h = int.from_bytes(png[20:24], "big")
    return np.frombuffer(raw, np.uint8).reshape(h, w, 4)


class Folder:
    """A working folder with the model under resources/models."""

    def __init__(self, kind=None, raw=None, input_name="input.1"):
        self.tmp = tempfile.TemporaryDirectory(prefix="fennick-matting-")
        self.path = self.tmp.name
        if kind or raw is not None:
            d = os.path.join(self.path, "resources", "models")
            os.makedirs(d)
            with open(os.path.join(d, "u2netp.onnx"), "wb") as f:
                f.write(raw if raw is not None else model_bytes(kind, input_name))

    def run(self, lines, env=None):
        with TempHome() as home:
            e = dict(home.env)
            e.update(env or {})
            answers, _, _, proc = invoke_lines(lines, env=e, cwd=self.path)
            return answers, proc


def cut(folder, image_input, env=None):
    answers, proc = folder.run([request(1, "remove_background_local", {"imageInput": image_input})], env)
    return answers["1"]


class CutOutTest(unittest.TestCase):
    def test_every_input_form_and_format(self):
        folder = Folder("red_sigmoid")
        for fmt in ("png", "jpg", "webp", "png16"):
            path = os.path.join(folder.path, "src." + ("png" if fmt == "png16" else fmt))
            encode(fmt, path)
            with open(path, "rb") as f:
                raw = f.read()
            b64 = base64.b64encode(raw).decode()
            # The media type of the header is ignored: the bytes decide.
            for form, value in (("path", path), ("base64", b64), ("data url", "data:image/gif;base64," + b64)):
                with self.subTest(fmt=fmt, form=form):
                    ans = cut(folder, value)
                    self.assertTrue(ans["ok"], ans)
                    v = ans["value"]
                    self.assertEqual(list(v), ["cutout_url", "width", "height", "duration_ms", "is_local"])
                    self.assertEqual((v["width"], v["height"], v["is_local"]), (W, H, True))
                    px = decode_png_data_url(v["cutout_url"])
                    self.assertEqual(px.shape, (H, W, 4))
                    # Alpha follows the mask: opaque over red, clear over black.
                    self.assertGreater(px[H // 2, 8, 3], 240)
                    self.assertLess(px[H // 2, W - 8, 3], 15)
                    # Colour untouched (JPEG within its loss).
                    # JPEG within its loss; 16-bit sources round once more.
                    tol = {"jpg": 12, "png16": 1}.get(fmt, 0)
                    self.assertLessEqual(abs(int(px[H // 2, 8, 0]) - 255), tol)
                    self.assertLessEqual(int(px[H // 2, W - 8, 0]), tol)

    def test_constant_output_gives_a_clear_cut_out(self):
        folder = Folder("constant")
        encode("png", os.path.join(folder.path, "s.png"))
        ans = cut(folder, os.path.join(folder.path, "s.png"))
        self.assertTrue(ans["ok"], ans)
        px = decode_png_data_url(ans["value"]["cutout_url"])
        self.assertEqual(int(px[:, :, 3].max()), 0)

    def test_other_input_name(self):
        folder = Folder("red_sigmoid", input_name="img")
        encode("png", os.path.join(folder.path, "s.png"))
        self.assertTrue(cut(folder, os.path.join(folder.path, "s.png"))["ok"])

    def test_failures(self):
        good = Folder("red_sigmoid")
        encode("png", os.path.join(good.path, "s.png"))
        cases = [
            (good, "data:image/png;base64", "Invalid data URL"),
            (good, os.path.join(good.path, "missing.png"), "Base64 decode error: "),
            (good, base64.b64encode(b"not a picture at all").decode(), "Failed to decode image: "),
            (Folder(raw=b"garbage bytes, not a model"), os.path.join(good.path, "s.png"), "Load ONNX model failed: "),
            (Folder("int64"), os.path.join(good.path, "s.png"),
             "Failed to extract output mask: tensor element type is int64, expected float"),
        ]
        for folder, value, text in cases:
            with self.subTest(text=text):
                ans = cut(folder, value)
                self.assertFalse(ans["ok"], ans)
                self.assertTrue(ans["error"].startswith(text), ans["error"])

    def test_too_small_output_fails_cleanly_and_resets_the_session(self):
        folder = Folder("too_small")
        src = os.path.join(folder.path, "s.png")
        encode("png", src)
        lines = [request(i, "remove_background_local", {"imageInput": src}) for i in (1, 2, 3)]
        # Jobs of one process share the slot: one that finds the mark left by
        # another is told to try again (or finds the slot emptied by such a
        # job); none reads past the short output.
        answers, _ = folder.run(lines)
        errors = [answers[k]["error"] for k in ("1", "2", "3")]
        short = "Failed to extract output mask: the model answered 100 values, expected at least 102400"
        for e in errors:
            self.assertIn(e, (short, "Matting session reset due to previous error. Try again.",
                              "ONNX session not initialized"))
        self.assertIn(short, errors)

    def test_status_reports_the_working_folder_copy(self):
        folder = Folder("red_sigmoid")
        answers, _ = folder.run([request(1, "check_matting_model_status", {})])
        v = answers["1"]["value"]
        self.assertEqual(list(v), ["model_exists", "model_path", "model_size_bytes"])
        self.assertTrue(v["model_exists"])
        self.assertEqual(v["model_path"], "resources/models/u2netp.onnx")
        self.assertEqual(v["model_size_bytes"], len(model_bytes("red_sigmoid")))


class ModelServer:
    def __init__(self, status, body):
        self.hits = 0
        server = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *a):
                pass

            def do_GET(self):
                server.hits += 1
                self.send_response(status)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/rembg/releases/download/v0.0.0/u2netp.onnx" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class DownloadTest(unittest.TestCase):
    def download(self, status, body, path_env=None, image=None):
        srv = ModelServer(status, body)
        self.addCleanup(srv.close)
        self.srv = srv
        folder = Folder()
        encode("png", os.path.join(folder.path, "s.png"))
        image = image or os.path.join(folder.path, "s.png")
        with TempHome() as home:
            env = dict(home.env)
            env["FENNICK_MATTING_MODEL_URL"] = srv.url
            if path_env is not None:
                env["PATH"] = path_env
            answers, _, _, _ = invoke_lines(
                [request(1, "remove_background_local", {"imageInput": image})],
                env=env, cwd=folder.path)
            status, _, _, _ = invoke_lines([request(2, "check_matting_model_status", {})], env=env, cwd=folder.path)
            answers.update(status)
            model = os.path.join(home.path, ".local", "share", "com.orlune.fennick", "models", "u2netp.onnx")
            return answers, os.path.exists(model), os.listdir(os.path.dirname(model)) if os.path.isdir(
                os.path.dirname(model)) else None

    def test_download_then_cut(self):
        answers, exists, _ = self.download(200, model_bytes("red_sigmoid"))
        self.assertTrue(answers["1"]["ok"], answers["1"])
        self.assertTrue(exists)
        self.assertTrue(answers["2"]["value"]["model_exists"])

    def test_error_page_is_never_saved_as_the_model(self):
        answers, exists, listing = self.download(404, b"<html>Not Found</html>")
        self.assertEqual(answers["1"], {"id": 1, "ok": False,
                                        "error": "Failed to download u2netp.onnx model via curl: HTTP 404 Not Found"})
        self.assertFalse(exists)
        self.assertEqual(listing, [])

    def test_a_download_that_is_not_a_model_is_removed(self):
        answers, exists, _ = self.download(200, b"\x00garbage" * 10)
        self.assertTrue(answers["1"]["error"].startswith("Load ONNX model failed: "), answers["1"])
        self.assertFalse(exists)

    def test_a_bad_input_is_told_before_any_download(self):
        # A 2.5 GB file (sparse: it takes no disk) is refused by its size,
        # unread; a missing file and a non-picture are told as such.
        huge = os.path.join(tempfile.mkdtemp(prefix="fennick-huge-"), "huge.png")
        with open(huge, "wb") as f:
            f.truncate(2500 * 1024 * 1024)
        self.addCleanup(os.remove, huge)
        cases = [(huge, "Read file error: image file too large (2621440000 bytes; at most 1073741824)"),
                 ("/no/such/picture.png", "Base64 decode error: "),
                 ("data:image/png;base64," + base64.b64encode(b"not a picture").decode(), "Failed to decode image: ")]
        for image, text in cases:
            with self.subTest(text=text):
                answers, exists, _ = self.download(200, model_bytes("red_sigmoid"), image=image)
                self.assertFalse(answers["1"]["ok"], answers["1"])
                self.assertTrue(answers["1"]["error"].startswith(text), answers["1"])
                self.assertEqual(self.srv.hits, 0)
                self.assertFalse(exists)

    def test_no_child_program_is_needed(self):
        # The download runs in the studio itself: nothing on the search path.
        empty = tempfile.mkdtemp(prefix="fennick-nopath-")
        answers, exists, _ = self.download(200, model_bytes("red_sigmoid"), path_env=empty)
        self.assertTrue(answers["1"]["ok"], answers["1"])
        self.assertTrue(exists)

    def test_hostile_server_then_a_good_download(self):
        server = HostileServer(model_bytes("red_sigmoid"))
        self.addCleanup(server.close)
        folder = Folder()
        src = os.path.join(folder.path, "s.png")
        encode("png", src)
        with TempHome() as home:
            models = os.path.join(home.path, ".local", "share", "com.orlune.fennick", "models")
            env = {**home.env, **env_for_hostile_tests(1_000_000),
                   "FENNICK_MATTING_MODEL_URL": server.base("/rembg/releases/download/v0.0.0/u2netp.onnx")}
            d = LiveDriver(env, cwd=folder.path)
            self.addCleanup(d.close)

            def state():
                st = d.call("check_matting_model_status")["value"]
                return st["model_exists"], st["model_size_bytes"], os.listdir(models) if os.path.isdir(models) else []

            self.assertEqual(state(), (False, 0, []))
            run_hostile_cases(self, server, d, lambda: d.send("remove_background_local", {"imageInput": src}),
                              lambda: d.send("check_matting_model_status"), state)
            server.mode = "good"
            self.assertTrue(d.call("remove_background_local", {"imageInput": src})["ok"])
            self.assertEqual(state(), (True, len(model_bytes("red_sigmoid")), ["u2netp.onnx"]))


if __name__ == "__main__":
    unittest.main()
