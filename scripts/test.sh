#!/usr/bin/env bash
# Builds VeskNimbo twice (Release, and AddressSanitizer + UndefinedBehaviorSanitizer),
# once more with ThreadSanitizer for the threading tests, cross-builds the Windows module, and
# runs every test (the Windows module's checks under Wine with the Release tests).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test

jobs=$(nproc)
configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "build/$dir" -Wno-dev "$@" >/dev/null
  cmake --build "build/$dir" -j "$jobs"
}

echo "== Release build"
configure_and_build release -DCMAKE_BUILD_TYPE=Release -DVESK_WERROR=ON -DVESK_WINDOWS_DIR="$PWD/build/windows"
echo "== Windows cross-build"
scripts/build-windows.sh --werror
ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== Sanitizer build (ASan + UBSan)"
configure_and_build sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_SANITIZE=ON -DVESK_BENCH=OFF -DVESK_WERROR=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs" -LE 'realhost|wine'

echo "== ThreadSanitizer build"
configure_and_build tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_TSAN=ON -DVESK_EDITOR=OFF -DVESK_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L tsan
