#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Qt for 64-bit Windows from Debian's own qt6-base source, with Debian's MinGW-w64 and
# the host's Qt tools, into ~/.cache/cell-structure/qt-windows-<version>-<options hash>; prints
# that folder. Does nothing but print it when it is there already.
#   cross-qt.sh --check  only whether this machine can build it and the program: exits 0, or
#                        1 with the reason on standard error (the build's configure asks this)
#   CELL_JOBS  parallel jobs (default: all cores)
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
cd "$(dirname "$self")/../.."
check=
case ${1:-} in
--check) check=1 ;;
'') ;;
*) usage ;;
esac

# unable REASON: says why this machine cannot build it (in a word, for --check) and exits 1.
unable() {
    if [ "$check" ]; then
        echo "$1" >&2
    else
        echo "${0##*/}: $1: build the Windows program on Debian 13 (tools/dev.sh windows" \
            "does, in tools/debian13.sh's chroot)" >&2
    fi
    exit 1
}

# The host tools (moc, rcc, uic) must be of the very version they build for.
version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev 2>/dev/null) ||
    unable "Debian's qt6-base-dev is not installed"
# From Qt 6.8 the windows plugin hands the program's announcements to UI Automation, which
# Windows' screen readers speak: the Windows program is built from Debian 13's Qt.
dpkg --compare-versions "$version" ge 6.8 || unable "Qt $version is older than 6.8"
if [ "$check" ]; then
    mapfile -t packages < <(package_list tools/windows/debian-packages.txt)
    mapfile -t missing < <(missing_packages "${packages[@]}")
    [ ${#missing[@]} -eq 0 ] ||
        unable "it needs ${missing[*]}, which tools/dev.sh windows installs"
    exit 0
fi

# Core, Gui, Widgets and Test; the windows platform plugin, the modern windows style, jpeg and ico;
# every third-party library bundled, so the folder needs nothing but Windows.
options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_UNITY_BUILD=ON
    # FEATURE_opengl=OFF alone leaves dynamic OpenGL on, and the platform plugin fails to build.
    -DINPUT_opengl=no
    -DFEATURE_vulkan=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_network=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_testlib=ON
    # The FreeType font engine beside the native one: the program draws its texts with it.
    -DFEATURE_freetype=ON
    # Debian's +dfsg tarball has no src/3rdparty/wintab.
    -DFEATURE_tabletevent=OFF
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
)
hash=$(cat <(printf '%s\n' "${options[@]}") tools/windows/mingw.cmake | sha256sum | cut -c1-12)
. tools/qt-from-source.sh
qt_cached windows "$version" "$hash"

. tools/processes.sh
. tools/debian-sources.sh
fetch_debian_source qt6-base "$version"

echo "Building Qt $version for Windows into $prefix" >&2
rm -rf "$prefix"
mkdir -p "$prefix"
# Qt's own toolchain file loads this one, so it lives in the cache too, not in a checkout.
cp tools/windows/mingw.cmake "$prefix/"
build_qt Windows -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw.cmake" "${options[@]}"
