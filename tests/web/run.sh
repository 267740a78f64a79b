#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web page in headless Chromium, headless Firefox ESR and WebKitGTK against the desktop
# window, on Debian 13 (or in tools/debian13.sh's chroot): builds the page with
# tools/web/build.sh and the desktop program and the lesson's texts helper with the release
# preset unless they are given, installs the browsers' driver (tools/web/driver.sh), then runs
# tests/web/test_page.py once in each browser in the private X session of tools/x-session.sh, where the desktop window is
# captured for comparison (WebKitGTK's window in a session of its own: tests/web/browser.py);
# then what Orca says of the page in Chromium and Firefox (tests/web/orca.sh). The zip beside
# the folder must match its checksum file.
#   tests/web/run.sh [WEB_FOLDER [PROGRAM [TEXTS_HELPER]]]
#   CELL_WEB_BROWSERS  the browsers, of chromium, firefox and webkit (default: all three)
# Needs tools/web/debian-packages.txt, tools/web/browsers.txt and tools/web/webkit.txt besides
# the packages of the tests that drive the real program.
set -euo pipefail
cd "$(dirname "$0")/../.."

folder=${1:-}
program=${2:-build/cell-structure}
texts=${3:-build/tests/atspi/print_lesson}
[ -n "$folder" ] || folder=$(tools/web/build.sh)
if [ ! -x "$program" ] || [ ! -x "$texts" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target cell-structure print_lesson >/dev/null
fi
for file in index.html cell-structure.js cell-structure.wasm; do
    [ -s "$folder/$file" ] || { echo "${0##*/}: no $file in $folder" >&2; exit 1; }
done
# The zip beside the folder, as a school downloads it, with its checksum file.
. tests/packaging/checksum.sh
checksum=$(checksum_fault "$folder.zip")
[ -z "$checksum" ] || { echo "${0##*/}: $checksum" >&2; exit 1; }
CELL_WEB_DRIVER=$(tools/web/driver.sh)
export CELL_WEB_DRIVER
# The browsers side by side, each in an X session of its own with its own desktop window to
# compare with: most of a run is waiting for the page or the window to settle. Each one's
# output after the other's, and each run to its end, whatever the other's came to.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
read -ra browsers <<<"${CELL_WEB_BROWSERS:-chromium firefox webkit}"
runs=()
for browser in "${browsers[@]}"; do
    tools/x-session.sh -- python3 tests/web/test_page.py "$browser" "$(realpath "$folder")" \
        "$(realpath "$program")" "$(realpath "$texts")" >"$logs/$browser" 2>&1 &
    runs+=($!)
done
status=0
for i in "${!browsers[@]}"; do
    wait "${runs[$i]}" || status=1
    echo "The page in ${browsers[$i]}:"
    cat "$logs/${browsers[$i]}"
done
# Then what Orca says of it, in each browser of those that are set up for a screen reader.
heard=()
for browser in "${browsers[@]}"; do [ "$browser" = webkit ] || heard+=("$browser"); done
[ ${#heard[@]} -eq 0 ] ||
    CELL_WEB_BROWSERS="${heard[*]}" tests/web/orca.sh "$folder" "$texts" || status=1
exit $status
