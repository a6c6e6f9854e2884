#!/usr/bin/env bash
# Builds the code without widgets (protocol, link, controller, documents core,
# rendering, emulator) and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in their own build directory (build-asan/, or
# $KESTRA_ASAN_BUILD_DIR) and runs those tests (label "sanitize"): a memory
# error, a leak or undefined behaviour fails the test that caused it. Known
# leaks of system libraries are suppressed by tools/sanitizers/lsan.supp.
# Extra arguments go to ctest.
# Usage: scripts/sanitize.sh [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${KESTRA_ASAN_BUILD_DIR:-$root/build-asan}"
"$root/scripts/deps.sh"
if [[ ! -f "$build/build.ninja" ]]; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
  # No benchmarks: their figures mean nothing with instrumentation.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRA_SANITIZE=ON \
    -DKESTRA_BUILD_BENCH=OFF
fi
KESTRA_BUILD_DIR="$build" "$root/scripts/build.sh" kestra-sanitize-tests
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc 2>/dev/null || echo 2)" \
  -L sanitize "$@"
