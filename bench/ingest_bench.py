#!/usr/bin/python3
"""Frame ingest throughput: frames per second from a client through the
streaming render session's loopback server into FFmpeg, against FFmpeg
reading the same raw RGBA frames from a file and from a pipe.

    build first (make build), then: /usr/bin/python3 bench/ingest_bench.py [--frames N]

Every run uses the session's own FFmpeg command line; "null" replaces the
encoder options with "-f null -", "x264" keeps the encoder this platform uses.
Times are wall clock from start to the finished output, FFmpeg start-up included.
"""
import argparse
import json
import os
import platform
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INVOKE = os.path.join(os.environ.get("FENNICK_BUILD_DIR", os.path.join(ROOT, "build")), "fennick-invoke")
FFMPEG = "/usr/bin/ffmpeg"
SIDECAR = "ffmpeg-" + ("aarch64" if platform.machine() in ("aarch64", "arm64") else "x86_64") + "-unknown-linux-gnu"

# The stand-in FFmpeg for the "null" runs: the session's own arguments up to
# the encoder, then no output at all. It also records the full list.
WRAPPER = """#!/usr/bin/python3
import os, sys
args = sys.argv[1:]
with open(os.environ["BENCH_ARGS_LOG"], "w") as f:
    f.write("\\n".join(args))
if os.environ.get("BENCH_TAIL") == "null":
    args = args[:args.index("-c:v")] + ["-f", "null", "-"]
os.execv("%s", ["%s"] + args)
""" % (FFMPEG, FFMPEG)


def make_frames(path, size, n):
    subprocess.run([FFMPEG, "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc2=size={size}:rate=30",
                    "-frames:v", str(n), "-f", "rawvideo", "-pix_fmt", "rgba", path], check=True)


class Studio:
    def __init__(self, cwd, env):
        self.proc = subprocess.Popen([INVOKE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, cwd=cwd, env=env)
        self.n = 0

    def call(self, cmd, args):
        self.n += 1
        self.proc.stdin.write((json.dumps({"id": self.n, "cmd": cmd, "args": args}) + "\n").encode())
        self.proc.stdin.flush()
        while True:
            obj = json.loads(self.proc.stdout.readline())
            if obj.get("id") == self.n:
                if not obj["ok"]:
                    raise RuntimeError(obj["error"])
                return obj["value"]

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def frames_of(path, frame_bytes):
    with open(path, "rb", buffering=0) as f:
        while True:
            buf = f.read(frame_bytes)
            if len(buf) < frame_bytes:
                return
            yield buf


def bench_env(work, tail):
    return dict(os.environ, BENCH_TAIL=tail, BENCH_ARGS_LOG=os.path.join(work, "args.txt"))


def run_ingest(work, frames_path, w, h, tail, n):
    env = bench_env(work, tail)
    studio = Studio(work, env)
    out = os.path.join(work, "ingest.mp4")
    t0 = time.perf_counter()
    r = studio.call("ffmpeg_start_stream_session", {"sessionId": "bench", "outputFile": out, "width": w,
                                                    "height": h, "fps": 30})
    s = socket.create_connection(("127.0.0.1", r["port"]))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    head = (f"POST /frame HTTP/1.1\r\nHost: 127.0.0.1\r\nx-fennick-token: {r['token']}\r\n"
            f"Content-Length: {w * h * 4}\r\n\r\n").encode()
    sent = 0
    for frame in frames_of(frames_path, w * h * 4):
        s.sendall(head)
        s.sendall(frame)
        got = b""
        while not got.endswith(b"\r\n\r\n"):
            chunk = s.recv(256)
            if not chunk:
                raise RuntimeError("connection closed")
            got += chunk
        if not got.startswith(b"HTTP/1.1 200"):
            raise RuntimeError(got.decode())
        sent += 1
    s.close()
    studio.call("ffmpeg_finish_stream_session", {"sessionId": "bench"})
    elapsed = time.perf_counter() - t0
    studio.close()
    with open(env["BENCH_ARGS_LOG"]) as f:
        args = f.read().split("\n")
    assert sent == n
    return elapsed, args


def direct_args(session_args, source):
    """The session's command line with its input replaced by `source`."""
    args = list(session_args)
    args[args.index("pipe:0")] = source
    return args


# The baselines start FFmpeg through the same stand-in as the session, so
# every path pays the same start-up.
def run_file(wrapper, env, args_list):
    t0 = time.perf_counter()
    subprocess.run([wrapper] + args_list, check=True, stdin=subprocess.DEVNULL, env=env)
    return time.perf_counter() - t0


def run_pipe(wrapper, env, args_list, frames_path, frame_bytes):
    t0 = time.perf_counter()
    p = subprocess.Popen([wrapper] + args_list, stdin=subprocess.PIPE, env=env)
    for frame in frames_of(frames_path, frame_bytes):
        p.stdin.write(frame)
    p.stdin.close()
    if p.wait() != 0:
        raise RuntimeError("ffmpeg failed")
    return time.perf_counter() - t0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--frames", type=int, default=240)
    ap.add_argument("--repeat", type=int, default=3, help="runs per path; the median counts")
    ap.add_argument("--sizes", default="720x1280,1080x1920")
    opts = ap.parse_args()
    rows = []
    with tempfile.TemporaryDirectory(prefix="fennick-bench-") as work:
        os.makedirs(os.path.join(work, "binaries"))
        wrapper = os.path.join(work, "binaries", SIDECAR)
        with open(wrapper, "w") as f:
            f.write(WRAPPER)
        os.chmod(wrapper, 0o755)
        for size in opts.sizes.split(","):
            w, h = (int(x) for x in size.split("x"))
            frames_path = os.path.join(work, f"frames_{size}.rgba")
            make_frames(frames_path, size, opts.frames)
            for tail in ("null", "x264"):
                env = bench_env(work, tail)
                times = {"file": [], "pipe": [], "ingest": []}
                for _ in range(opts.repeat):
                    ingest_t, session_args = run_ingest(work, frames_path, w, h, tail, opts.frames)
                    session_args[-1] = os.path.join(work, "direct.mp4")
                    times["ingest"].append(ingest_t)
                    times["file"].append(run_file(wrapper, env, direct_args(session_args, frames_path)))
                    times["pipe"].append(run_pipe(wrapper, env, direct_args(session_args, "pipe:0"),
                                                  frames_path, w * h * 4))
                fps = [opts.frames / statistics.median(times[k]) for k in ("file", "pipe", "ingest")]
                rows.append((size, tail, *fps, fps[2] / fps[1]))
                print(f"{size} {tail}: file {fps[0]:.1f} fps, pipe {fps[1]:.1f} fps, ingest {fps[2]:.1f} fps, "
                      f"ingest/pipe {fps[2] / fps[1]:.2f}", flush=True)
            os.remove(frames_path)
    print("\n| size | encoder | file fps | pipe fps | ingest fps | ingest / pipe |")
    print("|---|---|---|---|---|---|")
    for size, tail, f, p, i, ratio in rows:
        print(f"| {size} | {'-f null' if tail == 'null' else 'libx264 tail'} | {f:.1f} | {p:.1f} | {i:.1f} | "
              f"{ratio:.2f} |")


if __name__ == "__main__":
    sys.exit(main())
