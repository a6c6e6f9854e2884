#!/usr/bin/env bash
# Installs the project from its build tree into a scratch prefix, builds the
# example program of examples/ against the installed library both through
# pkg-config (make) and through find_package (CMake), runs both builds on a
# sample record stream and checks that each drew the same picture as
# trx-render of the build tree, with the installed library.
# Usage: example_test.sh BUILD_DIR SOURCE_DIR TRX_RENDER
set -euo pipefail
build=$1 source=$2 trx_render=$3
sample="$source/tests/packaging/sample-receipt.trx"
work=$(mktemp -d "${TMPDIR:-/tmp}/kestra-example.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'TRXPrintoutRendering.pc' -print -quit)")/..
libdir=$(cd "$libdir" && pwd)
for f in "$prefix/include/TRXPrintoutRendering.h" "$libdir/pkgconfig/TRXPrintoutRendering.pc" \
         "$libdir/cmake/TRXPrintoutRendering/TRXPrintoutRenderingConfig.cmake"; do
  [[ -f "$f" ]] || { echo "not installed: $f"; exit 1; }
done

# pkg-config, through the example's Makefile.
mkdir -p "$work/make"
make -s -C "$source/examples" OUT="$work/make" PKG_CONFIG_PATH="$libdir/pkgconfig" \
  CFLAGS="-O2 -Wall -Wextra -Werror -std=c11"
# find_package, through the example's CMakeLists.txt.
cmake -S "$source/examples" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/cmake" >/dev/null

"$trx_render" "$sample" "$work/expected.png" >/dev/null
for program in "$work/make/render_png" "$work/cmake/render_png"; do
  # The installed library, not the one in the build tree.
  used=$(ldd "$program" | awk '/libTRXPrintoutRendering/ {print $3}')
  if [[ "$(readlink -f "$used")" != "$(readlink -f "$libdir")"/* ]]; then
    echo "$program uses '$used', not the library installed in $libdir"
    exit 1
  fi
  out="$work/$(basename "$(dirname "$program")").png"
  "$program" "$sample" "$out"
  if ! cmp -s "$out" "$work/expected.png"; then
    echo "$program drew a picture different from trx-render's"
    exit 1
  fi
done

# A stream that is no printout is refused with the library's message, not drawn.
printf 'not a record stream' >"$work/bad.trx"
if "$work/cmake/render_png" "$work/bad.trx" "$work/bad.png" 2>"$work/bad.txt"; then
  echo "a broken stream was drawn"
  exit 1
fi
[[ ! -e "$work/bad.png" && -s "$work/bad.txt" ]] || { echo "no message for a broken stream"; exit 1; }
echo "example built both ways against $prefix and drew the sample"
