#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Regenerates the screenshots in docs/ (shown by the README and docs/ru/teacher.md) from the
# built program, in the private X session of tests/harness/x-session.sh (Xvfb with openbox):
#   docs/start.png    the start display
#   docs/names.png    after «Названия частей клетки: показать»
#   docs/all.png      after «Показать все», the window made tall enough (client 650 x 681)
#   docs/scale-2.png  the names and the nucleus's box at QT_SCALE_FACTOR=2
# Usage: tools/screenshots.sh [program]   (default: build/cell-structure)
# Needs the packages under "tests that drive the real program" in tools/debian-packages.txt.
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."
[ -n "${CELL_IN_X_SESSION:-}" ] || exec tests/harness/x-session.sh -- env CELL_IN_X_SESSION=1 "$self" "$@"

program=$(realpath "${1:-build/cell-structure}")
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 1; }
for tool in xdotool xwininfo import convert identify; do
    command -v "$tool" >/dev/null || { echo "missing $tool: see tools/debian-packages.txt" >&2; exit 1; }
done

# The title and size, from the program's build folder or else the checkout's.
identity=$(dirname "$program")/identity.sh
[ -f "$identity" ] || identity=build/identity.sh
[ -f "$identity" ] || { echo "no identity.sh beside $program or in build/: build first" >&2; exit 1; }
. "$identity"
. "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

window=
# Starts the program with the given environment and finds its window by title and pid.
start_program() {
    env QT_QPA_PLATFORM=xcb "$@" "$program" >"$work/program.log" 2>&1 &
    app=$!
    pids+=("$app")
    wait_for xdotool search --onlyvisible --pid "$app" --name "^$title\$"
    window=$(xdotool search --onlyvisible --pid "$app" --name "^$title\$")
    window=${window%%$'\n'*} # the first; head in a pipe could cut xdotool off mid-write
}

# Leaves the client area in $work/$1.ppm once two captures a moment apart agree and, when $2
# names an earlier capture, differ from it: the keys sent before have had their effect.
settle() {
    local tries=0 before=${2:+$work/$2.ppm}
    import -silent -window "$window" "$work/a.ppm"
    while :; do
        sleep 0.2
        import -silent -window "$window" "$work/b.ppm"
        if cmp -s "$work/a.ppm" "$work/b.ppm" &&
            ! { [ -n "$before" ] && cmp -s "$before" "$work/b.ppm"; }; then
            break
        fi
        mv "$work/b.ppm" "$work/a.ppm"
        tries=$((tries + 1))
        [ "$tries" -lt 75 ] || { echo "the window did not settle for $1" >&2; exit 1; }
    done
    mv "$work/b.ppm" "$work/$1.ppm"
}

# The same, kept as docs/$1.png.
shoot() {
    settle "$@"
    mkdir -p docs
    convert "$work/$1.ppm" -strip -define png:exclude-chunks=date,time "docs/$1.png"
    echo "docs/$1.png: $(identify -format '%w x %h' "docs/$1.png")"
}

# Keys go to the focused button, so no control's position is needed here: at start the focus
# is on «Названия частей клетки: показать», five Tabs on reach «Показать все», fifteen «Ядро».
keys() {
    wait_for sh -c "[ \"\$(xdotool getactivewindow)\" = $window ]"
    xdotool key "$@"
}
tabs() {
    local n=$1 list=()
    while [ "$n" -gt 0 ]; do list+=(Tab); n=$((n - 1)); done
    echo "${list[@]}"
}

start_program
shoot start
keys space
shoot names start
xdotool windowsize "$window" "$client_width" 681
wait_for sh -c "xwininfo -id $window | grep -q 'Height: 681'"
settle tall-names names
keys $(tabs 5) space
shoot all tall-names
kill "$app"

start_program QT_SCALE_FACTOR=2
settle scaled-start
keys space $(tabs 15) space
shoot scale-2 scaled-start
