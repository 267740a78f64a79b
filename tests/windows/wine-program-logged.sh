#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs $CELL_WINDOWS_EXE under Wine in place of the program the X-session helpers start, as
# wine-program.sh does, but with Wine's standard error as it is: a filter between would still
# hold the last lines of Wine's log when the program ends, and tst_uia reads that log to its end.
set -euo pipefail
exec "${CELL_WINE:-/usr/lib/wine/wine64}" "$CELL_WINDOWS_EXE"
