"""Helpers for black-box tests: run build/fennick-invoke with JSON lines."""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time

BUILD_DIR = os.environ.get("FENNICK_BUILD_DIR") or os.path.join(
    os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "build")
INVOKE = os.path.join(BUILD_DIR, "fennick-invoke")


def request(id_, cmd, args=None, raw=None, headers=None):
    line = {"id": id_, "cmd": cmd}
    if raw is not None:
        line["raw"] = base64.b64encode(raw).decode()
        line["headers"] = headers or {}
    else:
        line["args"] = {} if args is None else args
    return line


def invoke_lines(lines, env=None, timeout=120, cwd=None):
    """Runs the driver over the given request objects (or raw text lines).
    Returns (answers by id, events, evals, completed process). The driver
    keeps standard output for its own lines and sends what the modules print
    to standard error; those lines are kept in proc.log_lines."""
    text = "".join((l if isinstance(l, str) else json.dumps(l)) + "\n" for l in lines)
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    proc = subprocess.run([INVOKE], input=text.encode(), capture_output=True,
                          env=full_env, timeout=timeout, cwd=cwd)
    answers, events, evals = {}, [], []
    proc.log_lines = [l for l in proc.stderr.decode("utf-8", "replace").splitlines() if l.strip()]
    for raw_line in proc.stdout.decode("utf-8").splitlines():
        if not raw_line.strip():
            continue
        if not raw_line.startswith("{"):
            proc.log_lines.append(raw_line)
            continue
        obj = json.loads(raw_line)
        if "event" in obj:
            events.append(obj)
        elif "eval" in obj or "present" in obj:
            evals.append(obj)
        else:
            answers[json.dumps(obj["id"])] = obj
    return answers, events, evals, proc


def invoke(cmd, args=None, env=None, raw=None, headers=None, timeout=120, cwd=None):
    """One command; returns its answer object ({"ok":..., "value"/"error":...})."""
    answers, _, _, proc = invoke_lines([request(1, cmd, args, raw, headers)], env, timeout, cwd)
    if "1" not in answers:
        raise AssertionError("no answer; stderr:\n" + proc.stderr.decode(errors="replace"))
    return answers["1"]


class TempHome:
    """A temporary HOME (and XDG data folder) for one test."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="fennick-home-")
        self.env = {"HOME": self.path, "XDG_DATA_HOME": os.path.join(self.path, ".local", "share")}
        return self

    def __exit__(self, *exc):
        # The web view's helper processes outlive the studio by a moment and
        # may still write their caches here while it is removed.
        deadline = time.monotonic() + 30
        while True:
            try:
                shutil.rmtree(self.path)
                return
            except OSError:
                if not os.path.exists(self.path):
                    return
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)


def unread_bytes(server_port, client_port):
    """Bytes the server's end of one loopback TCP connection (server port,
    client port) has not read yet; None while the connection is not there.
    Lets a test wait until a server has taken what a client sent."""
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            local, remote, state = fields[1], fields[2], fields[3]
            if (state == "01" and int(local.split(":")[1], 16) == server_port
                    and int(remote.split(":")[1], 16) == client_port):
                return int(fields[4].split(":")[1], 16)
    return None
