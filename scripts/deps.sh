#!/usr/bin/env bash
# Installs the Debian packages the build and the test suite need, and only
# those that are missing. The one list of packages of this project lives here.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-translations-l10n
  zlib1g-dev libpng-dev libjpeg-dev libqrencode-dev libzint-dev libhpdf-dev
  libssl-dev libpugixml-dev nlohmann-json3-dev libcli11-dev libfmt-dev
  libfreetype-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core socat poppler-utils zbar-tools imagemagick pngcheck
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
