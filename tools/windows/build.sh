#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program, cross-built with the Qt of tools/windows/cross-qt.sh through the windows
# preset, and under build-windows/: the program folder cell-structure-VERSION/ (runs from
# anywhere, a USB stick included; cmake --install), and, each with its SHA-256 checksum file, its
# zip, the installer cell-structure-VERSION-setup.exe and the Windows Installer package
# cell-structure-VERSION.msi (cpack, as cpack --preset windows makes them in build-windows/).
#   build.sh [--tests]  --tests: also the QtTest programs that run under Wine, in OUT/tests
#                       (tests/windows/run_qttests.sh runs them)
#   CELL_WINDOWS_OUT  the folder for all of it instead of build-windows/
#   CELL_JOBS  parallel jobs (default: all cores)
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
cd "$(dirname "$self")/../.."

# The QtTest programs about texts, commands and captions; the window's own test expects Linux
# font names, and the accessibility test an AT-SPI bus.
windows_tests=(tst_cellparttable tst_commands tst_texts tst_captions)
tests=
case ${1:-} in
--tests) tests=1 ;;
'') ;;
*) usage ;;
esac
jobs=${CELL_JOBS:-$(nproc)}
# The preset's toolchain is this Qt's.
CELL_QT_WINDOWS=$(tools/windows/cross-qt.sh)
export CELL_QT_WINDOWS
out=$(realpath -m "${CELL_WINDOWS_OUT:-build-windows}")

cmake --preset windows -B "$out/build" --no-warn-unused-cli >/dev/null
cmake --build "$out/build" --parallel "$jobs"
if [ "$tests" ]; then
    cmake --preset windows -B "$out/tests" --no-warn-unused-cli -DBUILD_TESTING=ON \
        -DCELL_WINDOWS=OFF >/dev/null
    # Only these: tests/windows/run_qttests.sh runs every one it finds.
    find "$out/tests" -name 'tst_*.exe' -delete
    # And the plugin that the installer's test plants above the program's folder.
    cmake --build "$out/tests" --parallel "$jobs" --target "${windows_tests[@]}" planted_style
fi
. "$out/build/identity.sh"
name=cell-structure-$version

# The times in the folder and the zip are the last commit's, not those of this build.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
rm -rf "${out:?}/$name"
cmake --install "$out/build" --strip --prefix "$out/$name" >/dev/null
find "$out/$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$out/$name".zip* "$out/$name"-setup.exe* "$out/$name".msi*
cpack --config "$out/build/CPackConfig.cmake" -B "$out" >/dev/null
# What cpack staged, and the description of the MSI's packaging that its External generator
# writes beside the MSI, which is no package of the program's.
rm -rf "$out/_CPack_Packages" "$out/$name".json*

echo "Windows program: $out/$name ($(du -sh "$out/$name" | cut -f1)), $out/$name.zip" \
    "($(du -h "$out/$name.zip" | cut -f1)), $out/$name-setup.exe ($(du -h "$out/$name-setup.exe" | cut -f1))," \
    "$out/$name.msi ($(du -h "$out/$name.msi" | cut -f1))"
