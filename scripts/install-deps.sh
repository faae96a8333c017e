#!/bin/sh
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: prints nothing and touches nothing when all are present.
set -eu

PACKAGES="
  cmake make g++ clang libclang-rt-dev pkg-config dpkg-dev
  qt6-base-dev qt6-serialport-dev qt6-multimedia-dev libgl-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-liberation poppler-utils
  xvfb xauth libxcb1-dev
  locales-all
  help2man lintian appstream man-db bsdextrautils
  sqlite3 python3
  libqt6sql6-sqlite libqt6sql6-psql postgresql
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >/dev/null
