"""Generated media and FFmpeg stand-ins for the media engine's tests."""
import json
import os
import platform
import stat
import subprocess

FFMPEG = "/usr/bin/ffmpeg"
FFPROBE = "/usr/bin/ffprobe"


def _ffmpeg(*args):
    subprocess.run([FFMPEG, "-v", "error", "-y", *args], check=True, timeout=60)


def make_clip(path, seconds=2, size="320x240", rate=25, audio=True, vcodec="libx264", acodec="aac"):
    """A testsrc2 clip, with a sine tone unless audio is False."""
    args = ["-f", "lavfi", "-i", f"testsrc2=size={size}:rate={rate}"]
    if audio:
        args += ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"]
    args += ["-t", str(seconds), "-c:v", vcodec, "-pix_fmt", "yuv420p"]
    args += ["-c:a", acodec] if audio else ["-an"]
    _ffmpeg(*args, path)
    return path


def make_wav(path, seconds=2):
    _ffmpeg("-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000", "-t", str(seconds), "-c:a", "pcm_s16le", path)
    return path


def make_image(path, size="64x48"):
    _ffmpeg("-f", "lavfi", "-i", f"testsrc2=size={size}", "-frames:v", "1", path)
    return path


def probe(path):
    """ffprobe's streams and format as a dict."""
    out = subprocess.run([FFPROBE, "-v", "error", "-show_streams", "-show_format", "-of", "json", path],
                         check=True, capture_output=True, timeout=60).stdout
    return json.loads(out)


def video_stream(info):
    return next(s for s in info["streams"] if s["codec_type"] == "video")


def codec_types(info):
    return sorted(s["codec_type"] for s in info["streams"])


def count_frames(path):
    out = subprocess.run([FFPROBE, "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_frames", "-of", "csv=p=0", path],
                         check=True, capture_output=True, timeout=60).stdout
    return int(out.decode().strip())


def sidecar_name():
    machine = platform.machine()
    return "ffmpeg-" + ("aarch64" if machine in ("aarch64", "arm64") else "x86_64") + "-unknown-linux-gnu"


def write_script(path, body):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body + "\n")
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return path


def recording_sidecar(folder, log_path):
    """A sidecar under folder/binaries/ that logs its argv, then runs the real FFmpeg."""
    # One write per run, so concurrent runs never interleave their lines.
    return write_script(os.path.join(folder, "binaries", sidecar_name()),
                        'rec="--- $$"\nfor a in "$@"; do rec="$rec\n$a"; done\n'
                        'printf "%s\\n" "$rec" >> "' + log_path + '"\n'
                        'exec ' + FFMPEG + ' "$@"')


def recorded_runs(log_path):
    """The argument lists the recording sidecar saw, in order."""
    if not os.path.exists(log_path):
        return []
    runs = []
    with open(log_path) as f:
        for line in f.read().split("\n"):
            if line.startswith("--- "):
                runs.append([])
            elif runs and line != "":
                runs[-1].append(line)
    return runs
