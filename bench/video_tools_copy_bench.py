#!/usr/bin/python3
"""Copy of a picked video into the video folder in the real studio window
(WebKitGTK under Xvfb, real core; run after building `fennick`):

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/video_tools_copy_bench.py [--mib 64]

A File of random bytes is written with the raw slices of
`save_video_file_bytes` and with the whole file as one number array. Figures:
the page's time for the copy, and the peak resident memory of the web
process (the page) and of the studio process (the core), against a run that
makes the same File and copies nothing.
"""
import argparse
import json
import os
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
from studio_page import StudioPage, web_bundle  # noqa: E402

BODY = r"""
%(bundle)s
on_load(async function () {
  try {
    report('copy', await window.fennickCopyBench.copyFigures(%(mode)s, %(path)s, %(mib)d));
  } catch (e) { report('copy', { error: String(e) }); }
  done();
});
"""


def peak_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            return next(int(l.split()[1]) for l in f if l.startswith("VmHWM"))
    except (OSError, StopIteration):
        return None


def descendants(pid):
    kids = []
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % d) as f:
                stat = f.read()
            with open("/proc/%s/comm" % d) as f:
                comm = f.read().strip()
        except OSError:
            continue
        if int(stat.rsplit(")", 1)[1].split()[1]) == pid:
            kids.append((int(d), comm))
            kids += descendants(int(d))
    return kids


class Sampler(threading.Thread):
    """Keeps the last peak seen of the studio and of its web process."""

    def __init__(self, proc):
        super().__init__(daemon=True)
        self.proc, self.studio, self.web = proc, 0, 0
        self.stop = threading.Event()

    def run(self):
        while not self.stop.wait(0.05):
            self.studio = max(self.studio, peak_kb(self.proc.pid) or 0)
            for pid, comm in descendants(self.proc.pid):
                if comm.startswith("WebKitWebProces"):
                    self.web = max(self.web, peak_kb(pid) or 0)


def one(mode, mib, bundle):
    with tempfile.TemporaryDirectory(prefix="fennick-copy-bench-") as home:
        os.makedirs(os.path.join(home, "Movies"))
        path = os.path.join(home, "Movies", "fennick_tools_src_1_clip.mp4")
        body = BODY % {"bundle": bundle, "mode": json.dumps(mode), "path": json.dumps(path), "mib": mib}
        with StudioPage(body) as page:
            proc = page.start(env={"HOME": home})
            s = Sampler(proc)
            s.start()
            try:
                r = page.wait(900)
            finally:
                s.stop.set()
                s.join()
                page.stop()
        copy = r["copy"]
        if mode in ("slices", "array") and "error" not in copy:
            copy["on_disk"] = os.path.getsize(path)
        copy.update(web_peak_mb=s.web / 1024, studio_peak_mb=s.studio / 1024)
        return copy


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mib", type=int, default=64)
    ap.add_argument("--modes", default="none,read,slices,array")
    args = ap.parse_args()
    bundle = web_bundle("tests/harness/copy-bench-entry.ts")
    rows = {mode: one(mode, args.mib, bundle) for mode in args.modes.split(",")}
    base = rows["none"]
    print("copy of a %d MiB picked file in the real window" % args.mib)
    if "read" in rows:
        print("reading the File's slices alone: %.0f ms" % rows["read"]["ms"])
    for mode in ("slices", "array"):
        r = rows.get(mode)
        if not r or "error" in r:
            print("%-7s %s" % (mode, "failed: " + r["error"] if r else "not run"))
            continue
        print("%-7s %8.0f ms   page peak %6.0f MB (+%5.0f)   core peak %6.0f MB (+%5.0f)   %d bytes on disk" % (
            mode, r["ms"], r["web_peak_mb"], r["web_peak_mb"] - base["web_peak_mb"], r["studio_peak_mb"],
            r["studio_peak_mb"] - base["studio_peak_mb"], r["on_disk"]))
    s, a = rows.get("slices", {"error": 1}), rows.get("array", {"error": 1})
    if "error" not in s and "error" not in a:
        print("array / slices: time %.1fx, page peak %.1fx, core peak %.1fx" % (
            a["ms"] / s["ms"], a["web_peak_mb"] / s["web_peak_mb"], a["studio_peak_mb"] / s["studio_peak_mb"]))


if __name__ == "__main__":
    main()
