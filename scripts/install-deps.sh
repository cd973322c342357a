#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# only when one is missing. apt installs without recommends, so every package
# the build or a test uses is named here, even one another package recommends.
#
#   install-deps.sh          install what is missing
#   install-deps.sh fuzz     also the compiler of the fuzz build
#   install-deps.sh --list   print the package names, one a line; install nothing
set -euo pipefail
PKGS=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-qpa-plugins qt6-translations-l10n
  libsqlite3-dev libpq-dev libgtest-dev libgmock-dev
  liborcus-dev libixion-dev libfreexl-dev libgsf-1-dev libxlsxwriter-dev libboost-dev
  libjpeg62-turbo-dev zlib1g-dev libzint-dev
  # fonts the program and its tests print with
  fonts-noto-cjk fonts-arphic-ukai fontconfig
  # programs the tests run: X server, PDF tools, print queues, packaging, fixtures
  xvfb xauth poppler-utils zbar-tools
  # the clerk's paths driven through a real X server: window manager, key and
  # mouse events, clipboard and window properties, screenshots on failure
  openbox xdotool xclip x11-utils imagemagick
  # manual pages checked as man formats them
  man-db groff-base
  cups cups-client cups-bsd printer-driver-cups-pdf libcups2-dev ghostscript
  dpkg-dev lintian
  python3 python3-openpyxl python3-xlwt
  # the office's database server the server tests start (initdb, pg_ctl; citext)
  postgresql postgresql-contrib
  # the benchmarks: time for CPU and memory, sqlite3 for their data
  time sqlite3
)
# `install-deps.sh fuzz`: also the compiler of the fuzz build.
for arg in "$@"; do
  if [ "$arg" = "fuzz" ]; then PKGS+=(clang libclang-rt-14-dev); fi
done
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${PKGS[@]}"
  exit 0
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
