#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A private Wayland session for the tests: a headless sway with a configuration of the caller's,
# drawing into memory, with the caller's desktop variables cleared so that nothing of a real
# desktop reaches in, and no X server to fall back to. Everything it starts it stops again, by PID.
#
#   wayland-session.sh --config FILE -- COMMAND [ARGS...]
#       runs COMMAND in the session (WAYLAND_DISPLAY and SWAYSOCK set) and exits with its status
#
# sway refuses to run as root: run as root, the script runs sway as the user nobody, and COMMAND
# as root, wherever it is (a checkout in root's 0700 home included).
# Needs the packages under "the program as a native Wayland client" in tools/debian-packages.txt.
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib.sh"

config=
while [ $# -gt 0 ]; do
    case $1 in
    --config)
        [ $# -ge 2 ] || usage
        config=$2
        shift
        ;;
    --) shift && break ;;
    *) usage ;;
    esac
    shift
done
[ -n "$config" ] && [ $# -gt 0 ] || usage

. "$(dirname "${BASH_SOURCE[0]}")/../../tools/processes.sh"

# Beside a real desktop's: an X server to fall back to, and the compositor's and keyboard's own.
. "$(dirname "${BASH_SOURCE[0]}")/desktop-variables.sh"
cleared=("${desktop_variables[@]}" DISPLAY WAYLAND_SOCKET SWAYSOCK I3SOCK
    QT_WAYLAND_SHELL_INTEGRATION QT_WAYLAND_DISABLE_WINDOWDECORATION QT_WAYLAND_DECORATION
    XKB_DEFAULT_LAYOUT XKB_DEFAULT_VARIANT XKB_DEFAULT_OPTIONS XKB_DEFAULT_MODEL
    XKB_DEFAULT_RULES)
unset "${cleared[@]}"

# sway's runtime folder holds its sockets; the clients have one of their own, and name sway's
# Wayland socket by its full path. As root, sway alone is nobody, with a scratch home (nobody's
# does not exist) for its caches; root's clients reach nobody's sockets as root reaches any file.
as_user=()
mkdir -m 700 "$work/sway-runtime" "$work/config"
cp "$config" "$work/sway.config"
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups --)
    mkdir -m 700 "$work/home"
    chown -R nobody: "$work"
fi
mkdir -m 700 "$work/runtime"
# sway, with this config home, reads no configuration but the caller's. The window title is
# Cyrillic: the tools must read and write UTF-8.
export XDG_CONFIG_HOME=$work/config LC_ALL=C.UTF-8
export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman

# setpriv execs: the PID is sway's own, and names its IPC socket.
if [ ${#as_user[@]} -gt 0 ]; then
    XDG_RUNTIME_DIR=$work/sway-runtime HOME=$work/home "${as_user[@]}" \
        sway --config "$work/sway.config" >"$work/sway.log" 2>&1 &
else
    XDG_RUNTIME_DIR=$work/sway-runtime sway --config "$work/sway.config" >"$work/sway.log" 2>&1 &
fi
sway=$!
export XDG_RUNTIME_DIR=$work/runtime
pids+=($sway)
exec 3>&2 # wait_for silences what it waits on; a sway that ended must still be told
sway_running() {
    kill -0 "$sway" 2>/dev/null ||
        { echo "wayland-session: sway ended at start:" >&3; cat "$work/sway.log" >&3; exit 1; }
}
# Its IPC answers once the configuration is applied and the compositor takes clients.
ipc_socket() {
    sway_running
    local socket
    for socket in "$work"/sway-runtime/sway-ipc.*."$sway".sock; do
        if [ -S "$socket" ] && SWAYSOCK=$socket swaymsg -t get_outputs; then
            SWAYSOCK=$socket
            return 0
        fi
    done
    return 1
}
wait_for ipc_socket
# The one socket besides its lock file in sway's fresh runtime folder.
WAYLAND_DISPLAY=
for socket in "$work"/sway-runtime/wayland-*; do
    if [ -S "$socket" ]; then WAYLAND_DISPLAY=$socket; fi
done
[ -n "$WAYLAND_DISPLAY" ] ||
    { echo "wayland-session: sway made no Wayland socket in $work/sway-runtime" >&2; exit 1; }
export SWAYSOCK WAYLAND_DISPLAY

exec 3>&-

set +e
"$@"
status=$?
set -e
exit "$status"
