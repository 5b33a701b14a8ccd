#!/usr/bin/python3
"""Idle benchmark: CPU time and memory of the studio's untouched first screen
against a minimal WebKitGTK window showing a static page, one after the other
on the same display with the same software GL.

    xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 bench/idle_bench.py [--seconds 120]

(after `make build`). Each window gets fresh storage; the clock starts once
its first screen is drawn (the studio: hydrated, fonts loaded). CPU is the
user + system time of the window's whole process tree (the program, its web
and network processes) over the period; memory is the web process's resident
size at the start and at the end. Prints one line per window, the CPU of
each 10-second stretch, and the studio / minimal ratio.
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


def cpu(root):
    return sum(v[1] for v in tree(root).values())


def web_rss(root):
    return sum(v[2] for v in tree(root).values() if v[0].startswith("WebKitWebProces"))


def measure(root, seconds):
    start_cpu, start_rss = cpu(root), web_rss(root)
    stretches, last = [], start_cpu
    for _ in range(seconds // 10):
        time.sleep(10)  # the benchmark's own clock, not a wait for the window
        now = cpu(root)
        stretches.append(now - last)
        last = now
    return {"cpu": last - start_cpu, "rss_start": start_rss, "rss_end": web_rss(root), "stretches": stretches}


def studio(seconds):
    with TempHome() as home, StudioPage(STUDIO_READY) as page:
        env = dict(home.env)
        env.update({"LANG": "en_US.UTF-8", "LANGUAGE": "en"})
        page.start(env)
        try:
            deadline = time.time() + 180
            while time.time() < deadline and "ready" not in page.results and page.proc.poll() is None:
                time.sleep(0.1)
            if "ready" not in page.results:
                raise SystemExit("the studio's first screen never came:\n" + page.stdout)
            return measure(page.proc.pid, seconds)
        finally:
            page.stop()


def minimal(seconds):
    with TempHome() as home:
        env = dict(os.environ)
        env.update(XVFB_ENV)
        env.update(home.env)
        proc = subprocess.Popen([sys.executable, os.path.join(HERE, "minimal_webkit_window.py"), "1440", "920",
                                 "--stay"], env=env, stdout=subprocess.PIPE)
        try:
            json.loads(proc.stdout.readline())  # its first paint
            return measure(proc.pid, seconds)
        finally:
            proc.send_signal(signal.SIGTERM)
            proc.wait(30)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=int, default=120)
    seconds = parser.parse_args().seconds
    figures = {"minimal": minimal(seconds), "studio": studio(seconds)}
    for name, f in figures.items():
        print("%-8s CPU %6.1f s in %d s; web process %4.0f MB -> %4.0f MB; per 10 s: %s"
              % (name, f["cpu"], seconds, f["rss_start"] / 2**20, f["rss_end"] / 2**20,
                 " ".join("%.1f" % s for s in f["stretches"])))
    print("studio / minimal CPU: %.2fx" % (figures["studio"]["cpu"] / max(figures["minimal"]["cpu"], 0.01)))


if __name__ == "__main__":
    main()
