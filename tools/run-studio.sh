#!/usr/bin/env bash
# Starts the studio window from the build folder. Without a display it runs
# the studio under a virtual X server (Xvfb) and says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
studio=$root/build/fennick
if [[ ! -x $studio ]]; then
  echo "build/fennick is missing: run make build first" >&2
  exit 1
fi
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "No display found: running the studio under Xvfb (a virtual X server; nothing is shown on screen)."
  export WEBKIT_DISABLE_DMABUF_RENDERER=1 LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$studio" "$@"
fi
exec "$studio" "$@"
