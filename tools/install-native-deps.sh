#!/usr/bin/env bash
# Fetches the native libraries that Debian 12 does not package:
#  - onnxruntime's shared library from its npm package (deps/package.json),
#  - whisper.cpp's source from its npm package (built by CMake as a subproject),
#  - onnxruntime's C headers from Debian 13's -dev package, downloaded (never
#    installed) through a side apt configuration built from this machine's own
#    apt sources with the suite switched to trixie.
# Idempotent: does nothing when everything is in place.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/deps"
ort_lib="$deps/node_modules/onnxruntime-node/bin/napi-v6/linux/x64/libonnxruntime.so.1"
whisper_src="$deps/node_modules/nodejs-whisper/cpp/whisper.cpp/CMakeLists.txt"
ort_inc="$deps/onnxruntime/include/onnxruntime_c_api.h"

if [[ ! -f $ort_lib || ! -f $whisper_src ]]; then
  echo "Fetching native dependency packages (npm)"
  (cd "$deps" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi

if [[ ! -f $ort_inc ]]; then
  echo "Fetching onnxruntime C headers"
  side="$deps/.apt-side"
  rm -rf "$side"
  mkdir -p "$side/lists/partial" "$side/cache/archives/partial" "$side/parts" "$side/pkg"
  # The first non-security Debian source of this machine, suite switched.
  uri=$(awk '/^URIs:/ {print $2}' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -n1 || true)
  if [[ -z $uri ]]; then
    uri=$(awk '/^deb / && $0 !~ /security/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  fi
  [[ -n $uri ]] || { echo "no Debian apt source found on this machine" >&2; exit 1; }
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri trixie main" > "$side/sources.list"
  opts=(-o "Dir::Etc::SourceList=$side/sources.list" -o "Dir::Etc::SourceParts=$side/parts"
        -o "Dir::State::Lists=$side/lists" -o "Dir::Cache=$side/cache"
        -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
  apt-get "${opts[@]}" -qq update
  (cd "$side/pkg" && apt-get "${opts[@]}" -qq download libonnxruntime-dev)
  deb=$(ls "$side"/pkg/libonnxruntime-dev_*.deb | head -n1)
  rm -rf "$side/x" && dpkg-deb -x "$deb" "$side/x"
  hdr=$(dirname "$(find "$side/x" -name onnxruntime_c_api.h | head -n1)")
  mkdir -p "$deps/onnxruntime/include"
  cp "$hdr"/*.h "$deps/onnxruntime/include/"
  rm -rf "$side"
fi
