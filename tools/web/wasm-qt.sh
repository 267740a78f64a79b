#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Qt for WebAssembly from Debian's own qt6-base source, with Debian's emscripten and the
# host's Qt tools, into ~/.cache/cell-structure/qt-wasm-<version>-<options hash>; prints that
# folder. Does nothing but print it when it is there already. Run on Debian 13 (or in
# tools/debian13.sh's chroot): its Qt is the one whose source is built.
#   CELL_JOBS  parallel jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/../.."

# The host tools (moc, rcc, uic) must be of the very version they build for.
version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
emscripten=$(dpkg-query -W -f='${Version}' emscripten)

# Static and single-threaded, so that any static web server serves the page (threads would
# need cross-origin isolation headers). Core, Gui and Widgets; the wasm platform plugin and
# the jpeg and ico image formats; every third-party library bundled.
options=(
    # Optimised for size: the whole of it is downloaded before the window shows.
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DQT_QMAKE_TARGET_MKSPEC=wasm-emscripten
    -DBUILD_SHARED_LIBS=OFF
    -DFEATURE_thread=OFF
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DFEATURE_network=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_testlib=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_gif=OFF
    -DFEATURE_jpeg=ON
    -DFEATURE_ico=ON
    -DFEATURE_accessibility=ON
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
)
hash=$(printf '%s\n' "$emscripten" "${options[@]}" | sha256sum | cut -c1-12)
. tools/qt-from-source.sh
qt_cached wasm "$version" "$hash"

. tools/processes.sh
. tools/debian-sources.sh
fetch_debian_source qt6-base "$version"

echo "Building Qt $version for WebAssembly (emscripten $emscripten) into $prefix" >&2
rm -rf "$prefix"
mkdir -p "$prefix/emsdk"
# Qt finds emscripten through an SDK folder named by EMSDK, whose .emscripten names the
# emscripten root inside it; Debian's emscripten has no such folder, so the cache holds one
# that leads to it. Qt's toolchain file reads EMSDK again whenever a program is built.
printf "EMSCRIPTEN_ROOT = 'emscripten'\n" >"$prefix/emsdk/.emscripten"
ln -s /usr/share/emscripten "$prefix/emsdk/emscripten"
export EMSDK=$prefix/emsdk
build_qt WebAssembly "${options[@]}"
