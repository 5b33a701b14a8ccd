"""What a bench in the real studio window starts from: the window tests'
support on the path (StudioPage) and a bench entry of web/ bundled for the
page."""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
from studio_page import StudioPage  # noqa: E402,F401

WEB = os.path.join(HERE, "..", "web")


def bench_bundle(entry, jsx=False, production=False):
    """entry (a path under web/) as an IIFE for the page; production drops
    React's development checks, which would weigh on the figures."""
    args = ["npx", "--no-install", "esbuild", entry, "--bundle", "--format=iife",
            "--platform=browser", "--target=es2020", "--tsconfig=tsconfig.json", "--log-level=error"]
    if jsx:
        args.append("--jsx=automatic")
    if production:
        args.append("--define:process.env=" + json.dumps({"NODE_ENV": "production"}))
    return subprocess.run(args, cwd=WEB, check=True, capture_output=True).stdout.decode()


def export_fixture_media(home, seconds, fps):
    """The export benches' media in home: a 1080x1920 clip and a voice of
    `seconds`, a 3 s music loop; answered as the page's media record."""
    clip, voice, music = (os.path.join(home, n) for n in ("clip.mp4", "voice.wav", "music.wav"))
    for cmd in (["-f", "lavfi", "-i", "testsrc2=size=1080x1920:rate=30:duration=%g" % seconds, "-c:v", "libx264",
                 "-preset", "veryfast", "-pix_fmt", "yuv420p", clip],
                ["-f", "lavfi", "-i", "sine=frequency=440:duration=%g" % seconds, "-ar", "48000", voice],
                ["-f", "lavfi", "-i", "sine=frequency=660:duration=3", "-ar", "48000", music]):
        subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", *cmd], check=True)
    return {"clip": clip, "voice": voice, "music": music, "fps": fps, "aspectRatio": "9:16", "resolution": "1080p"}
