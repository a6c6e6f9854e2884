#!/usr/bin/env bash
# Builds the Debian package from the build tree (cpack; the programs are built
# first only when they are missing or stale), unpacks it into a scratch root
# and runs every installed program from there, as a user of the package would:
# --help of each, kestra-cli against the emulator, a periodic report drawn
# through the rendering library the installed kestra-cli loads from the
# installed library folder, trx-render on a sample record stream, the example
# program built against the unpacked library, and KestraPL --emulator for a few
# seconds without a display. Then lintian: no errors allowed.
# Usage: scripts/package-check.sh   (build tree: $KESTRA_BUILD_DIR or build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${KESTRA_BUILD_DIR:-$root/build}"
programs=(KestraPL kestra-cli kestra-emu kestra-hub trx-render)

KESTRA_BUILD_DIR="$build" "$root/scripts/build.sh" "${programs[@]}" TRXPrintoutRendering \
  kestra_packaging_files >/dev/null

step() { echo "== $*"; }
fail() { echo "PACKAGE CHECK FAILED: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kestra-package.XXXXXX")
emu_pid=""
cleanup() {
  if [[ -n "$emu_pid" ]]; then kill "$emu_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

step "cpack -G DEB"
rm -f "$build"/kestra_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.txt" 2>&1) || fail "cpack: $(tail -20 "$work/cpack.txt")"
deb=$(ls "$build"/kestra_*.deb)
echo "$deb"
dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"
# Nothing of the build tree may be reached: a home and settings of their own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

step "files in place"
for f in bin/KestraPL bin/kestra-cli bin/kestra-emu bin/kestra-hub bin/trx-render \
         include/TRXPrintoutRendering.h lib/pkgconfig/TRXPrintoutRendering.pc \
         lib/cmake/TRXPrintoutRendering/TRXPrintoutRenderingConfig.cmake \
         share/applications/kestrapl.desktop share/icons/hicolor/scalable/apps/kestrapl.svg \
         share/doc/kestra/copyright share/doc/kestra/changelog.gz; do
  [[ -e "$usr/$f" ]] || fail "missing /usr/$f"
done
for p in "${programs[@]}"; do
  [[ -s "$usr/share/man/man1/$p.1.gz" ]] || fail "no manual page for $p"
done
ls "$usr"/lib/libTRXPrintoutRendering.so.* >/dev/null || fail "no versioned rendering library"
[[ ! -e "$usr/bin/libTRXPrintoutRendering.so" ]] || fail "a library in the program folder"

step "--help of each program"
for p in "${programs[@]}"; do
  "$usr/bin/$p" --help >"$work/help.txt" 2>&1 || fail "$p --help failed: $(cat "$work/help.txt")"
  [[ -s "$work/help.txt" ]] || fail "$p --help printed nothing"
done
# The usage needs no display at all, not even the offscreen one.
env -u QT_QPA_PLATFORM "$usr/bin/KestraPL" --help >"$work/help.txt" 2>&1 ||
  fail "KestraPL --help without a display: $(cat "$work/help.txt")"

step "kestra-cli --emulator status"
"$usr/bin/kestra-cli" --emulator status >"$work/status.txt" || fail "kestra-cli --emulator status"
[[ -s "$work/status.txt" ]] || fail "empty status"

step "installed kestra-emu on TCP, kestra-cli against it, report drawn by the installed library"
"$usr/bin/kestra-emu" --tcp 127.0.0.1:0 --roll "$work/roll.trx" >"$work/emu.txt" 2>&1 &
emu_pid=$!
port=""
for _ in $(seq 50); do
  port=$(grep -o '127\.0\.0\.1:[0-9]*' "$work/emu.txt" | head -1 | cut -d: -f2 || true)
  [[ -n "$port" ]] && break
  sleep 0.1
done
[[ -n "$port" ]] || fail "kestra-emu did not start: $(cat "$work/emu.txt")"
link="PortName=TCP/IP;Host=127.0.0.1;Port=$port"
"$usr/bin/kestra-cli" -s "$link" daily-report >/dev/null || fail "daily report"
"$usr/bin/kestra-cli" -s "$link" page 208 --set ReportType=0 --set DataFormat=1 --read \
  >"$work/report.txt" || fail "periodic report page"
grep -q "^Wynik = Odczytano raport: wydruk" "$work/report.txt" ||
  fail "the periodic report was not drawn: $(grep '^Wynik' "$work/report.txt")"
kill "$emu_pid"
wait "$emu_pid" 2>/dev/null || true
emu_pid=""

step "trx-render"
sample="$root/tests/packaging/sample-receipt.trx"
"$usr/bin/trx-render" "$sample" "$work/sample.png" >/dev/null
"$usr/bin/trx-render" "$work/roll.trx" "$work/roll.pdf" >/dev/null
head -c 8 "$work/sample.png" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a" || fail "no PNG"
head -c 5 "$work/roll.pdf" | grep -q "%PDF-" || fail "no PDF of the emulator's roll"

step "example program against the unpacked library (pkg-config)"
make -s -C "$root/examples" OUT="$work" PKG_CONFIG_PATH="$usr/lib/pkgconfig" >/dev/null
"$work/render_png" "$sample" "$work/example.png" >/dev/null
cmp -s "$work/example.png" "$work/sample.png" || fail "the example drew another picture"

step "KestraPL --emulator, offscreen, for a few seconds"
set +e
timeout 5 "$usr/bin/KestraPL" --emulator >"$work/kestrapl.txt" 2>&1
rc=$?
set -e
[[ $rc -eq 124 ]] || fail "KestraPL ended early ($rc): $(cat "$work/kestrapl.txt")"

step "apt would install it (dependencies resolvable here)"
if command -v apt-get >/dev/null; then
  apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.txt" 2>&1 ||
    fail "apt-get --simulate: $(tail -5 "$work/apt.txt")"
fi

step "lintian"
if ! command -v lintian >/dev/null; then
  fail "lintian is missing (scripts/deps.sh installs it)"
fi
set +e
lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1
rc=$?
set -e
grep -v "running with root privileges" "$work/lintian.txt" || true
[[ $rc -eq 0 ]] || fail "lintian reports errors"
echo "package check passed: $deb"
