#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program as a web page, built with the Qt of tools/web/wasm-qt.sh through the web preset,
# under build-web/: the folder cell-structure-VERSION-web/ of static files that any web server
# can serve (cmake --install), and its zip with its SHA-256 checksum file (cpack). Run on
# Debian 13 (or in tools/debian13.sh's chroot); prints the folder.
#   CELL_JOBS  parallel jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/../.."

jobs=${CELL_JOBS:-$(nproc)}
# The preset's toolchain is this Qt's. Debian's Qt links no plugin by itself (its own Qt is
# shared and finds them at run time); the preset has this static Qt link the wasm platform and
# the image formats into the program.
CELL_QT_WEB=$(CELL_JOBS=$jobs tools/web/wasm-qt.sh)
export CELL_QT_WEB
out=$PWD/build-web
mkdir -p "$out"
# em++ hands each of its compiles to clang through ccache, where it is installed: its own
# wrapper setting, in place of the launcher the other builds have, and named by its full path,
# as em++ starts it without a search of PATH.
ccache=$(command -v ccache || true)
[ -z "$ccache" ] || export EM_COMPILER_WRAPPER=$ccache

# A build folder keeps the Qt it first found, whatever the toolchain says later: one made with
# another Qt (an older set of features, say) is configured afresh.
fresh=()
! grep -qs '^Qt6_DIR:' "$out/build/CMakeCache.txt" ||
    grep -qsFx "Qt6_DIR:PATH=$CELL_QT_WEB/lib/cmake/Qt6" "$out/build/CMakeCache.txt" ||
    fresh=(--fresh)
# The window as it starts, drawn by the program's own code at each density the page offers,
# with this machine's Qt on its offscreen platform: the page shows it while the program
# downloads.
cmake --preset release -B "$out/host" -DBUILD_TESTING=OFF -DCELL_WINDOWS=OFF \
    --no-warn-unused-cli >"$out/host-configure.log" || { cat "$out/host-configure.log" >&2; exit 1; }
cmake --build "$out/host" --parallel "$jobs" --target start-picture >&2
rm -rf "$out/start-pictures"
mkdir -p "$out/start-pictures"
for density in 1 2 3; do
    QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$density \
        "$out/host/tools/start-picture/start-picture" "$out/start-pictures/start-${density}x.png"
    python3 packaging/web/lossless-webp.py "$out/start-pictures/start-${density}x.png" \
        "$out/start-pictures/start-${density}x.webp"
done
cmake --preset web "${fresh[@]}" --no-warn-unused-cli -DCELL_START_PICTURES="$out/start-pictures" \
    >"$out/configure.log" || { cat "$out/configure.log" >&2; exit 1; }
cmake --build --preset web --parallel "$jobs" >&2
. "$out/build/identity.sh"
name=cell-structure-$version-web

# The times in the folder and the zip are the last commit's, not those of this build.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
rm -rf "${out:?}/$name"
cmake --install "$out/build" --prefix "$out/$name" >/dev/null
find "$out/$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$out/$name".zip*
cpack --preset web >/dev/null
rm -rf "$out/_CPack_Packages"

echo "Web page: $out/$name ($(du -sh "$out/$name" | cut -f1)), $out/$name.zip" \
    "($(du -h "$out/$name.zip" | cut -f1))" >&2
echo "$out/$name"
