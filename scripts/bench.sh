#!/usr/bin/env bash
# Builds an optimised tree and prints every performance figure of the README: scopegrab's cost
# per call through the minimal host against the design's floor; each command with all its
# outputs against one; 100 records from one scopeseries call against 100 scopestamp calls; a
# record from the simulated driver against memset; and the cost per call in GNU Octave.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQV5_BENCH=ON -DQV5_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null
export LD_LIBRARY_PATH="$PWD/build-bench/sim"
# The figures are the commands' own cost: the simulated records come at once, not in their time.
export QV5_SIM_UNPACED=1
build-bench/bench/capture_bench --benchmark_min_time=0.5 "$@"
octave-cli --no-gui --norc --quiet --no-history --eval \
  "addpath('$PWD/build-bench/octave', '$PWD/build-bench/bench'); run('$PWD/bench/octave_bench.m')"
