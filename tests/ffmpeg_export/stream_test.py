"""Streaming render sessions: real FFmpeg, real loopback sockets, driven
through the real dispatcher one command at a time."""
import base64
import glob
import json
import os
import socket
import subprocess
import tempfile
import time
import unittest

from fennick_test import INVOKE
from media_fixtures import (FFMPEG, codec_types, count_frames, make_clip, make_wav, probe, sidecar_name,
                            video_stream, write_script)

PREFLIGHT = (b"HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: POST, "
             b"OPTIONS\r\nAccess-Control-Allow-Headers: *\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n")
FRAME_OK = b"HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n"
FORBIDDEN = b"HTTP/1.1 403 Forbidden\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"
BAD_FRAME = b"HTTP/1.1 400 Bad Request\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"
W, H = 64, 48
FRAME = bytes([40, 90, 160, 255]) * (W * H)


class Studio:
    """One fennick-invoke process answering commands as they are sent."""

    def __init__(self, cwd=None):
        self.err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([INVOKE], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.err,
                                     cwd=cwd)
        self.n = 0

    def call(self, cmd, args=None, raw=None, headers=None):
        self.n += 1
        line = {"id": self.n, "cmd": cmd, "args": args or {}}
        if raw is not None:
            line.update(raw=base64.b64encode(raw).decode(), headers=headers or {})
        self.proc.stdin.write((json.dumps(line) + "\n").encode())
        self.proc.stdin.flush()
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise AssertionError("driver ended; stderr:\n" + self.stderr())
            obj = json.loads(line)
            if obj.get("id") == self.n:
                return obj

    def stderr(self):
        self.err.seek(0)
        return self.err.read().decode(errors="replace")

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=60)
        self.proc.stdout.close()
        self.err.close()


