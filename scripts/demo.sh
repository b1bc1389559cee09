#!/usr/bin/env bash
# Builds VeskNimbo (Release) and renders the built-in demo pattern to out/demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build/release -Wno-dev -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"

if [[ -x build/release/tools/render/vesknimbo-render ]]; then
  mkdir -p out
  build/release/tools/render/vesknimbo-render -o out/demo.wav
fi
