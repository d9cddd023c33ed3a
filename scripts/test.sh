#!/usr/bin/env bash
# Builds and runs every test: the native build with GNU Octave, the same again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the 32-bit Windows build under Wine, and a
# bounded libFuzzer run (QV5_FUZZ_SECONDS, 60 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_tree() { # NAME CMAKE-ARGS...
  local tree=$1
  shift
  echo "== $tree"
  cmake -S . -B "$tree" "$@" >/dev/null
  cmake --build "$tree" -j"$jobs"
  ctest --test-dir "$tree" --output-on-failure -j"$jobs"
}

echo "== layout"
clang-format --dry-run --Werror $(git ls-files '*.cpp' '*.h')

run_tree build
run_tree build-asan -DQV5_SANITIZE=ON -DQV5_OCTAVE=OFF
run_tree build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
CC=clang CXX=clang++ run_tree build-fuzz -DQV5_FUZZ=ON -DQV5_TESTS=OFF -DQV5_OCTAVE=OFF
