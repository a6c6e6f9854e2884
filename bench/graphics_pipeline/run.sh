#!/usr/bin/env bash
# Builds the graphics pipeline benchmark, makes its 4000 x 3000 test photo once and runs the decode
# alone and the whole pipeline to a 576-dot graphic, each in its own process.
# Usage: bench/graphics_pipeline/run.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${KESTRA_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" bench_graphics_pipeline
bench="$build/bench/graphics_pipeline/bench_graphics_pipeline"
photo="$build/bench/graphics_pipeline/photo-4000x3000.jpg"
[[ -f "$photo" ]] || "$bench" make "$photo"
"$bench" decode "$photo" "${1:-5}"
"$bench" pipeline "$photo" "${1:-5}"