def planes(rgb):
    """A flat W x H frame of rgb as BT.709 studio-range 4:2:0 planes."""
    r, g, b = rgb
    y = round(16 + 0.182586 * r + 0.614231 * g + 0.062007 * b)
    u = round(128 - 0.100644 * r - 0.338572 * g + 0.439216 * b)
    v = round(128 + 0.439216 * r - 0.398942 * g - 0.040274 * b)
    return bytes([y]) * (W * H) + bytes([u]) * (W * H // 4) + bytes([v]) * (W * H // 4)


def connect(port):
    s = socket.create_connection(("127.0.0.1", port), timeout=20)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def request(token=None, body=FRAME, length=None, method=b"POST", extra=b""):
    head = method + b" /frame HTTP/1.1\r\nHost: 127.0.0.1\r\n"
    if token is not None:
        head += b"x-fennick-token: " + token.encode() + b"\r\n"
    head += b"Content-Length: %d\r\n" % (len(body) if length is None else length)
    return head + extra + b"\r\n" + body


def wait_for(path):
    deadline = time.time() + 10
    while not os.path.exists(path) and time.time() < deadline:
        time.sleep(0.02)
    return os.path.exists(path)


def closed(sock):
    try:
        return sock.recv(10) == b""
    except ConnectionResetError:
        return True


def reply(sock):
    """One reply head (the replies have no body)."""
    data = b""
    while not data.endswith(b"\r\n\r\n"):
        chunk = sock.recv(1)
        if not chunk:
            break
        data += chunk
    return data


class StreamTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._tmp = tempfile.TemporaryDirectory(prefix="fennick-stream-")
        cls.dir = os.path.realpath(cls._tmp.name)
        cls.source = make_clip(os.path.join(cls.dir, "source.mp4"), seconds=3, size="320x240")

    @classmethod
    def tearDownClass(cls):
        cls._tmp.cleanup()

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix=self.id().rsplit(".", 1)[-1] + "-", dir=self.dir)
        self.studio = Studio()

    def tearDown(self):
        self.studio.close()

    def start(self, sid="fen_stream_1", **extra):
        args = {"sessionId": sid, "outputFile": os.path.join(self.work, ".fen_temp_stream_opt_1.mp4"),
                "width": W, "height": H, "fps": 25, "crf": 18}
        args.update(extra)
        a = self.studio.call("ffmpeg_start_stream_session", args)
        self.assertTrue(a["ok"], a)
        self.assertEqual(list(a["value"]), ["session_id", "port", "token"])
        self.assertEqual(a["value"]["session_id"], sid)
        return args["outputFile"], a["value"]["port"], a["value"]["token"]

    def send_frames(self, port, token, n, sock=None):
        s = sock or connect(port)
        for _ in range(n):
            s.sendall(request(token))
            self.assertEqual(reply(s), FRAME_OK)
        return s

    def test_frames_on_one_keep_alive_connection(self):
        out, port, token = self.start()
        s = connect(port)
        s.sendall(b"OPTIONS /frame HTTP/1.1\r\nOrigin: vantrel://localhost\r\nContent-Length: 99\r\n\r\n")
        self.assertEqual(reply(s), PREFLIGHT)
        self.send_frames(port, token, 11, sock=s)
        # Header names in any case; a frame followed at once by the next one.
        s.sendall(b"POST /frame HTTP/1.1\r\nX-FENNICK-TOKEN: %s\r\nCONTENT-LENGTH: %d\r\n\r\n" % (
            token.encode(), len(FRAME)) + FRAME + request(token))
        self.assertEqual(reply(s) + reply(s), FRAME_OK * 2)
        # A length that is not a number is 0: answered, nothing read or passed on.
        s.sendall(request(token, body=b"", length=0).replace(b"Content-Length: 0", b"Content-Length: 12x"))
        self.assertEqual(reply(s), FRAME_OK)
        self.assertTrue(os.path.exists(out[:-4] + ".ffmpeg.log"))
        # The connection stays open and idle: finish must not wait for it.
        a = self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "fen_stream_1"})
        self.assertEqual(a["value"], out)
        v = video_stream(probe(out))
        self.assertEqual((v["codec_name"], v["width"], v["height"], v["pix_fmt"]), ("h264", W, H, "yuv420p"))
        self.assertEqual(count_frames(out), 13)
        self.assertEqual(os.listdir(self.work), [os.path.basename(out)])
        self.assertIn("[Native:FFmpeg] 🚀 Phase 1 Pipeline Command: ", self.studio.stderr())
        self.assertTrue(closed(s), "the idle connection is closed by the server")
        a = self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "fen_stream_1"})
        self.assertEqual(a["error"], "Session fen_stream_1 không tìm thấy.")

    def test_audio_pass_and_intermediate_files(self):
        wav = make_wav(os.path.join(self.work, ".audio.wav"), seconds=1)
        out, port, token = self.start(audioFile=wav)
        logs = [n for n in os.listdir(self.work) if n.endswith(".ffmpeg.log")]
        self.assertEqual(len(logs), 1)
        self.assertRegex(logs[0], r"^\.fen_temp_stream_opt_1\.temp_raw_\d{13}_fen_stream_1\.ffmpeg\.log$")
        self.send_frames(port, token, 25).close()
        self.assertTrue(wait_for(os.path.join(self.work, logs[0][:-len(".ffmpeg.log")] + ".mp4")))
        a = self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "fen_stream_1"})
        self.assertEqual(a["value"], out)
        info = probe(out)
        self.assertEqual([(s["codec_type"], s["codec_name"]) for s in info["streams"]],
                         [("video", "h264"), ("audio", "aac")])
        self.assertEqual(count_frames(out), 25)
        self.assertEqual(os.listdir(self.work), [os.path.basename(out)], "intermediate, audio and log removed")

    def test_pass_through_with_trim_and_colour_table(self):
        # A table that turns everything red, at a path both filter parsers would mangle.
        lut_dir = os.path.join(self.work, "it's a:look\\dir")
        os.makedirs(lut_dir)
        lut = os.path.join(lut_dir, "red.cube")
        with open(lut, "w") as f:
            f.write("LUT_3D_SIZE 2\n" + "1 0 0\n" * 8)
        out, port, token = self.start(sourceVideo=self.source, videoTrimStart=0.5, videoTrimDuration=1.0,
                                      lutPath=lut)
        self.assertIn("[Native:FFmpeg] 🚀 Fast-Track Native Video Pass-Through: " + self.source, self.studio.stderr())
        clear = bytes(4 * W * H)  # transparent: the source shows through
        s = connect(port)
        for _ in range(10):
            s.sendall(request(token, body=clear))
            self.assertEqual(reply(s), FRAME_OK)
        a = self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "fen_stream_1"})
        self.assertEqual(a["value"], out, self.studio.stderr())
        info = probe(out)
        v = video_stream(info)
        self.assertEqual((v["codec_name"], v["width"], v["height"]), ("h264", W, H))
        self.assertEqual(codec_types(info), ["audio", "video"], "the source's own audio is kept")
        self.assertEqual(count_frames(out), 10)
        pixel = subprocess.run([FFMPEG, "-v", "error", "-i", out, "-vf", f"crop=2:2:{W // 2}:{H // 2}",
                                "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                               capture_output=True, check=True).stdout[:3]
        self.assertGreater(pixel[0], 200, pixel)
        self.assertLess(max(pixel[1], pixel[2]), 60, pixel)

    def test_abort_kills_and_reaps_ffmpeg_and_keeps_files(self):
        out, port, token = self.start()
        s = self.send_frames(port, token, 3)
        self.assertTrue(wait_for(out))
        a = self.studio.call("ffmpeg_abort_stream_session", {"sessionId": "fen_stream_1"})
        self.assertEqual(a, {"id": a["id"], "ok": True, "value": None})
        deadline = time.time() + 10
        while ffmpeg_children(self.studio.proc.pid) and time.time() < deadline:
            time.sleep(0.05)
        self.assertEqual(ffmpeg_children(self.studio.proc.pid), [], "killed FFmpeg is neither running nor a zombie")
        self.assertEqual(sorted(os.listdir(self.work)), sorted([os.path.basename(out), os.path.basename(out)[:-4] +
                                                                ".ffmpeg.log"]))
        s.close()
        for cmd, expected in (("ffmpeg_abort_stream_session", None),
                              ("ffmpeg_write_stream_bytes", 0)):
            self.assertEqual(self.studio.call(cmd, {"sessionId": "fen_stream_1"})["value"], expected)
        self.assertEqual(self.studio.call("ffmpeg_write_stream_chunk", {"sessionId": "x", "base64Data": "AAAA"})
                         ["value"], 0)
        self.assertIn("missing required key base64Data",
                      self.studio.call("ffmpeg_write_stream_chunk", {"sessionId": "x"})["error"])
        self.assertEqual(self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "nope"})["error"],
                         "Session nope không tìm thấy.")

    def test_finish_without_frames_fails(self):
        out, port, token = self.start()
        connect(port).close()
        a = self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "fen_stream_1"})
        self.assertEqual(a.get("error"), "FFmpeg stream render thất bại: không nhận được khung hình nào")

    def test_wrong_size_and_cut_frames_fail_the_session(self):
        out, port, token = self.start()
        s = self.send_frames(port, token, 2)
        s.sendall(request(token, body=FRAME[:-4]))
        self.assertEqual(reply(s), BAD_FRAME)
        self.assertTrue(closed(s))
        a = self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "fen_stream_1"})
        self.assertEqual(a["error"], "FFmpeg stream render thất bại: khung hình sai kích thước "
                                     f"({len(FRAME) - 4} byte, cần {len(FRAME)} byte)")
        self.assertIn(os.path.basename(out)[:-4] + ".ffmpeg.log", os.listdir(self.work))

        out, port, token = self.start("cut")
        s = self.send_frames(port, token, 2)
        s.sendall(request(token)[:-100])
        s.close()
        time.sleep(0.2)
        a = self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "cut"})
        self.assertEqual(a["error"], f"FFmpeg stream render thất bại: khung hình bị cắt ngắn "
                                     f"(nhận {len(FRAME) - 100}/{len(FRAME)} byte)")

    def test_frames_handed_over_in_process(self):
        # The Linux window's road: the frame command hands frames and parts to
        # the ingest, checked as frame requests, in turn with frames over HTTP.
        out, port, token = self.start()

        def hand(body, session="fen_stream_1", **headers):
            h = {"x-fennick-session": session}
            h.update(headers)
            return self.studio.call("ffmpeg_push_stream_frame", raw=body, headers=h)

        levels = [40, 120, 200]
        frames = [bytes([v, v, v, 255]) * (W * H) for v in levels]
        a = hand(frames[0], **{"x-fennick-token": token})
        self.assertEqual(a, {"id": a["id"], "ok": True, "value": None})
        self.send_frames(port, token, 1).close()
        half = len(FRAME) // 2
        for at in (0, half):
            a = hand(frames[1][at:at + half], **{"x-fennick-token": token, "x-fennick-frame-part": str(at)})
            self.assertTrue(a["ok"], a)
        # Refused before anything reaches FFmpeg; the session goes on.
        for body, headers, error in (
                (frames[2], {"x-fennick-token": token}, "Session nope không tìm thấy."),
                (frames[2], {"x-fennick-token": "x" * len(token)}, "Khung hình bị từ chối: sai mã phiên"),
                (frames[2], {}, "Khung hình bị từ chối: sai mã phiên")):
            a = hand(body, session="nope" if "Session" in error else "fen_stream_1", **headers)
            self.assertEqual(a.get("error"), error)
        self.assertEqual(self.studio.call("ffmpeg_push_stream_frame", {"sessionId": "fen_stream_1"})["error"],
                         "Khung hình phải được gửi dưới dạng byte thô")
        self.assertTrue(hand(frames[2], **{"x-fennick-token": token})["ok"])
        self.assertEqual(self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "fen_stream_1"})["value"], out)
        raw = subprocess.run(["ffmpeg", "-v", "error", "-i", out, "-f", "rawvideo", "-pix_fmt", "rgba", "-"],
                             check=True, capture_output=True).stdout
        n = W * H * 4
        self.assertEqual(len(raw), 4 * n)
        # in the order they came: 40, the HTTP frame, 120 (two parts), 200
        for k, want in enumerate([frames[0], FRAME, frames[1], frames[2]]):
            got = raw[k * n:(k + 1) * n]
            self.assertLess(max(abs(got[i] - want[i]) for i in range(0, n, 97) if i % 4 != 3), 12, k)

        # A frame of the wrong size fails the session, as over HTTP.
        out, port, token = self.start("sized")
        a = hand(FRAME[:-4], session="sized", **{"x-fennick-token": token})
        why = f"khung hình sai kích thước ({len(FRAME) - 4} byte, cần {len(FRAME)} byte)"
        self.assertEqual(a.get("error"), "Khung hình bị từ chối: " + why)
        self.assertEqual(self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "sized"})["error"],
                         "FFmpeg stream render thất bại: " + why)

    def test_frames_as_planes(self):
        # Frames already in the encoder's 4:2:0 planes: taken at their own size,
        # over HTTP and handed over alike, and the file shows their colours.
        out, port, token = self.start(pixelFormat="yuv420p")
        colours = [(200, 60, 30), (20, 180, 240)]
        frames = [planes(c) for c in colours]
        self.assertEqual(len(frames[0]), W * H * 3 // 2)
        a = self.studio.call("ffmpeg_push_stream_frame", raw=frames[0],
                             headers={"x-fennick-session": "fen_stream_1", "x-fennick-token": token})
        self.assertTrue(a["ok"], a)
        s = connect(port)
        s.sendall(request(token, body=frames[1]))
        self.assertEqual(reply(s), FRAME_OK)
        s.close()
        self.assertEqual(self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "fen_stream_1"})["value"], out)
        v = video_stream(probe(out))
        self.assertEqual((v["pix_fmt"], v.get("color_space"), v.get("color_range")), ("yuv420p", "bt709", "tv"))
        raw = subprocess.run(["ffmpeg", "-v", "error", "-i", out, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                             check=True, capture_output=True).stdout
        n = W * H * 3
        self.assertEqual(len(raw), 2 * n)
        for k, want in enumerate(colours):
            got = raw[k * n + n // 2: k * n + n // 2 + 3]
            self.assertLess(max(abs(g - w) for g, w in zip(got, want)), 6, (k, tuple(got)))

        # An RGBA frame is the wrong size for such a session.
        out, port, token = self.start("planes_sized", pixelFormat="yuv420p")
        a = self.studio.call("ffmpeg_push_stream_frame", raw=FRAME,
                             headers={"x-fennick-session": "planes_sized", "x-fennick-token": token})
        why = f"khung hình sai kích thước ({len(FRAME)} byte, cần {W * H * 3 // 2} byte)"
        self.assertEqual(a.get("error"), "Khung hình bị từ chối: " + why)
        self.studio.call("ffmpeg_abort_stream_session", {"sessionId": "planes_sized"})

        # Laid over a source video the frames need their alpha; unknown forms are refused.
        for extra, error in (({"pixelFormat": "yuv420p", "sourceVideo": self.source},
                              "Khung hình ghép lên video nguồn phải ở dạng rgba (có kênh alpha)"),
                             ({"pixelFormat": "nv12"}, "Định dạng điểm ảnh không hợp lệ: nv12 (rgba hoặc yuv420p)")):
            args = {"sessionId": "planes_refused", "outputFile": self.work + "/r.mp4", "width": W, "height": H,
                    "fps": 25, **extra}
            self.assertEqual(self.studio.call("ffmpeg_start_stream_session", args).get("error"), error)
        self.assertFalse(os.path.exists(self.work + "/r.mp4"))

    def test_frames_in_parts(self):
        def part(token, at, body):
            return request(token, body=body, extra=b"x-fennick-frame-part: %d\r\n" % at)

        # Parts in order, on two connections, between whole frames: frames exactly as sent.
        frame2 = bytes([200, 30, 60, 255]) * (W * H)
        out, port, token = self.start()
        a, b = connect(port), connect(port)
        self.send_frames(port, token, 1, sock=a)
        cut = [0, 1000, 5000, len(frame2)]
        for i in range(3):
            (a if i % 2 else b).sendall(part(token, cut[i], frame2[cut[i]:cut[i + 1]]))
            self.assertEqual(reply(a if i % 2 else b), FRAME_OK)
        self.send_frames(port, token, 1, sock=a)
        self.assertEqual(self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "fen_stream_1"})["value"], out)
        self.assertEqual(count_frames(out), 3)
        raw = subprocess.run(["ffmpeg", "-v", "error", "-i", out, "-f", "rawvideo", "-pix_fmt", "rgba", "-"],
                             check=True, capture_output=True).stdout
        middle = raw[W * H * 4:2 * W * H * 4]
        self.assertLess(max(abs(middle[i] - frame2[i]) for i in range(0, len(middle), 97) if i % 4 != 3), 12)

        # A part out of place, one past the frame's end, a whole frame inside a frame's parts: refused, and the session fails.
        for sid, bad, why in (
                ("gap", lambda t: part(t, 10, FRAME[10:20]), "phần khung hình sai vị trí (10 byte từ byte 10, cần từ byte 0"),
                ("over", lambda t: part(t, 0, FRAME + b"1234"), f"phần khung hình sai vị trí ({len(FRAME) + 4} byte từ byte 0"),
                ("whole", request, f"khung hình sai kích thước ({len(FRAME)} byte, cần {len(FRAME) - 100} byte)")):
            out, port, token = self.start(sid)
            s = self.send_frames(port, token, 1)
            if sid == "whole":
                s.sendall(part(token, 0, FRAME[:100]))
                self.assertEqual(reply(s), FRAME_OK)
            s.sendall(bad(token))
            self.assertEqual(reply(s), BAD_FRAME, sid)
            a = self.studio.call("ffmpeg_finish_stream_session", {"sessionId": sid})
            self.assertTrue(a["error"].startswith("FFmpeg stream render thất bại: " + why), a)

        # A finish before a frame's last part: the file would end on a torn picture.
        out, port, token = self.start("torn")
        s = self.send_frames(port, token, 1)
        s.sendall(part(token, 0, FRAME[:100]))
        self.assertEqual(reply(s), FRAME_OK)
        a = self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "torn"})
        self.assertEqual(a["error"], f"FFmpeg stream render thất bại: khung hình cuối chưa đủ (nhận 100/{len(FRAME)} byte)")

    def test_token_header_bounds_and_idle_strangers(self):
        out, port, token = self.start()
        for bad in (request(None), request("0" * len(token)), request(token[:-1])):
            s = connect(port)
            s.sendall(bad[:200])  # the body is never read
            self.assertEqual(reply(s), FORBIDDEN)
            self.assertTrue(closed(s))
            s.close()
        for junk in (b"POST /frame HTTP/1.1\r\nX-Long: " + b"a" * 9000 + b"\r\n\r\n",
                     b"POST /frame HTTP/1.1\r\n" + b"X-Many: 1\r\n" * 200 + b"\r\n",
                     b"POST /frame HTTP/1.1\r\nX-Bad: \xff\xfe\r\n\r\n"):
            s = connect(port)
            s.sendall(junk)
            self.assertEqual(reply(s), b"", "closed without a reply")
            s.close()
        # A stranger that connects and says nothing cannot hold the server.
        stranger = connect(port)
        self.send_frames(port, token, 4).close()
        stranger.close()
        a = self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "fen_stream_1"})
        self.assertEqual(a["value"], out)
        self.assertEqual(count_frames(out), 4)

    def test_start_refusals(self):
        a = self.studio.call("ffmpeg_start_stream_session", {"sessionId": "../x", "outputFile": self.work + "/o.mp4",
                                                             "width": W, "height": H, "fps": 25})
        self.assertEqual(a["error"], "Session id không hợp lệ: ../x")
        a = self.studio.call("ffmpeg_start_stream_session", {"sessionId": "s", "outputFile": "o.mp4",
                                                             "width": W, "height": H, "fps": 25})
        self.assertEqual(a["error"], "Đường dẫn đầu ra phải là đường dẫn tuyệt đối: o.mp4")
        # Sizes whose byte count overflows, or that the 4:2:0 encoder cannot take.
        for w, h in ((4294967295, 48), (64, 0), (1, 48), (16386, 48), (65, 48), (64, 47)):
            a = self.studio.call("ffmpeg_start_stream_session", {"sessionId": "z", "outputFile": self.work + "/z.mp4",
                                                                 "width": w, "height": h, "fps": 25})
            self.assertEqual(a.get("error"), "Kích thước khung hình không hợp lệ: %dx%d (cần số chẵn từ 2 đến 16384)"
                             % (w, h))
        self.start("s", sourceVideo="   ", audioFile=self.work + "/none.wav")
        self.assertNotIn("Pass-Through", self.studio.stderr())
        a = self.studio.call("ffmpeg_start_stream_session", {"sessionId": "s", "outputFile": self.work + "/o.mp4",
                                                             "width": W, "height": H, "fps": 25})
        self.assertEqual(a["error"], "Session s đang chạy.")
        self.assertIsNone(self.studio.call("ffmpeg_abort_stream_session", {"sessionId": "s"})["value"])

    def test_final_file_is_moved_into_place(self):
        movies = os.path.join(self.work, "Movies")
        os.mkdir(movies)
        wav = make_wav(os.path.join(self.work, "a.wav"), seconds=1)
        final = os.path.join(movies, "Clip.mp4")
        temp, port, token = self.start(finalFile=final, audioFile=wav)
        self.send_frames(port, token, 5).close()
        a = self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "fen_stream_1"})
        self.assertEqual(a.get("value"), final, a)
        self.assertEqual(codec_types(probe(final)), ["audio", "video"])
        self.assertFalse(os.path.exists(temp))
        self.assertEqual(sorted(os.listdir(movies)), ["Clip.mp4"])

    def test_requested_file_needs_its_folder_and_a_free_name(self):
        taken = os.path.join(self.work, "taken.mp4")
        with open(taken, "wb") as f:
            f.write(b"keep me")
        os.symlink(os.path.join(self.work, "nowhere.mp4"), os.path.join(self.work, "link.mp4"))
        temp = os.path.join(self.work, ".fen_temp_stream_opt_2.mp4")
        base = {"sessionId": "r", "width": W, "height": H, "fps": 25, "keepExistingFile": True}
        for extra, error in (({"outputFile": self.work + "/missing/o.mp4"},
                              "Thư mục đích không tồn tại: " + self.work + "/missing"),
                             ({"outputFile": taken}, "Tệp đích đã tồn tại: " + taken),
                             ({"outputFile": temp, "finalFile": taken}, "Tệp đích đã tồn tại: " + taken),
                             ({"outputFile": temp, "finalFile": self.work + "/link.mp4"},
                              "Tệp đích đã tồn tại: " + self.work + "/link.mp4"),
                             ({"outputFile": temp, "finalFile": "rel.mp4"},
                              "Đường dẫn đầu ra phải là đường dẫn tuyệt đối: rel.mp4")):
            a = self.studio.call("ffmpeg_start_stream_session", dict(base, **extra))
            self.assertEqual(a.get("error"), error)
        self.assertFalse(os.path.exists(self.work + "/missing"))
        # A file that appears at the name while the session runs is kept too.
        late = os.path.join(self.work, "late.mp4")
        _, port, token = self.start("r", outputFile=temp, finalFile=late, keepExistingFile=True)
        self.send_frames(port, token, 3).close()
        with open(late, "wb") as f:
            f.write(b"theirs")
        a = self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "r"})
        self.assertEqual(a.get("error"), "Không thể lưu video vào " + late + ": Tệp đích đã tồn tại: " + late)
        for path, content in ((taken, b"keep me"), (late, b"theirs")):
            with open(path, "rb") as f:
                self.assertEqual(f.read(), content)

    def test_audio_that_vanished_or_does_not_mux(self):
        wav = make_wav(os.path.join(self.work, "a.wav"), seconds=1)
        out, port, token = self.start(audioFile=wav)
        self.send_frames(port, token, 2).close()
        os.remove(wav)
        a = self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "fen_stream_1"})
        self.assertEqual(a["error"], "Lỗi ghép audio: không tìm thấy file audio " + wav)
        self.assertFalse(os.path.exists(out))
        self.assertEqual(len(glob.glob(self.work + "/.fen_temp_stream_opt_1.temp_raw_*_fen_stream_1.mp4")), 1)

        not_audio = os.path.join(self.work, "b.wav")
        with open(not_audio, "w") as f:
            f.write("not audio")
        out, port, token = self.start("s2", audioFile=not_audio)
        self.send_frames(port, token, 2).close()
        a = self.studio.call("ffmpeg_finish_stream_session", {"sessionId": "s2"})
        self.assertRegex(a["error"], r"^Lỗi ghép audio vào video \(exit Some\(\d+\)\)$")
        self.assertTrue(os.path.exists(not_audio))


