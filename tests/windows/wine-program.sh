#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs $CELL_WINDOWS_EXE under Wine in place of the program the X-session helpers start: the
# same process, so the window's _NET_WM_PID is this one's. Wine hands no QT_* variable on (the
# helpers' QT_QPA_PLATFORM=xcb would stop the program); WINEQT_* ones reach it as QT_*.
set -euo pipefail
# Wine 8 has neither per-monitor DPI awareness nor EnableNonClientDpiScaling, and Wine 10 no
# monitor device interface, and Qt says so at start and for each window; on Windows these lines
# do not appear, and any other still shows.
exec "${CELL_WINE:-/usr/lib/wine/wine64}" "$CELL_WINDOWS_EXE" 2> >(
    grep -v -e 'SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) failed' \
        -e 'EnableNonClientDpiScaling() failed' -e 'Unable to open monitor interface to' >&2
)
