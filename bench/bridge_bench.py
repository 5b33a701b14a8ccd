#!/usr/bin/python3
"""Automation bridge benchmark: requests per second and p99 latency of
GET /health and GET /projects (1,000 projects) with wrk, against nginx
answering a static 200 on loopback in the same run. Both close the
connection after every answer (nginx with keepalive_timeout 0), as the
bridge does.

    /usr/bin/python3 bench/bridge_bench.py [--seconds 5] [--connections 16]

(after `make build`; needs Debian's wrk and nginx-light).
"""
import argparse
import json
import os
import re
import socket
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "mcp_bridge"))
from bridge_support import Bridge  # noqa: E402


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wrk(url, seconds, connections, header=None):
    cmd = ["wrk", "-t2", "-c%d" % connections, "-d%ds" % seconds, "--latency"]
    if header:
        cmd += ["-H", header]
    out = subprocess.run(cmd + [url], capture_output=True, text=True, check=True).stdout
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    p99 = re.search(r"^\s+99%\s+([\d.]+)(us|ms|s)\s*$", out, re.M)
    scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}[p99.group(2)]
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    return rps, float(p99.group(1)) * scale, int(errors.group(1)) if errors else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=int, default=5)
    ap.add_argument("--connections", type=int, default=16)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="fennick-bridge-bench-") as home:
        data = os.path.join(home, "data")
        projects = os.path.join(data, "com.orlune.fennick", "projects")
        for i in range(1000):
            os.makedirs(os.path.join(projects, "p%04d" % i))
            doc = {"project_id": "p%04d" % i, "title": "Project %d" % i, "aspect_ratio": "9:16",
                   "visual_style": "modern", "updated_at": "2026-01-01T00:00:%02d.000Z" % (i % 60),
                   "scenes": [{"id": k, "code": "x" * 200} for k in range(8)]}
            with open(os.path.join(projects, "p%04d" % i, "project.json"), "w") as f:
                json.dump(doc, f)
        nginx_port = free_port()
        conf = os.path.join(home, "nginx.conf")
        with open(conf, "w") as f:
            f.write("""daemon off; worker_processes 2; pid %(d)s/nginx.pid; error_log %(d)s/error.log;
events { worker_connections 1024; }
http { access_log off; keepalive_timeout 0;
  client_body_temp_path %(d)s; proxy_temp_path %(d)s; fastcgi_temp_path %(d)s; uwsgi_temp_path %(d)s;
  scgi_temp_path %(d)s;
  server { listen 127.0.0.1:%(p)d; location / { default_type application/json; return 200 '{"status":"ok"}'; } } }
""" % {"d": home, "p": nginx_port})
        nginx = subprocess.Popen(["nginx", "-c", conf, "-p", home], stderr=subprocess.DEVNULL)
        try:
            with Bridge({"HOME": home, "XDG_DATA_HOME": data}) as b:
                base = "http://127.0.0.1:%d" % b.port
                auth = "Authorization: Bearer " + b.token
                rows = [
                    ("nginx static 200", wrk("http://127.0.0.1:%d/" % nginx_port, args.seconds, args.connections)),
                    ("bridge GET /health", wrk(base + "/health", args.seconds, args.connections)),
                    ("bridge GET /projects (1,000)", wrk(base + "/projects", args.seconds, args.connections, auth)),
                ]
        finally:
            nginx.terminate()
            nginx.wait()
    print("| target | requests/s | p99 latency | non-2xx |")
    print("|---|---|---|---|")
    for name, (rps, p99, errors) in rows:
        print("| %s | %.0f | %.2f ms | %d |" % (name, rps, p99, errors))


if __name__ == "__main__":
    main()
