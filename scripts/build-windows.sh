#!/usr/bin/env bash
# Cross-builds the Windows VST 3 module with MinGW-w64:
#   build/windows/VeskNimbo.vst3/Contents/x86_64-win/VeskNimbo.vst3
# and the Windows test programs that run under Wine (build/windows/tests/windows/).
#
# The editor's pictures are drawn by a Linux program at build time, so the Linux Release tree
# (build/release) builds its assets first; the cross-build packs them into the DLL as resources.
#   scripts/build-windows.sh [--werror]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --windows

werror=OFF
for arg in "$@"; do
  case "$arg" in
    --werror) werror=ON ;;
    *) echo "build-windows.sh: unknown option '$arg' (--werror)" >&2; exit 2 ;;
  esac
done

jobs=$(nproc)
if [[ ! -f build/release/CMakeCache.txt ]]; then
  cmake -S . -B build/release -Wno-dev -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build/release -j "$jobs" --target vesk_assets

cmake -S . -B build/windows -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVESK_WERROR="$werror" -DVESK_ASSETS_FROM="$PWD/build/release/assets" >/dev/null
cmake --build build/windows -j "$jobs"
echo "Windows module: build/windows/VeskNimbo.vst3"
