#!/usr/bin/env bash
# Installs what building, rendering and testing VeskNimbo need, from Debian's archive.
# Quiet and idempotent: apt-get runs only when a package is missing.
#   scripts/install-deps.sh             build and render
#   scripts/install-deps.sh --windows   also the MinGW-w64 cross-compiler for the Windows module
#   scripts/install-deps.sh --test      also what the tests need (Xvfb, Ardour, Wine, the
#                                       cross-compiler, ...)
set -euo pipefail

build_packages=(
  build-essential cmake pkg-config
  libgtest-dev libbenchmark-dev
  libsndfile1-dev
  libcairo2-dev libstb-dev librsvg2-dev fonts-roboto-unhinted libfreetype-dev libpng-dev
  libx11-dev
)
windows_packages=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest
)
test_packages=(
  xvfb xauth libxtst-dev libxfixes-dev x11-apps xdotool
  ardour sox
  wine64
)

wanted=("${build_packages[@]}")
for arg in "$@"; do
  case "$arg" in
    --windows) wanted+=("${windows_packages[@]}") ;;
    --test) wanted+=("${windows_packages[@]}" "${test_packages[@]}") ;;
    *) echo "install-deps.sh: unknown option '$arg' (--windows, --test)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if (( ${#missing[@]} == 0 )); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
