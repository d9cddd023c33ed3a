#!/usr/bin/env bash
# Installs what is needed, builds, and on the simulated instrument captures both channels with
# scopegrab in GNU Octave, plots them to build/qv5_capture.png, then times a series of stamped
# captures with scopestamp.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target scopegrab_octave scopestamp_octave qv5_sim >/dev/null
LD_LIBRARY_PATH="$PWD/build/sim" octave-cli --no-gui --norc --quiet --no-history --eval "
  addpath('$PWD/build/octave', '$PWD/examples');
  plot_capture('$PWD/build/qv5_capture.png');
  stamp_loop(10);"
