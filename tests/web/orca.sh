#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a blind pupil hears of the web page: tests/atspi/tst_orca.py's road, with Orca, in the
# page in Chromium and in Firefox ESR, one after the other (one Orca at a time for a user),
# each started as a pupil starts it, by its own command, with no driver. Builds the lesson's
# texts helper with the release preset unless it is given. On Debian 13 CTest runs the same
# (web_orca_*); tools/dev.sh test runs this on Debian 12 with the page that the Debian 13 run
# built.
#   tests/web/orca.sh WEB_FOLDER [TEXTS_HELPER]
#   CELL_WEB_BROWSERS  the browsers, of chromium and firefox (default: both)
# Needs tests/harness/browsers.txt besides the packages of the tests that drive the real program;
# Debian's own Python, which has their modules, as the desktop tests' CTest commands have.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    sed -n '3,12s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
folder=$(realpath "$1")
texts=${2:-build/tests/atspi/print_lesson}
if [ ! -x "$texts" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target print_lesson >/dev/null
fi
texts=$(realpath "$texts")
export PYTHONDONTWRITEBYTECODE=1
status=0
read -ra browsers <<<"${CELL_WEB_BROWSERS:-chromium firefox}"
for browser in "${browsers[@]}"; do
    echo "Orca $(orca --version 2>/dev/null | grep -o "[0-9][0-9.]*" | head -n1) in the page in $browser:"
    /usr/bin/python3 tests/atspi/tst_orca.py --page "$browser" "$folder" "$texts" || status=1
done
exit $status
