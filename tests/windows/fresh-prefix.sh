# SPDX-License-Identifier: MIT
# Sourced by the installers' checks (check_installer.sh, check_msi.sh), after tools/lib.sh and
# with $here set to tests/windows: a fresh Wine prefix in a scratch folder that sees none of the
# host's fonts, ended with the script; fail; and the checks they share.
. "$here/../../tools/processes.sh"
wine=${CELL_WINE:-/usr/lib/wine/wine64}
wineserver=${CELL_WINESERVER:-/usr/lib/wine/wineserver64}

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= \
    FONTCONFIG_FILE=$here/no-host-fonts.conf
trap '"$wineserver" -k 2>/dev/null || true; cleanup' EXIT
fail() { echo "${0##*/}: $*" >&2; exit 1; }

# checksum_matches FILE: fails unless FILE matches the checksum file beside it.
checksum_matches() {
    . "$here/../packaging/checksum.sh"
    local fault
    fault=$(checksum_fault "$1")
    [ -z "$fault" ] || fail "$fault"
}

make_prefix() {
    timeout 120 "$wine" wineboot --init >/dev/null 2>&1 || fail "wineboot did not make a prefix"
    timeout 30 "$wineserver" -w
}

# installed_program_runs EXE: the program shows its window «$title», and ends once it is closed.
installed_program_runs() {
    "$wine" "$1" >"$work/program.log" 2>&1 &
    pids+=($!)
    local window=
    for _ in $(seq 150); do
        window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null || true)
        [ -z "$window" ] || break
        kill -0 "${pids[-1]}" 2>/dev/null ||
            fail "the installed program ended at start: $(cat "$work/program.log")"
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window «$title» from the installed program in 15 s"
    wmctrl -c "$title"
    for _ in $(seq 150); do kill -0 "${pids[-1]}" 2>/dev/null || break; sleep 0.1; done
    ! kill -0 "${pids[-1]}" 2>/dev/null || fail "the installed program still runs 15 s after closing"
}

# windows_line LINE: runs the Windows command line LINE through cmd as it stands (Wine would quote
# an argument with spaces and so hide an unquoted /D= or _?=), and prints its exit code. Unless a
# program of the test's still runs, it also waits for whatever the line started.
windows_line() {
    local status=0
    CELL_LINE=$1 timeout 120 "$wine" cmd /c %CELL_LINE% >/dev/null 2>"${wine_log:-/dev/null}" ||
        status=$?
    [ -n "${running:-}" ] || timeout 30 "$wineserver" -w
    echo "$status"
}

# registry_export KEY: the key with its values and subkeys as reg export writes them, or nothing
# if there is no such key.
registry_export() {
    rm -f "$WINEPREFIX/drive_c/export.reg"
    timeout 30 "$wine" reg export "$1" 'C:\export.reg' /y >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$WINEPREFIX/drive_c/export.reg" | tr -d '\r'
}
