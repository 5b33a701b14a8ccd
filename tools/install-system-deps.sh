#!/usr/bin/env bash
# Installs the Debian packages the studio builds, runs and tests with.
# Idempotent: asks apt only for what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git curl ca-certificates xz-utils
  libwebkit2gtk-4.1-dev libgtk-3-dev
  libboost-dev libssl-dev openssl libcurl4-openssl-dev nlohmann-json3-dev
  brotli libbrotli-dev libstb-dev libwebp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg espeak-ng xvfb xauth xdg-utils dbus-x11
  libsecret-1-dev gnome-keyring
  python3 python3-onnx python3-numpy
  clang libclang-rt-14-dev wrk nginx-light
  nodejs npm chromium
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav
  fonts-noto-core fonts-noto-color-emoji fonts-noto-cjk fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  # node/npm may come from elsewhere on the machine; only ask apt when absent.
  if [[ $p == nodejs || $p == npm ]]; then
    command -v "${p/nodejs/node}" >/dev/null 2>&1 && continue
  fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing system packages: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
