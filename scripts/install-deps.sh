#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12: the native toolchain and test
# libraries, GNU Octave with a virtual display (where the examples show their plots in
# windows) and Ghostscript (with which octave-cli's fltk writes a plot to PNG), the 32-bit
# and 64-bit Windows cross toolchains and Wine (32-bit and 64-bit together) to run what they
# build; scipy, which reads the MAT-files scopeseries writes as an independent reader.
# Does nothing when all of it is there already.
set -euo pipefail
packages=(
  build-essential cmake python3 libgtest-dev libbenchmark-dev clang libclang-rt-14-dev clang-format
  octave liboctave-dev gnuplot-nox fonts-freefont-otf xvfb xauth ghostscript
  g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 python3-pefile python3-pil python3-scipy
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Wine runs the 32-bit Windows build, which needs the i386 architecture.
dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
