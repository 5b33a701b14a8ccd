#!/usr/bin/env bash
# Starts the studio from the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ ! -x $root/build/fennick ]]; then
  echo "The studio window is not part of this build yet; starting the command driver instead."
  echo "Type one JSON request per line, e.g. {\"id\":1,\"cmd\":\"get_project_dir\",\"args\":{\"projectId\":\"p\"}}"
  exec "$root/build/fennick-invoke"
fi
exec "$root/build/fennick" "$@"
