#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The project's QtTest programs, cross-built for Windows (tools/windows/build.sh --tests), run
# under Wine on the windows platform in a fresh prefix that sees none of the host's fonts: the
# program's two faces lie beside them, as in the program's folder, and are drawn with Qt's
# FreeType engine as the program draws them. Runs in an X session (tests/harness/x-session.sh).
#   run_qttests.sh BUILD_DIR    runs every tst_*.exe there
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib.sh"
[ $# -eq 1 ] || usage
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
qt=$("$here/../../tools/windows/cross-qt.sh")
. "$here/../../tools/processes.sh"
wine=${CELL_WINE:-/usr/lib/wine/wine64}
wineserver=${CELL_WINESERVER:-/usr/lib/wine/wineserver64}

windows_path() { echo "Z:${1//\//\\}"; }
# The DLLs from where they were built, not copied beside each test.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= \
    FONTCONFIG_FILE=$here/no-host-fonts.conf \
    WINEPATH="$(windows_path "$qt/bin");$(windows_path "$(echo /usr/lib/gcc/x86_64-w64-mingw32/*-posix)");$(windows_path /usr/x86_64-w64-mingw32/lib)" \
    WINEQT_PLUGIN_PATH="$(windows_path "$qt/plugins")" \
    WINEQT_QPA_PLATFORM=windows:fontengine=freetype # as the program chooses it in main()
trap '"$wineserver" -k 2>/dev/null || true; cleanup' EXIT
fail() { echo "${0##*/}: $*" >&2; exit 1; }

timeout 120 "$wine" wineboot --init >/dev/null 2>&1 || fail "wineboot did not make a prefix"
timeout 30 "$wineserver" -w

mapfile -t tests < <(find "$build" -name 'tst_*.exe' | LC_ALL=C sort)
[ ${#tests[@]} -gt 0 ] || fail "no tst_*.exe in $build"
# The two faces beside the tests, where the program has them and loads them from; the build's
# identity names them.
. "$build/identity.sh"
for dir in $(dirname "${tests[@]}" | sort -u); do
    mkdir -p "$dir/fonts"
    cp "${font_files[@]}" "$dir/fonts/"
done
failed=()
for exe in "${tests[@]}"; do
    name=$(basename "$exe" .exe)
    # Wine's exit code says nothing of failure: the test's own report does.
    (cd "$(dirname "$exe")" && timeout 120 "$wine" "./$name.exe" -o "$work/$name.txt,txt" \
        >/dev/null 2>&1) || true
    totals=$(grep '^Totals:' "$work/$name.txt" 2>/dev/null || true)
    echo "$name: ${totals:-no report}"
    if ! grep -q '^Totals: [1-9][0-9]* passed, 0 failed' <<<"$totals"; then
        grep -A4 '^FAIL' "$work/$name.txt" 2>/dev/null | head -40 >&2 || true
        failed+=("$name")
    fi
done
[ ${#failed[@]} -eq 0 ] || fail "failed under Wine: ${failed[*]}"
