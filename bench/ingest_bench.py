#!/usr/bin/python3
"""Frame ingest throughput: frames per second from a client through the
streaming render session's loopback server into FFmpeg, against the two
ceilings it can be held to, measured side by side in one run:

- file: FFmpeg reading the same raw RGBA frames from a file;
- equal pipe: FFmpeg reading them from a pipe of the same size as the one the
  ingest gives FFmpeg, fed by a plain writer (no sockets, no HTTP).

    make bench (builds the FFmpeg stand-in), then:
    /usr/bin/python3 bench/ingest_bench.py [--frames 240] [--repeat 5] [--sizes 1080x1920]

Every path runs the session's own FFmpeg command line through the same
compiled stand-in (bench/ingest/ffmpeg_stand_in.c): "null" replaces the
encoder options with "-f null -", "x264" keeps the encoder this platform uses.
Times are wall clock from start to the finished output, FFmpeg start-up
included; the paths take turns within each repeat and the median counts.
"""
import argparse
import fcntl
import json
import os
import platform
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("FENNICK_BUILD_DIR", os.path.join(ROOT, "build"))
INVOKE = os.path.join(BUILD, "fennick-invoke")
STAND_IN = os.path.join(BUILD, "bench", "ingest", "ingest_ffmpeg_stand_in")
FFMPEG = "/usr/bin/ffmpeg"
SIDECAR = "ffmpeg-" + ("aarch64" if platform.machine() in ("aarch64", "arm64") else "x86_64") + "-unknown-linux-gnu"


def make_frames(path, size, n):
    subprocess.run([FFMPEG, "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc2=size={size}:rate=30",
                    "-frames:v", str(n), "-f", "rawvideo", "-pix_fmt", "rgba", path], check=True)


def ingest_pipe_size(frame_bytes):
    """The size the ingest asks for FFmpeg's pipe: a whole frame, within the system's limit."""
    try:
        with open("/proc/sys/fs/pipe-max-size") as f:
            limit = int(f.read())
    except (OSError, ValueError):
        limit = 1 << 20
    return min(max(frame_bytes, 64 * 1024), limit)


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
    return dict(os.environ, BENCH_TAIL=tail, BENCH_FFMPEG=FFMPEG, BENCH_ARGS_LOG=os.path.join(work, "args.txt"))


def run_ingest(work, frames_path, w, h, tail, n):
    """One keep-alive connection, one POST per frame, each awaited as the page does."""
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


def run_file(wrapper, env, args_list):
    t0 = time.perf_counter()
    subprocess.run([wrapper] + args_list, check=True, stdin=subprocess.DEVNULL, env=env)
    return time.perf_counter() - t0


def run_pipe(wrapper, env, args_list, frames_path, frame_bytes, pipe_size):
    """A plain writer: whole frames written into a pipe sized as the ingest sizes FFmpeg's."""
    t0 = time.perf_counter()
    rd, wr = os.pipe()
    fcntl.fcntl(wr, fcntl.F_SETPIPE_SZ, pipe_size)
    got = fcntl.fcntl(wr, fcntl.F_GETPIPE_SZ)
    if got != pipe_size:
        raise RuntimeError(f"pipe is {got} bytes, wanted {pipe_size}")
    p = subprocess.Popen([wrapper] + args_list, stdin=rd, env=env)
    os.close(rd)
    with os.fdopen(wr, "wb", buffering=0) as out:
        for frame in frames_of(frames_path, frame_bytes):
            view = memoryview(frame)
            while view:
                view = view[out.write(view):]
    if p.wait() != 0:
        raise RuntimeError("ffmpeg failed")
    return time.perf_counter() - t0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--frames", type=int, default=240)
    ap.add_argument("--repeat", type=int, default=5, help="runs per path; the median counts")
    ap.add_argument("--sizes", default="1080x1920")
    ap.add_argument("--tails", default="null,x264")
    opts = ap.parse_args()
    if not os.path.exists(STAND_IN):
        sys.exit(f"{STAND_IN} is missing: run make bench first")
    rows = []
    loads = [os.getloadavg()[0]]
    with tempfile.TemporaryDirectory(prefix="fennick-bench-") as work:
        os.makedirs(os.path.join(work, "binaries"))
        wrapper = os.path.join(work, "binaries", SIDECAR)
        shutil.copy(STAND_IN, wrapper)
        for size in opts.sizes.split(","):
            w, h = (int(x) for x in size.split("x"))
            frame_bytes = w * h * 4
            pipe_size = ingest_pipe_size(frame_bytes)
            frames_path = os.path.join(work, f"frames_{size}.rgba")
            make_frames(frames_path, size, opts.frames)
            for tail in opts.tails.split(","):
                env = bench_env(work, tail)
                times = {"file": [], "pipe": [], "ingest": []}
                for _ in range(opts.repeat):
                    ingest_t, session_args = run_ingest(work, frames_path, w, h, tail, opts.frames)
                    session_args[-1] = os.path.join(work, "direct.mp4")
                    times["ingest"].append(ingest_t)
                    times["file"].append(run_file(wrapper, env, direct_args(session_args, frames_path)))
                    times["pipe"].append(run_pipe(wrapper, env, direct_args(session_args, "pipe:0"),
                                                  frames_path, frame_bytes, pipe_size))
                    loads.append(os.getloadavg()[0])
                f, p, i = (opts.frames / statistics.median(times[k]) for k in ("file", "pipe", "ingest"))
                rows.append((size, tail, pipe_size, f, p, i))
                print(f"{size} {tail}: file {f:.1f} fps, pipe {p:.1f} fps, ingest {i:.1f} fps, "
                      f"ingest/file {i / f:.2f}, ingest/pipe {i / p:.2f}", flush=True)
            os.remove(frames_path)
    print(f"\n{opts.frames} frames, median of {opts.repeat} runs; load average (1 min) "
          f"{min(loads):.1f} to {max(loads):.1f} while measuring, {os.cpu_count()} cores\n")
    print("| size | encoder | pipe size | file fps | equal pipe fps | ingest fps | ingest / file | ingest / equal pipe |")
    print("|---|---|---|---|---|---|---|---|")
    for size, tail, pipe_size, f, p, i in rows:
        print(f"| {size} | {'-f null' if tail == 'null' else 'libx264 tail'} | {pipe_size >> 10} KiB | {f:.1f} | "
              f"{p:.1f} | {i:.1f} | {i / f:.2f} | {i / p:.2f} |")


if __name__ == "__main__":
    sys.exit(main())
