#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the black-box peers and
# the benchmarks need. Safe to run again: apt skips what is already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6svg6
  libzip-dev zipcmp zipmerge ziptool libcurl4-openssl-dev libjpeg-dev libpng-dev zlib1g-dev
  libsndfile1-dev qtkeychain-qt6-dev libfreexl-dev libxlsxwriter-dev
  # audio through the media layer, with a null sink when there is no device
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav
  fonts-liberation2
  # tests
  libgtest-dev libgmock-dev xvfb xauth x11-utils zip unzip sox libsox-fmt-all
  python3 python3-pyftpdlib python3-dbf
  imagemagick
  # black-box peers for the table formats
  libdbd-xbase-perl gdal-bin python3-gdal shapelib fpc fp-units-db
  # fuzzing and benchmarks
  clang libclang-rt-14-dev libbenchmark-dev hyperfine
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
