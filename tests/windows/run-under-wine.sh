#!/usr/bin/env bash
# Runs a Windows test program under Wine (64-bit) in a Wine prefix of its own, made in a temporary
# folder and removed afterwards, with Wine's debug output off. Arguments after the program are
# passed on; Linux paths are reached through drive Z:, e.g. --bundle=Z:/path/X.vst3.
#   tests/windows/run-under-wine.sh [--display] [--browser-record=FILE] <program.exe> [arguments...]
# Without --display the program has no display. With it, a private Xvfb server (1600 x 1200) is
# started for the program and stopped afterwards. --browser-record=FILE puts a stand-in for
# xdg-open first on the PATH, which appends each address it is asked to open to FILE (Wine hands
# ShellExecute's web addresses to xdg-open), so no browser starts.
# The exit status is the program's.
set -euo pipefail

display=0
browser_record=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --display) display=1; shift ;;
    --browser-record=*) browser_record=${1#--browser-record=}; shift ;;
    *) break ;;
  esac
done
program=${1:?usage: run-under-wine.sh [--display] [--browser-record=FILE] <program.exe> [arguments...]}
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

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vesk-wine.XXXXXX")
export WINEPREFIX=$scratch/prefix
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
xvfb_pid=""

cleanup() {
  # The server outlives the program for a few seconds; stop it before the prefix goes.
  if [[ -n "$wineserver" ]]; then "$wineserver" -k >/dev/null 2>&1 || true; fi
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

if (( display )); then
  xvfb=$(command -v Xvfb || true)
  if [[ -z "$xvfb" ]]; then
    echo "run-under-wine: Xvfb is not installed (Debian package xvfb; scripts/install-deps.sh --test)" >&2
    exit 1
  fi
  # Xvfb picks a free display number itself and writes it to the file.
  "$xvfb" -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    if [[ -s "$scratch/display" ]]; then break; fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if [[ ! -s "$scratch/display" ]]; then
    echo "run-under-wine: Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$scratch/display")"
fi

if [[ -n "$browser_record" ]]; then
  mkdir -p "$scratch/bin"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' "$browser_record" > "$scratch/bin/xdg-open"
  chmod +x "$scratch/bin/xdg-open"
  export PATH="$scratch/bin:$PATH"
fi

# Make the prefix first, so that its messages do not mix with the program's output.
"$wine" wineboot --init >/dev/null 2>&1 || true
if [[ -n "$wineserver" ]]; then "$wineserver" -w || true; fi

status=0
"$wine" "$program" "$@" || status=$?
exit "$status"