class FailingFfmpegTest(unittest.TestCase):
    def test_failure_status_and_log_text(self):
        with tempfile.TemporaryDirectory(prefix="fennick-stream-fail-") as cwd:
            sidecar = os.path.join(cwd, "binaries", sidecar_name())
            for body, code in (("echo 'boom: no such encoder' >&2\nexit 3", "Some(3)"),
                               ("echo 'half way' >&2\nkill -9 $$", "None")):
                write_script(sidecar, body)
                studio = Studio(cwd=cwd)
                try:
                    out = os.path.join(cwd, "out", "o.mp4")
                    a = studio.call("ffmpeg_start_stream_session", {"sessionId": "f", "outputFile": out,
                                                                    "width": W, "height": H, "fps": 25})
                    self.assertTrue(a["ok"], a)
                    time.sleep(0.2)
                    a = studio.call("ffmpeg_finish_stream_session", {"sessionId": "f"})
                    log = os.path.join(cwd, "out", "o.ffmpeg.log")
                    with open(log) as f:
                        text = f.read()
                    self.assertEqual(a["error"], f"FFmpeg stream render thất bại (exit {code}): " + text)
                    self.assertTrue(text.strip())
                finally:
                    studio.close()


def ffmpeg_children(pid):
    found = []
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat) as f:
                data = f.read()
        except OSError:
            continue
        comm = data[data.index("(") + 1:data.rindex(")")]
        fields = data[data.rindex(")") + 2:].split()
        if int(fields[1]) == pid and comm.startswith("ffmpeg"):
            found.append((comm, fields[0]))
    return found


if __name__ == "__main__":
    unittest.main(warnings="ignore")
