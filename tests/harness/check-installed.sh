#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a built .deb with apt as an administrator would, opens the installed program's window
# in the private X session of tests/harness/x-session.sh, checks that it shows the lesson's window, and
# removes the package again, leaving none of its files.
#   check-installed.sh PACKAGE.deb
#   check-installed.sh --window [PROGRAM IDENTITY]
#       only the window of the program installed already, as a user (tools/debian13.sh installs
#       and removes the package as root itself): /usr/bin/cell-structure and the checkout's
#       build/identity.sh, or PROGRAM (installed elsewhere) and the build's IDENTITY
# Needs sudo when not root, and the packages of tools/debian-packages.txt.
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib.sh"
[ $# -eq 1 ] || { [ $# -eq 3 ] && [ "$1" = --window ]; } || usage
program=/usr/bin/cell-structure identity=build/identity.sh
[ $# -ne 3 ] || { program=$(realpath "$2") && identity=$(realpath "$3"); }
cd "$(dirname "$self")/../.."

if [ "$1" = --window ] && [ -z "${CELL_IN_X_SESSION:-}" ]; then
    exec tests/harness/x-session.sh -- env CELL_IN_X_SESSION=1 "$self" --window "$program" "$identity"
fi
if [ -z "${CELL_IN_X_SESSION:-}" ]; then
    deb=$(realpath "$1")
    echo "Installing $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)"
    apt_install "$deb" >/dev/null
    status=0
    "$self" --window || status=$?
    apt_get remove -y -qq cell-structure >/dev/null
    left=$(dpkg -L cell-structure 2>/dev/null || true)
    if [ -n "$left" ] || [ -e /usr/bin/cell-structure ]; then
        echo "FAIL: still installed after removal: $left" >&2
        exit 1
    fi
    [ "$status" -eq 0 ] && echo "check-installed: installed, window opened, removed again"
    exit "$status"
fi

. "$(dirname "$self")/../../tools/processes.sh"
# The title and size the window must have, from the build.
[ -f "$identity" ] || { echo "FAIL: no $identity: build first" >&2; exit 1; }
# shellcheck source=/dev/null
. "$identity"
if [ "$program" = /usr/bin/cell-structure ]; then
    # As the menu starts it: by name, from PATH.
    found=$(command -v cell-structure) || { echo "FAIL: cell-structure is not on PATH" >&2; exit 1; }
    [ "$found" = "$program" ] || { echo "FAIL: runs $found" >&2; exit 1; }
fi
"$program" >"$work/program.log" 2>&1 &
pids+=($!)
wait_for xdotool search --onlyvisible --name "^$title\$"
window=$(xdotool search --onlyvisible --name "^$title\$")
window=${window%%$'\n'*}
geometry=$(xwininfo -id "$window")
grep -q "Width: $client_width\$" <<<"$geometry" && grep -q "Height: $client_height\$" <<<"$geometry" ||
    { echo "FAIL: the window is not $client_width x $client_height:" >&2; echo "$geometry" >&2; exit 1; }
# The window's own background, where nothing lies over it, once it has been painted.
background() {
    grep -qF "$(printf 'srgb(%d,%d,%d)' "0x${window_colour:0:2}" "0x${window_colour:2:2}" \
        "0x${window_colour:4:2}")" <<<"$(import -silent -window "$window" -crop 1x1+100+10 txt:-)"
}
if ! (wait_for background); then
    echo "FAIL: the window does not show its background #$window_colour at (100, 10):" \
        "$(import -silent -window "$window" -crop 1x1+100+10 txt:- | tail -n1)" >&2
    exit 1
fi
if [ -s "$work/program.log" ]; then
    echo "FAIL: the installed program printed:" >&2
    cat "$work/program.log" >&2
    exit 1
fi
