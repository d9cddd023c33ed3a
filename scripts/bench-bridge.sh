#!/usr/bin/env bash
# Builds the Windows tree and prints the bridge's figures of docs/PERFORMANCE.md under Wine: per-call
# cost of scopegrab through the 32-bit module and through the bridge in both lifecycles, and
# records per second of scopeseries both ways.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake >/dev/null
cmake --build build-win -j"$(nproc)" >/dev/null
export WINEPREFIX="$PWD/build-win/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The figures are the calls' own cost: the simulated records come at once, not in their time.
export QV5_SIM_UNPACED=1
# Wine keeps the pages of a shared mapping in a file of its server folder, under TMPDIR: on
# tmpfs they are memory, as Windows' are; on a disk every first write costs several times
# more. QV5_BENCH_TMPDIR=/tmp measures the latter.
export TMPDIR="${QV5_BENCH_TMPDIR:-/dev/shm}"
wineserver --kill 2>/dev/null || true
wineboot --init >/dev/null 2>&1
PYTHONPATH=tests/lib python3 tests/bridge/bench_bridge.py --host32 build-win/matlab.exe --modules32 build-win/mex \
  --host64 build-win/win64/matlab.exe --modules64 build-win/mex64 --sim build-win/sim "$@"
wineserver --kill 2>/dev/null || true
