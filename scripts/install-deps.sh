#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# only when one is missing.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-qpa-plugins qt6-translations-l10n
  libsqlite3-dev libgtest-dev libgmock-dev
  liborcus-dev libfreexl-dev libxlsxwriter-dev libboost-dev
  libjpeg62-turbo-dev zlib1g-dev
  fonts-noto-cjk fonts-arphic-ukai fontconfig
  xvfb xauth poppler-utils
  cups printer-driver-cups-pdf
  dpkg-dev lintian
  python3-openpyxl
)
# `install-deps.sh fuzz`: also the compiler of the fuzz build.
if [ "${1:-}" = "fuzz" ]; then
  PKGS+=(clang libclang-rt-14-dev)
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
