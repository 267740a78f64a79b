#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A private X session for the tests and the screenshots: a session bus, Xvfb on a display it
# picks itself and openbox, with the caller's desktop variables cleared so that nothing of a
# real desktop reaches in or scales the window. Everything it starts it stops again, by PID.
#
#   x-session.sh [OPTIONS] -- COMMAND [ARGS...]
#       runs COMMAND in the session and exits with its status
#   x-session.sh [OPTIONS] --serve
#       prints the session's environment, "-NAME" for each variable to clear and NAME=VALUE
#       for each to set, then "ready"; keeps the session until its standard input closes
# OPTIONS: --unfocused  openbox gives new windows no focus: a program must ask for it itself
#          --screen WxHxD  the screen (default 2048x2112x24: room for the tall window at scale 3)
# Needs the packages under "tests that drive the real program" in tools/debian-packages.txt.
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

unfocused= serve= screen=2048x2112x24
while [ $# -gt 0 ]; do
    case $1 in
    --unfocused) unfocused=1 ;;
    --serve) serve=1 ;;
    --screen)
        [ $# -ge 2 ] || usage
        screen=$2
        shift
        ;;
    --) shift && break ;;
    *) usage ;;
    esac
    shift
done
[ -n "$serve" ] || [ $# -gt 0 ] || usage

. "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

. "$(dirname "${BASH_SOURCE[0]}")/desktop-variables.sh"
cleared=("${desktop_variables[@]}")
unset "${cleared[@]}"
mkdir -m 700 "$work/runtime" "$work/config"
# openbox, with this config home, reads only the system-wide configuration and its Alt+F4.
# The window title is Cyrillic: the X tools must read and write UTF-8.
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config LC_ALL=C.UTF-8

# The first display that no server holds, chosen while no other session chooses, and held
# until the server takes clients: two servers that start at once may otherwise take the same
# display, and the session whose server then ends takes the other's display with it. A
# display whose socket or lock file is there is passed over; one that a server holds without
# them (its socket file removed) makes Xvfb stop at once, and the next is tried.
# -displayfd writes the number once the server takes clients; a client then has to get in.
# A server also listens on the display's abstract socket, @/tmp/.X11-unix/XN, which clients
# try first and which a server in another mount namespace (another Debian 13 run's chroot), or
# one still ending after its files went, may hold while this /tmp shows nothing: a display
# whose abstract socket is listed is passed over too, and the one chosen must turn out to be
# held by this session's server, or the next is tried.
# abstract_holders N: the inodes of the sockets bound to display N's abstract name.
abstract_holders() {
    awk -v name="@/tmp/.X11-unix/X$1" '$8 == name { print $7 }' /proc/net/unix 2>/dev/null
}
# holds_own_display N PID: display N's abstract socket, if there is one, is the process PID's.
holds_own_display() {
    local inodes inode
    inodes=$(abstract_holders "$1")
    [ -n "$inodes" ] || return 0
    for inode in $inodes; do
        find "/proc/$2/fd" -lname "socket:\[$inode\]" 2>/dev/null | grep -q . && return 0
    done
    return 1
}
exec {x_lock}</tmp
flock "$x_lock"
display=0
while :; do
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] ||
        [ -n "$(abstract_holders "$display")" ]; do
        display=$((display + 1))
    done
    # (The server does not keep the lock: it would hold it as long as it runs.)
    Xvfb ":$display" -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" \
        2>"$work/xvfb.log" {x_lock}<&- &
    xvfb=$!
    pids+=("$xvfb")
    tries=0
    until [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || { echo "${0##*/}: Xvfb :$display did not come up" >&2; exit 1; }
        sleep 0.05
    done
    if [ -s "$work/display" ]; then
        # The server must answer its clients. Under load on two cores, a session's window
        # manager once found no server at a display whose Xvfb had said it was ready and still
        # ran: such a display is left, said so, and the next one tried.
        if ! holds_own_display "$display" "$xvfb"; then
            echo "${0##*/}: another server holds :$display's abstract socket;" \
                "trying the next display" >&2
        elif DISPLAY=":$display" wait_for xprop -root; then
            break
        else
            echo "${0##*/}: Xvfb :$display is up but takes no client; trying the next display" >&2
        fi
        kill "$xvfb" 2>/dev/null || true
    fi
    wait "$xvfb" || true
    display=$((display + 1))
    [ "$display" -lt 64 ] || { cat "$work/xvfb.log" >&2; exit 1; }
done
exec {x_lock}<&-
export DISPLAY=":$(head -n1 "$work/display")"

# After the server: what the bus starts on demand (the accessibility bus, its registry, which
# makes key events) inherits its DISPLAY.
dbus-daemon --session --nofork --print-address=1 >"$work/bus" 2>"$work/bus.log" &
pids+=($!)
wait_for test -s "$work/bus"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

wm=(openbox --sm-disable)
if [ -n "$unfocused" ]; then
    grep -q '<focusNew>yes</focusNew>' /etc/xdg/openbox/rc.xml ||
        { echo "x-session: openbox's rc.xml has no <focusNew>yes</focusNew>" >&2; exit 1; }
    sed 's|<focusNew>yes</focusNew>|<focusNew>no</focusNew>|' /etc/xdg/openbox/rc.xml >"$work/rc.xml"
    wm+=(--config-file "$work/rc.xml")
fi
# Under load on two cores, openbox has at times failed to open a display that had just taken a
# client (the first runs of the Debian 13 suite with the WebKit and signing tests beside the
# others, once in some forty sessions): it is started again, a few times, before the session
# fails with both logs and whether the server still ran.
for attempt in 1 2 3; do
    "${wm[@]}" >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    pids+=("$wm_pid")
    tries=0
    until wmctrl -m >/dev/null 2>&1; do
        tries=$((tries + 1))
        kill -0 "$wm_pid" 2>/dev/null && [ "$tries" -lt 300 ] || break
        sleep 0.05
    done
    wmctrl -m >/dev/null 2>&1 && break
    echo "${0##*/}: openbox did not come up on $DISPLAY (attempt $attempt):" \
        "$(cat "$work/openbox.log")" >&2
    kill "$wm_pid" 2>/dev/null || true
    if [ "$attempt" = 3 ]; then
        kill -0 "$xvfb" 2>/dev/null || echo "${0##*/}: Xvfb $DISPLAY has ended" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.5
done

if [ -n "$serve" ]; then
    printf -- '-%s\n' "${cleared[@]}"
    for name in DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR XDG_CONFIG_HOME LC_ALL; do
        printf '%s=%s\n' "$name" "${!name}"
    done
    echo ready
    # In the background, so that a TERM is handled at once and not after the next input.
    cat <&0 >/dev/null & # the explicit <&0: a background job would get /dev/null
    wait $! || true
    exit 0
fi

set +e
"$@"
status=$?
set -e
exit "$status"
