#!/bin/sh
# Installs the Debian packages Cellgrain builds, tests and runs with, when any is missing.
set -eu
packages="cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libzip-dev libexpat1-dev \
libxlsxwriter-dev libdeflate-dev xvfb xauth fonts-liberation imagemagick locales time clang-format qt6-svg-dev \
groff-base desktop-file-utils appstream"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
