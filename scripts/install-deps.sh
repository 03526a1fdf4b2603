#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the black-box peers and
# the benchmarks need. Safe to run again: apt skips what is already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6svg6
  libxkbcommon-dev  # Qt's Gui package looks for it at configure, and says so when it is missing
  libzip-dev zipcmp zipmerge ziptool libcurl4-openssl-dev libjpeg-dev libpng-dev zlib1g-dev
  libsndfile1-dev qtkeychain-qt6-dev
  qt6-webengine-dev  # the web windows (a module loaded on first use)
  libstb-dev  # the trackers resample their pictures with its Mitchell filter
  libgsf-1-dev
  # audio through the media layer, with a null sink when there is no device
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav
  fonts-liberation2
  # the SWF header's LZMA
  liblzma-dev
  # the sample book: its sounds, its video clip, its Flash movies and its
  # encrypted archive are made at build time
  sox libsox-fmt-all gstreamer1.0-tools python3 zip
  # tests
  libgtest-dev libgmock-dev xvfb xauth x11-utils unzip poppler-utils
  # a small window manager for window screenshots with their frames
  openbox
  python3-pyftpdlib python3-dbf
  openssl  # throwaway certificates for the HTTPS loopback server
  # ZIP peers and the desktop secret store for the FTP password
  p7zip-full dbus gnome-keyring libsecret-tools
  # number conversions are tested under a German and a French locale
  locales
  # RTF written by pandoc for the RTF reader's tests; GIFs made by ImageMagick
  pandoc imagemagick
  # black-box peers for the table formats
  libdbd-xbase-perl gdal-bin python3-gdal shapelib fpc fp-units-db
  # black-box peers for the spreadsheet files
  libspreadsheet-writeexcel-perl libspreadsheet-parseexcel-perl python3-xlrd
  # a second writer of ".xls" files for the round-trip tests (headless, no GUI)
  libreoffice-calc-nogui
  # fuzzing and benchmarks
  clang libclang-rt-14-dev libbenchmark-dev hyperfine
  # the RTF reading benchmark's peer
  unrtf
)

# Commands the build runs, with the package that brings each: npm fetches
# Ruffle, the Flash windows' player. A command another package already
# provides (npm comes with some Node.js packages) is kept as it is.
commands=(npm:npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
for c in "${commands[@]}"; do
  command -v "${c%%:*}" >/dev/null || missing+=("${c#*:}")
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The table tests run under locales whose decimal separator is a comma.
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
for l in de_DE fr_FR; do
  locale -a 2>/dev/null | grep -qi "^${l}\.utf-\?8$" || $SUDO localedef -i "$l" -f UTF-8 "$l.UTF-8"
done
