#!/usr/bin/env bash
# Installs the Debian packages the build and the test suite need, and only
# those that are missing. The one list of packages of this project lives here.
set -euo pipefail

PACKAGES=(
  # Tool chain (g++ brings the AddressSanitizer and UBSan run-times of scripts/sanitize.sh).
  g++ cmake ninja-build pkg-config ccache
  # Qt: the libraries and, for KestraPL on a desktop, its window-system plug-in
  # and its own dialogs in Polish.
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n
  # Libraries found by the top-level CMakeLists.txt, in its order.
  zlib1g-dev libpng-dev libjpeg-dev libqrencode-dev libhpdf-dev libfmt-dev libcli11-dev
  nlohmann-json3-dev libpugixml-dev libfreetype-dev libssl-dev
  # Tests and benchmarks: frameworks, zint as an independent Code 128 encoder.
  libgtest-dev libgmock-dev libbenchmark-dev libzint-dev
  # Tools the tests call: PDF checks, barcode reading, image checks.
  poppler-utils zbar-tools imagemagick pngcheck openssl
  # The traffic monitor's capture export read back with its Wireshark dissector.
  tshark
  # The one font of the offscreen GUI tests, and the font generator's source.
  fonts-dejavu-core
  # Packaging: manual pages made from --help at build time, the package's
  # check (scripts/package-check.sh) with lintian, make for the example
  # program's pkg-config build (examples/Makefile) and dpkg-shlibdeps for the
  # package's dependencies.
  help2man lintian make dpkg-dev
)

# Developer extras for fuzzing (clang with libFuzzer); not needed by the suite.
if [[ "${1:-}" == "--fuzz" ]]; then
  PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends --no-upgrade "${missing[@]}"
