#!/usr/bin/python3
"""Whole exports in the real studio window (WebKitGTK under Xvfb; run after `make build`):

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/export_road_bench.py [--lengths 2,6] [--fps 10]

The fixture of tests/web/export_road_window_test.py (a scene spec, a code scene,
a video scene with a look and captions, voice and music) at 1080x1920, each
scene LENGTH seconds, through the native session and through the web view's
encoders with the FFmpeg remux. Frames per second of the whole export (set-up,
audio mix and finishing included), and the peak resident memory of the studio
process (the shell and core) and of its web process (the page), sampled every
0.2 s. Also the time of one frame POST to the real ingest from the page's own
fetch, at 720x720 (2 MB) and 1080x1920 (8 MB).

In the same run: where a frame's time goes on each road (drawing, canvas
read-back, frame POST, `new VideoFrame`, `encode()`, and the finish after the
loop), and FFmpeg's ceiling: the session's own plain-form command line and
encoder reading the native export's frames from a raw RGBA file (and, beside
it, from a raw 4:2:0 file, the form the native road hands over).
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
from studio_page import StudioPage  # noqa: E402
from window_bench import export_fixture_media  # noqa: E402
from export_frames_window_test import bundle  # noqa: E402

BODY = r"""
%(bundle)s
on_load(async function () {
  var road = window.fennickExportRoad;
  report('warm', await road.warmDecoders());
  report('ingest2', await road.ingestTimes(20, 720, 720));
  report('ingest8', await road.ingestTimes(20, 1080, 1920));
  report('ingest8parts', await road.ingestTimes(20, 1080, 1920, true));
  var runs = %(runs)s;
  for (var i = 0; i < runs.length; i++) {
    var r = await road.runExportRoad(Object.assign({ split: true }, %(media)s, runs[i]));
    report('run' + i, { seconds: r.seconds, width: r.width, height: r.height, decoded: r.reader.frames, seeks: r.seeks, split: r.split, statusTimes: r.statusTimes,
                        omitted: r.statuses.filter(function (s) { return s.indexOf('⚠️') >= 0; }) });
    await fetch(%(mark)s, { method: 'POST', body: String(i) }).catch(function () {});
  }
  done();
});
"""


def rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def children(pid):
    out = []
    try:
        for t in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, t)) as f:
                out += [int(c) for c in f.read().split()]
    except OSError:
        pass
    return out


def web_process(pid):
    for c in children(pid):
        try:
            with open("/proc/%d/comm" % c) as f:
                if f.read().strip().startswith("WebKitWebProces"):
                    return c
        except OSError:
            pass
    return None


def descendants(pid):
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        for c in children(p):
            out.append(c)
            todo.append(c)
    return out


def cpu_ms(pid):
    """Name and CPU time (user + system, ms) of a process, or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            s = f.read()
    except OSError:
        return None
    name = s[s.index("(") + 1:s.rindex(")")]
    fields = s[s.rindex(")") + 2:].split()
    return name, (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def median(v):
    v = sorted(v)
    return v[len(v) // 2]


# The streaming session's plain form on this platform (libx264 tail), reading a raw file instead of its pipe:
# RGBA frames, or the 4:2:0 planes the native road now sends (no conversion in FFmpeg).
def ceiling_fps(native_mp4, width, height, fps, folder, pix_fmt="rgba", repeats=3):
    raw = os.path.join(folder, "frames." + pix_fmt)
    subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", "-i", native_mp4, "-f", "rawvideo", "-pix_fmt", pix_fmt, raw],
                   check=True)
    frame_bytes = width * height * 4 if pix_fmt == "rgba" else width * height * 3 // 2
    frames = os.path.getsize(raw) // frame_bytes
    convert = ["-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"] if pix_fmt == "rgba" else []
    times = []
    for _ in range(repeats):
        started = time.monotonic()
        subprocess.run(["ffmpeg", "-y", "-nostats", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", pix_fmt,
                        "-s", "%dx%d" % (width, height), "-r", str(fps), "-i", raw, *convert,
                        "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "tv",
                        "-c:v", "libx264", "-preset", "veryfast", "-b:v", "15M", "-pix_fmt", "yuv420p", "-tag:v", "avc1",
                        "-profile:v", "high", "-movflags", "+faststart", os.path.join(folder, "ceiling.mp4")], check=True)
        times.append(time.monotonic() - started)
    os.remove(raw)
    return frames / median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lengths", default="2,6")
    parser.add_argument("--fps", type=int, default=10)
    args = parser.parse_args()
    lengths = [float(x) for x in args.lengths.split(",")]
    with tempfile.TemporaryDirectory(prefix="fennick-export-road-bench-") as home:
        runs = []
        for i, sec in enumerate(lengths):
            runs.append({"sceneSec": sec, "outputPath": os.path.join(home, "Movies", "native-%d.mp4" % i)})
            # the studio names the file it saves, as here
            runs.append({"sceneSec": sec, "inPage": "remux", "outputPath": os.path.join(home, "Movies", "in-page-%d.mp4" % i)})
        os.makedirs(os.path.join(home, "Movies"))
        media = export_fixture_media(home, max(lengths) * 3 + 2, args.fps)
        load_before = os.getloadavg()
        with StudioPage("") as page:
            mark = "http://127.0.0.1:%d/mark" % page.server.server_address[1]
            page.body = BODY % {"bundle": bundle(), "runs": json.dumps(runs), "media": json.dumps(media),
                                "mark": json.dumps(mark)}
            with open(page.script, "w") as f:
                from studio_page import PRELUDE
                f.write(PRELUDE % {"base": json.dumps(mark.rsplit("/", 1)[0]), "body": page.body})
            proc = page.start(env={"HOME": home})
            peaks = []
            cpu_runs = []
            seen = {}  # pid -> (name, CPU ms), the last sample of each process the studio started
            cpu_mark = {}
            current = {"core": 0, "page": 0}
            stop = threading.Event()

            def sample():
                while not stop.is_set():
                    web = web_process(proc.pid)
                    current["core"] = max(current["core"], rss_kb(proc.pid))
                    if web:
                        current["page"] = max(current["page"], rss_kb(web))
                    with page.lock:
                        done_runs = sum(1 for s in page.stray if s == "POST /mark")
                    for pid in [proc.pid] + descendants(proc.pid):
                        got = cpu_ms(pid)
                        if got:
                            seen[pid] = got
                    while len(peaks) < done_runs:
                        peaks.append(dict(current))
                        current.update(core=0, page=0)
                        by_name = {}
                        for pid, (name, ms) in seen.items():
                            by_name[name] = by_name.get(name, 0) + ms - cpu_mark.get(pid, 0)
                        cpu_mark.update({pid: ms for pid, (name, ms) in seen.items()})
                        cpu_runs.append(by_name)
                    time.sleep(0.2)

            sampler = threading.Thread(target=sample, daemon=True)
            sampler.start()
            try:
                r = page.wait(timeout=3000)
            finally:
                time.sleep(0.5)
                stop.set()
                sampler.join()
                page.stop()
            if "__error__" not in r:
                longest = max(i for i, run in enumerate(runs) if not run.get("inPage"))
                x = r["run%d" % longest]
                ceiling = ceiling_fps(runs[longest]["outputPath"], x["width"], x["height"], args.fps, home)
                ceiling_planes = ceiling_fps(runs[longest]["outputPath"], x["width"], x["height"], args.fps, home, "yuv420p")
    if "__error__" in r:
        raise SystemExit(r["__error__"])
    print("load average (1 min) before and after the run: %.1f, %.1f" % (load_before[0], os.getloadavg()[0]))
    print("the web view's audio and video decoders started before the exports, in %.0f ms" % r["warm"])
    for key, label in (("ingest2", "720x720 (2 MB)"), ("ingest8", "1080x1920 (8 MB)"), ("ingest8parts", "1080x1920 in 2 MiB parts")):
        t = r[key]
        print("frame POST %s: median %.0f ms, min %.0f ms, max %.0f ms" % (label, median(t), min(t), max(t)))
    print("| road | scene length (s) | frames | video frames decoded | seeks | seconds | export fps | peak core RSS (MB) | peak page RSS (MB) |")
    print("|---|---|---|---|---|---|---|---|---|")
    for i, run in enumerate(runs):
        x = r["run%d" % i]
        frames = math.ceil(3 * run["sceneSec"] * args.fps)
        p = peaks[i] if i < len(peaks) else {"core": 0, "page": 0}
        road = "WebCodecs + remux" if run.get("inPage") else "native session"
        print("| %s | %g | %d | %d | %d | %.1f | %.2f | %.0f | %.0f |" % (
            road, run["sceneSec"], frames, x["decoded"], x["seeks"], x["seconds"], frames / x["seconds"],
            p["core"] / 1024, p["page"] / 1024))
    for i, run in enumerate(runs):
        for line in r["run%d" % i].get("omitted", []):
            print("run %d: %s" % (i, line))
    print()
    print("CPU seconds per process during each export (the web view's, the studio's and FFmpeg's):")
    for i, run in enumerate(runs):
        c = cpu_runs[i] if i < len(cpu_runs) else {}
        road = "WebCodecs + remux" if run.get("inPage") else "native session"
        print("%s %gs: %s" % (road, run["sceneSec"], ", ".join("%s %.1f" % (k, v / 1000) for k, v in sorted(c.items(), key=lambda kv: -kv[1]) if v > 100)))
    print()
    print("FFmpeg ceiling (the session's encoder from a raw RGBA file): %.1f fps; from a raw 4:2:0 file: %.1f fps"
          % (ceiling, ceiling_planes))
    print()
    print("| road | scene length (s) | export fps | of the ceiling | ms per frame: drawing | (of it: look | code scene) | read-back | POST | VideoFrame | encode() | rest of the loop | finish (s) |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for i, run in enumerate(runs):
        x = r["run%d" % i]
        sp = x["split"]
        n = max(1, sp["frames"])
        frames = math.ceil(3 * run["sceneSec"] * args.fps)
        rest = sp["loop"] - sp["draw"] - sp["readBack"] - sp["post"] - sp["videoFrame"] - sp["encode"]
        road = "WebCodecs + remux" if run.get("inPage") else "native session"
        print("| %s | %g | %.2f | %.2f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f |" % (
            road, run["sceneSec"], frames / x["seconds"], frames / x["seconds"] / ceiling, sp["draw"] / n,
            sp["look"] / n, sp["code"] / n, sp["readBack"] / n,
            sp["post"] / n, sp["videoFrame"] / n, sp["encode"] / n, rest / n, sp["finish"] / 1000))

    print()
    print("Drawing per frame by scene (ms):")
    for i, run in enumerate(runs):
        sp = r["run%d" % i]["split"]
        road = "WebCodecs + remux" if run.get("inPage") else "native session"
        print("%s %gs: %s" % (road, run["sceneSec"], ", ".join(
            "%s %.1f" % (k, v["draw"] / max(1, v["frames"])) for k, v in sorted(sp.get("byScene", {}).items()))))
        print("  steps, ms per frame of the whole loop: %s" % ", ".join(
            "%s %.1f" % (k, v / max(1, sp["frames"])) for k, v in sorted(sp.get("steps", {}).items(), key=lambda kv: -kv[1])))
    print()
    print("Before the frame loop, seconds from the export's start at which each status first showed:")
    for i, run in enumerate(runs):
        x = r["run%d" % i]
        road = "WebCodecs + remux" if run.get("inPage") else "native session"
        steps = []
        for ms, status in x["statusTimes"]:
            steps.append("%.2f %s" % (ms / 1000, status[:48]))
            if status.startswith("Bắt đầu kết xuất MP4"):
                break
        print("%s %gs: first frame drawn at %.2f s; %s" % (road, run["sceneSec"], x["split"]["setup"] / 1000, " | ".join(steps)))


if __name__ == "__main__":
    main()
