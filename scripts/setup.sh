#!/usr/bin/env bash
# Brings a fresh Debian 12 machine to the point where the bench builds and
# runs: Debian packages, then the Firebird 4 runtime (built once from
# Debian's source package and cached outside the clone). The JavaScript
# access layers go into a build folder, by scripts/setup-drivers.sh.
# Safe to run again: installed packages and a cached runtime are reused.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

packages=(
  build-essential cmake ninja-build pkgconf
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqscintilla2-qt6-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang
  xvfb x11-apps imagemagick xdotool
  # what the install check reads the menu entry and the program with
  desktop-file-utils binutils
  # what scripts/screen-reader.sh reads the window over the accessibility bus with
  dbus-daemon at-spi2-core python3-pyatspi
  # the access layers the conformance matrix measures, and Debian's own
  # Firebird 3 client that they link by default
  libqt6sql6-ibase libsoci-dev libsoci-firebird4.0 libfbclient2
  # the sources of the locales the number settings' tests build
  locales
  # Firebird build dependencies
  autoconf automake gawk libabsl-dev libboost-dev libedit-dev libicu-dev
  libre2-dev libtomcrypt-dev libtommath-dev libtool recode rename unzip
  zlib1g-dev dpkg-dev
  # what the engine plugin loads at run time
  libtommath1 libtomcrypt1 libre2-9 libgmp10 libicu72
  # the access layers of drivers/ (Perl DBI, PHP PDO); python3 for node-gyp
  # and the adapters' test
  libdbd-firebird-perl php-cli php8.2-interbase python3
  # Free Pascal's SQLdb (compiled by the build with fpc), Qt 5's QIBASE and
  # OpenDBX with its firebird backend
  fpc fp-units-db qtbase5-dev libqt5sql5-ibase libopendbx1-dev libopendbx1-firebird
)
# Node.js comes with the machine where it already is (a packaged npm would
# fight a Node.js that brings its own); only a machine without it gets
# Debian's, with the headers node-gyp builds the native layer against.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm libnode-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$here/build-firebird.sh"
