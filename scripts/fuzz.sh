#!/usr/bin/env bash
# Builds a libFuzzer target under ASan+UBSan in build-fuzz/ and runs it over
# its corpus. Run by hand (not in CI); needs clang (scripts/deps.sh --fuzz).
#
# Usage:
#   scripts/fuzz.sh                      lists the targets
#   scripts/fuzz.sh TARGET [RUNS] [-- LIBFUZZER FLAGS...]
#       builds TARGET and runs it RUNS times (default 100000; 0 only replays
#       the corpus) over fuzz/corpus/TARGET, new inputs going to
#       build-fuzz/work/TARGET, finds to build-fuzz/artifacts/TARGET/
#   scripts/fuzz.sh --merge TARGET       minimises what the runs found into
#                                        the kept corpus fuzz/corpus/TARGET
#                                        (one input per edge reached)
#
# One run is one process on one core, at lower priority (nice); the log goes to
# build-fuzz/logs/TARGET.log as well as to the terminal.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
targets=(fuzz_emulator fuzz_frames fuzz_fiscal_records fuzz_monitor_decoder fuzz_rendering
         fuzz_ecopy fuzz_hub fuzz_detector fuzz_protocol
         fuzz_file_receipt fuzz_file_invoice fuzz_file_pharmacy fuzz_file_generator
         fuzz_file_opr fuzz_file_lpr fuzz_file_cfg fuzz_file_printout fuzz_file_header
         fuzz_file_advert fuzz_file_state)

if [[ $# -eq 0 ]]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi
merge=0
if [[ "$1" == "--merge" ]]; then
  merge=1
  shift
fi
target="$1"
shift
runs=100000
if [[ $# -gt 0 && "$1" != "--" ]]; then
  runs="$1"
  shift
fi
[[ "${1:-}" == "--" ]] && shift
if [[ ! " ${targets[*]} " == *" $target "* ]]; then
  echo "unknown target: $target (scripts/fuzz.sh lists them)" >&2
  exit 2
fi

if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRA_BUILD_FUZZ=ON -DKESTRA_BUILD_TESTS=OFF -DKESTRA_BUILD_BENCH=OFF
fi
nice -n 5 cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 2)" --target "$target"
binary=$(find "$build/fuzz" -name "$target" -type f -perm -u+x | head -n 1)

corpus="$root/fuzz/corpus/$target"
work="$build/work/$target"
artifacts="$build/artifacts/$target/"
mkdir -p "$corpus" "$work" "$artifacts" "$build/logs"
# Undefined behaviour stops the run like a crash does; leaks are finds too.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"

if [[ $merge -eq 1 ]]; then
  fresh="$build/merge/$target"
  rm -rf "$fresh"
  mkdir -p "$fresh"
  # Edges only, not how often each was hit: the kept corpus stays small (it is
  # in the repository) and a run finds the counts again in seconds.
  "$binary" -merge=1 -use_counters=0 -timeout=10 "$fresh" "$corpus" "$work" "$@"
  # Inputs that once crashed the target stay under their own names.
  find "$corpus" -maxdepth 1 -name 'found-*' -exec cp {} "$fresh/" \;
  rm -rf "$corpus"
  mv "$fresh" "$corpus"
  echo "$target: $(find "$corpus" -type f | wc -l) inputs, $(du -sk --apparent-size "$corpus" | cut -f1) KiB"
  exit 0
fi

# Whatever the run finds it keeps in the work folder; the kept corpus is only read.
nice -n 5 "$binary" -runs="$runs" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts" "$@" "$work" "$corpus" \
  2>&1 | tee "$build/logs/$target.log"
