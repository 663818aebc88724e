#!/bin/sh
# Installs the Debian packages Cellgrain builds, tests, packs and runs with, when any is missing.
# Installing needs root: run as root, apt-get is run directly; as another user, through sudo when
# it is there.
set -eu
packages="cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libzip-dev libexpat1-dev \
libxlsxwriter-dev libdeflate-dev libisal-dev libpcre2-dev libicu-dev libssl-dev xvfb xauth libxcb1-dev fonts-liberation imagemagick locales time clang-format qt6-svg-dev \
groff-base desktop-file-utils appstream file dpkg-dev lintian parallel python3-distributed"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
as_root=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "install-deps.sh: installing$missing needs root; run this script as root" >&2
        exit 1
    fi
    as_root="sudo"
fi
$as_root apt-get update -qq
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
