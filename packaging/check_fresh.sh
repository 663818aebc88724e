#!/bin/sh
# Builds the .deb and checks what a user's apt and Debian's own checker would see: the Depends field
# names the libraries the programs link (Qt, libzip, expat, libdeflate, ISA-L, PCRE2) and
# fonts-liberation, and lintian reports no error and no warning.
#   packaging/check_fresh.sh [BUILD_DIR]     a build folder of its own, configured afresh (default
#                                            build-package; whatever it held is removed)
#   packaging/check_fresh.sh --in BUILD_DIR  a build folder just configured afresh by someone else,
#                                            as CI's clean checkout has: only what is missing is built
set -eu
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--in" ]; then
    build=${2:?"--in needs a build folder"}
    [ -f "$build/CMakeCache.txt" ] || { echo "check_fresh.sh: $build is not a build folder" >&2; exit 2; }
else
    build=${1:-build-package}
    rm -rf "$build"
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCELLGRAIN_BENCH=OFF >/dev/null
fi
# Only what the package holds; the tests are built and run elsewhere.
cmake --build "$build" --target cellgrain cellgrain-cli cellgrain_man_pages cellgrain_changelog
rm -f "$build"/cellgrain_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/cellgrain_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
status=0
for package in libqt6core6 libqt6gui6 libqt6widgets6 libzip4 libexpat1 libdeflate0 libisal2 libpcre2-16-0 libssl3 fonts-liberation; do
    case ", $depends," in
        *", $package "* | *", $package,"*) ;;
        *)
            echo "check_fresh.sh: the package does not depend on $package" >&2
            status=1
            ;;
    esac
done
# lintian warns when run as root; that line is about this check, not the package.
findings=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)
if [ -n "$findings" ]; then
    echo "$findings" >&2
    echo "check_fresh.sh: lintian reports the above" >&2
    status=1
else
    echo "lintian: no error, no warning"
fi
exit $status
