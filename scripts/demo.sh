#!/usr/bin/env bash
# Builds VeskNimbo's offline renderer, the VST 3 bundle and the editor snapshot tool (Release) and
# renders the built-in demo phrase to out/demo.wav: two bars of acid bass at 130 BPM with slides,
# accents, both waveforms and a filter sweep.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build/release -Wno-dev -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target vesknimbo-render vesknimbo-snapshot

mkdir -p out
build/release/tools/render/vesknimbo-render -o out/demo.wav
echo "Demo: $(pwd)/out/demo.wav"
