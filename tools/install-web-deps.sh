#!/usr/bin/env bash
# Installs the page's npm packages from its lock file when they are missing
# or older than the lock file.
set -euo pipefail
web=$(cd "$(dirname "$0")/../web" && pwd)
stamp="$web/node_modules/.fennick-lock-stamp"
if [[ ! -f $stamp || $web/package-lock.json -nt $stamp ]]; then
  echo "Installing the page's npm packages"
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$web/package-lock.json" "$stamp"
fi
