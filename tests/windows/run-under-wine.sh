#!/usr/bin/env bash
# Runs a Windows test program under Wine (64-bit) in a Wine prefix of its own, made in a temporary
# folder and removed afterwards, with no display and Wine's debug output off. Arguments after the
# program are passed on; Linux paths are reached through drive Z:, e.g. --bundle=Z:/path/X.vst3.
#   tests/windows/run-under-wine.sh <program.exe> [arguments...]
# The exit status is the program's.
set -euo pipefail

program=${1:?usage: run-under-wine.sh <program.exe> [arguments...]}
shift

wine=""
for candidate in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$candidate" >/dev/null 2>&1; then wine=$(command -v "$candidate"); break; fi
done
if [[ -z "$wine" ]]; then
  echo "run-under-wine: Wine is not installed (Debian package wine64; scripts/install-deps.sh --test)" >&2
  exit 1
fi
wineserver=""
for candidate in wineserver64 /usr/lib/wine/wineserver64 wineserver /usr/lib/wine/wineserver; do
  if command -v "$candidate" >/dev/null 2>&1; then wineserver=$(command -v "$candidate"); break; fi
done

prefix=$(mktemp -d "${TMPDIR:-/tmp}/vesk-wine.XXXXXX")
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

cleanup() {
  # The server outlives the program for a few seconds; stop it before the prefix goes.
  if [[ -n "$wineserver" ]]; then "$wineserver" -k >/dev/null 2>&1 || true; fi
  rm -rf "$prefix"
}
trap cleanup EXIT

# Make the prefix first, so that its messages do not mix with the program's output.
"$wine" wineboot --init >/dev/null 2>&1 || true
if [[ -n "$wineserver" ]]; then "$wineserver" -w || true; fi

status=0
"$wine" "$program" "$@" || status=$?
exit "$status"
