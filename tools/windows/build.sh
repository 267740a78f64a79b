#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program, cross-built with the Qt of tools/windows/cross-qt.sh, and under
# build-windows/: the program folder cell-structure-VERSION/ (runs from anywhere, a USB stick
# included), its zip and the installer cell-structure-VERSION-setup.exe, each of those two with
# its SHA-256 checksum file.
#   build.sh [--tests]  --tests: also the QtTest programs that run under Wine, in
#                       build-windows/tests (tests/windows/run_qttests.sh runs them)
#   CELL_JOBS  parallel jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/../.."

# The QtTest programs about texts, commands and captions; the window's own test expects Linux
# font names, and the accessibility test an AT-SPI bus.
windows_tests=(tst_cellparttable tst_commands tst_texts tst_captions)
tests=
case ${1:-} in
--tests) tests=1 ;;
'') ;;
*) echo "usage: $0 [--tests]" >&2 && exit 2 ;;
esac
jobs=${CELL_JOBS:-$(nproc)}
qt=$(tools/windows/cross-qt.sh)
out=$PWD/build-windows

"$qt/bin/qt-cmake" --no-warn-unused-cli -S . -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DCELL_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$out/build" --parallel "$jobs"
if [ "$tests" ]; then
    "$qt/bin/qt-cmake" --no-warn-unused-cli -S . -B "$out/tests" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=ON -DCELL_WARNINGS_AS_ERRORS=ON -DCELL_WINDOWS=OFF >/dev/null
    # Only these: tests/windows/run_qttests.sh runs every one it finds.
    find "$out/tests" -name 'tst_*.exe' -delete
    cmake --build "$out/tests" --parallel "$jobs" --target "${windows_tests[@]}"
fi
. "$out/build/identity.sh"

# Laid out as Qt's own deployment tool would: the DLLs beside the program, the plugins in
# folders named by kind.
name=cell-structure-$version
folder=$out/$name
rm -rf "$folder"
mkdir -p "$folder"/{platforms,imageformats,styles,fonts,licences}
x86_64-w64-mingw32-strip -o "$folder/cell-structure.exe" "$out/build/cell-structure.exe"
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$qt/plugins/imageformats/"{qjpeg,qico}.dll "$folder/imageformats/"
# Qt 6.8's native look; the buttons take Qt's built-in Windows style whatever the platform.
cp "$qt/plugins/styles/qmodernwindowsstyle.dll" "$folder/styles/"

# Every DLL that a file in the folder imports and that Qt or MinGW has (Qt's own, the posix
# thread model's runtime), until nothing more is missing; the rest come with Windows.
dll_dirs=("$qt/bin" /usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib)
added=1
while [ "$added" ]; do
    added=
    while read -r dll; do
        [ -e "$folder/$dll" ] && continue
        for dir in "${dll_dirs[@]}"; do
            if [ -e "$dir/$dll" ]; then
                cp "$dir/$dll" "$folder/"
                added=1
                break
            fi
        done
    done < <(find "$folder" -name '*.exe' -o -name '*.dll' | while read -r file; do
        x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'
    done | sort -u)
done

# Release builds still carry their symbol tables: a third of the folder.
find "$folder" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# The window's two faces, which Windows lacks (loaded by the program only where missing),
# with their licences; and the licences of Qt and of the MinGW runtime the folder carries.
for i in "${!font_files[@]}"; do
    cp "${font_files[i]}" "$folder/fonts/"
    cp "/usr/share/doc/${font_packages[i]}/copyright" "$folder/fonts/${font_licences[i]}"
done
cp LICENSE "$folder/LICENSE.txt"
# Qt's licence as Debian states it for the source built: that of the package of the host's
# QtCore (libqt6core6t64 on Debian 13).
qt_core=$(dpkg -S "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/libQt6Core.so.6")
cp "/usr/share/doc/${qt_core%%:*}/copyright" "$folder/licences/Qt.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$folder/licences/GCC-runtime.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$folder/licences/MinGW-w64.txt"

# The times in the zip are the last commit's, not those of this build.
stamp=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
find "$folder" -exec touch -h -d "@$stamp" {} +
rm -f "$out/$name.zip"
(cd "$out" && find "$name" | LC_ALL=C sort | zip -qX -@ "$name.zip")

# The installer puts exactly the folder's files in place and its uninstaller removes exactly
# those, so a folder chosen with /D= that holds other files keeps them.
{
    while read -r dir; do
        sub=
        [ -z "$dir" ] || sub="\\${dir//\//\\}"
        printf 'SetOutPath "$INSTDIR%s"\n' "$sub"
        find "$folder/$dir" -maxdepth 1 -type f | LC_ALL=C sort | sed 's/.*/File "&"/'
    done < <(cd "$folder" && find . -type d -printf '%P\n' | LC_ALL=C sort)
} >"$out/install-files.nsh"
{
    (cd "$folder" && find . -type f -printf '%P\n' | LC_ALL=C sort) |
        sed -e 's|/|\\|g' -e 's/.*/Delete "$INSTDIR\\&"/'
    (cd "$folder" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r) |
        sed -e 's|/|\\|g' -e 's/.*/RMDir "$INSTDIR\\&"/'
} >"$out/uninstall-files.nsh"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DAPP_ID="$app_id" -DTITLE="$title" \
    -DFILES="$out/install-files.nsh" -DUNFILES="$out/uninstall-files.nsh" \
    -DOUTFILE="$out/$name-setup.exe" -DROOT="$PWD" packaging/windows/installer.nsi

# A school's administrator checks a download against the file beside it, as with the Linux
# packages: sha256sum -c, or on Windows Get-FileHash / certutil -hashfile.
(cd "$out" && for file in "$name.zip" "$name-setup.exe"; do sha256sum "$file" >"$file.sha256"; done)

echo "Windows program: $folder ($(du -sh "$folder" | cut -f1)), $out/$name.zip" \
    "($(du -h "$out/$name.zip" | cut -f1)), $out/$name-setup.exe ($(du -h "$out/$name-setup.exe" | cut -f1))"
