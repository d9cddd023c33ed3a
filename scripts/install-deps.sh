#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12: the native toolchain, GNU Octave,
# the 32-bit Windows cross toolchain and Wine to run its output. Safe to run again.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake libgtest-dev libbenchmark-dev clang libclang-rt-14-dev clang-format \
  octave liboctave-dev gnuplot-nox \
  g++-mingw-w64-i686 binutils-mingw-w64-i686 \
  wine wine32 python3-pefile file
