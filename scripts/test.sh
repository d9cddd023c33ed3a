#!/usr/bin/env bash
# Builds and runs every test: the native build with GNU Octave, the same again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the 32-bit Windows build under Wine.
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
