#!/usr/bin/env bash
# Builds an optimised tree and prints every figure of docs/PERFORMANCE.md: scopegrab's
# cost per call against the design's floor (the same driver calls made directly, bench/floor.h),
# through the minimal host and in GNU Octave, the two alternating in rounds; each command with
# all its outputs against one; 100 records from one scopeseries call against 100 scopestamp
# calls; a series to a file with no outputs against the same in memory, and the peak memory
# of each; a record from the simulated driver against memset; and Octave's cost per call
# against a module that only creates the result.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQV5_BENCH=ON -DQV5_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null
export LD_LIBRARY_PATH="$PWD/build-bench/sim"
# The figures are the commands' own cost: the simulated records come at once, not in their time.
export QV5_SIM_UNPACED=1
build-bench/bench/capture_bench --benchmark_min_time=0.5 "$@"
python3 bench/file_memory.py build-bench/mexhost build-bench/mex .so
octave-cli --no-gui --norc --quiet --no-history --eval \
  "addpath('$PWD/build-bench/octave', '$PWD/build-bench/bench'); run('$PWD/bench/octave_bench.m')"
