#!/usr/bin/python3
"""Idle benchmark: CPU time and memory of the studio's untouched first screen
beside a minimal WebKitGTK window showing a static page, both open at the
same time on one display (side by side) with the same software GL, so both
share the same minutes of a busy machine.

    xvfb-run -a -s "-screen 0 3200x1000x24" /usr/bin/python3 bench/idle_bench.py [--seconds 120] [--stretch 10]

(after `make build`). Each window gets fresh storage; the clock starts once
both first screens are drawn (the studio: hydrated, fonts loaded). CPU is the
user + system time of the web process and of the window's whole process tree
(the program, its web and network processes) over the period; memory is the
web process's resident size at the start and at the end. Prints one line per
window, the web process's CPU of each stretch, and the studio / minimal
ratios.
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "support"))
from fennick_test import TempHome  # noqa: E402
from studio_page import XVFB_ENV, StudioPage  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")

STUDIO_READY = r"""
try { localStorage.setItem('fennick_ai_permissions_accepted', 'true'); } catch (e) {}
on_load(async function () {
  var sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  for (var i = 0; i < 2400 && !document.querySelector('html[data-hydrated] [data-testid=app-shell-frame]'); i++) await sleep(50);
  await document.fonts.ready;
  report('ready', true);
});
"""


def tree(root):
    """pid -> (comm, cpu seconds, rss bytes) for `root` and its descendants."""
    info, parent = {}, {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                stat = f.read()
        except OSError:
            continue
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        parent[int(pid)] = int(fields[1])
        info[int(pid)] = (comm, (int(fields[11]) + int(fields[12])) / TICK, int(fields[21]) * os.sysconf("SC_PAGE_SIZE"))
    keep = {root}
    grew = True
    while grew:
        grew = False
        for pid, ppid in parent.items():
            if ppid in keep and pid not in keep:
                keep.add(pid)
                grew = True
    return {pid: info[pid] for pid in keep if pid in info}


def cpu(root, web_only=False):
    return sum(v[1] for v in tree(root).values() if not web_only or v[0].startswith("WebKitWebProces"))


def web_rss(root):
    return sum(v[2] for v in tree(root).values() if v[0].startswith("WebKitWebProces"))


def measure(roots, seconds, stretch):
    """Samples every window's tree on the same clock."""
    def sample():
        return {name: (cpu(pid), cpu(pid, web_only=True)) for name, pid in roots.items()}
    first = sample()
    figures = {name: {"rss_start": web_rss(pid), "stretches": []} for name, pid in roots.items()}
    last = first
    for _ in range(max(1, seconds // stretch)):
        time.sleep(stretch)  # the benchmark's own clock, not a wait for the window
        now = sample()
        for name in roots:
            figures[name]["stretches"].append(now[name][1] - last[name][1])
        last = now
    for name, pid in roots.items():
        figures[name].update({"cpu": last[name][0] - first[name][0], "web_cpu": last[name][1] - first[name][1],
                              "rss_end": web_rss(pid)})
    return figures


def wait_until(test, seconds, what):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if test():
            return
        time.sleep(0.1)
    raise SystemExit(what)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=int, default=120)
    parser.add_argument("--stretch", type=int, default=10)
    args = parser.parse_args()
    with TempHome() as studio_home, TempHome() as minimal_home, StudioPage(STUDIO_READY) as page:
        env = dict(studio_home.env)
        env.update({"LANG": "en_US.UTF-8", "LANGUAGE": "en"})
        page.start(env)
        menv = dict(os.environ)
        menv.update(XVFB_ENV)
        menv.update(minimal_home.env)
        # beside the studio's window (which opens at the left edge)
        proc = subprocess.Popen([sys.executable, os.path.join(HERE, "minimal_webkit_window.py"), "1440", "920",
                                 "--stay", "--at", "1600,0"], env=menv, stdout=subprocess.PIPE)
        try:
            json.loads(proc.stdout.readline())  # its first paint
            wait_until(lambda: "ready" in page.results or page.proc.poll() is not None, 180, "")
            if "ready" not in page.results:
                raise SystemExit("the studio's first screen never came:\n" + page.stdout)
            figures = measure({"minimal": proc.pid, "studio": page.proc.pid}, args.seconds, args.stretch)
        finally:
            proc.send_signal(signal.SIGTERM)
            proc.wait(30)
            page.stop()
    for name, f in figures.items():
        print("%-8s CPU %5.1f s in %d s (web process %5.1f s); web process %4.0f MB -> %4.0f MB; web CPU per %d s: %s"
              % (name, f["cpu"], args.seconds, f["web_cpu"], f["rss_start"] / 2**20, f["rss_end"] / 2**20,
                 args.stretch, " ".join("%.2f" % s for s in f["stretches"])))
    print("studio / minimal CPU: %.2fx (web process %.2fx)"
          % (figures["studio"]["cpu"] / max(figures["minimal"]["cpu"], 0.01),
             figures["studio"]["web_cpu"] / max(figures["minimal"]["web_cpu"], 0.01)))


if __name__ == "__main__":
    main()
