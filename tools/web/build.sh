#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program as a web page, built with the Qt of tools/web/wasm-qt.sh, under build-web/: the
# folder cell-structure-VERSION-web/ of static files that any web server can serve, and its
# zip with its SHA-256 checksum file. Run on Debian 13 (or in tools/debian13.sh's chroot);
# prints the folder.
#   CELL_JOBS  parallel jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/../.."

jobs=${CELL_JOBS:-$(nproc)}
qt=$(CELL_JOBS=$jobs tools/web/wasm-qt.sh)
out=$PWD/build-web
# Qt's toolchain file finds emscripten through this, as the Qt build did.
export EMSDK=$qt/emsdk
mkdir -p "$out"

# Debian's Qt links no plugin by itself (its own Qt is shared and finds them at run time); a
# static Qt must link the wasm platform and the image formats into the program.
"$qt/bin/qt-cmake" -S . -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DQT_SKIP_AUTO_PLUGIN_INCLUSION=OFF -DBUILD_TESTING=OFF -DCELL_WARNINGS_AS_ERRORS=ON >"$out/configure.log" ||
    { cat "$out/configure.log" >&2; exit 1; }
cmake --build "$out/build" --parallel "$jobs" --target cell-structure >&2
. "$out/build/identity.sh"

name=cell-structure-$version-web
folder=$out/$name
rm -rf "$folder"
mkdir -p "$folder/fonts"
cp "$out/build/packaging/web/index.html" "$out/build/packaging/web/page.js" \
    packaging/web/page.css "$folder/"
cp "$out/build/cell-structure.js" "$out/build/cell-structure.wasm" "$out/build/qtloader.js" \
    "$folder/"
cp assets/cell-structure.ico "$folder/favicon.ico"
# The window's two faces, which browsers lack: the page puts them where the program looks for
# faces it does not find installed; with their licences, and the program's and Qt's.
# Qt's own font database, unlike fontconfig, names a face by its typographic family, which for
# the condensed face is plain "DejaVu Sans": the page's copy keeps only the family name that
# fontconfig and Windows go by, so that the program finds "DejaVu Sans Condensed" here too.
# A face without a typographic family is copied as it is.
for i in "${!font_files[@]}"; do
    python3 - "${font_files[i]}" "$folder/fonts/${font_files[i]##*/}" <<'PYTHON'
import shutil, sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
names = [n for n in font['name'].names if n.nameID not in (16, 17)]
if len(names) == len(font['name'].names):
    shutil.copyfile(sys.argv[1], sys.argv[2])
else:
    font['name'].names = names
    font.save(sys.argv[2])
PYTHON
    cp "/usr/share/doc/${font_packages[i]}/copyright" "$folder/fonts/${font_licences[i]}"
done
cp LICENSE "$folder/LICENSE.txt"
cp /usr/share/doc/libqt6core6*/copyright "$folder/Qt-LICENSE.txt"

# Same files, same bytes: no time stamps from this build in the zip.
find "$folder" -exec touch -h -d "@$(git log -1 --format=%ct)" {} +
rm -f "$out/$name.zip"
(cd "$out" && find "$name" | LC_ALL=C sort | zip -qX -9 -@ "$name.zip")
# For the school's administrator, as beside the Linux packages: sha256sum -c.
(cd "$out" && sha256sum "$name.zip" >"$name.zip.sha256")

echo "Web page: $folder ($(du -sh "$folder" | cut -f1)), $out/$name.zip" \
    "($(du -h "$out/$name.zip" | cut -f1))" >&2
echo "$folder"
