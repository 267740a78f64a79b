#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A private X session for the tests and the screenshots: a session bus, Xvfb on a display it
# picks itself, open to this session's cookie alone, and openbox, with the caller's desktop variables cleared so that nothing of a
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
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib.sh"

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

. "$(dirname "${BASH_SOURCE[0]}")/../../tools/processes.sh"

. "$(dirname "${BASH_SOURCE[0]}")/desktop-variables.sh"
cleared=("${desktop_variables[@]}")
unset "${cleared[@]}"
mkdir -m 700 "$work/runtime" "$work/config"
# openbox, with this config home, reads only the system-wide configuration and its Alt+F4.
# The window title is Cyrillic: the X tools must read and write UTF-8.
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config LC_ALL=C.UTF-8

# Xvfb takes the first free display and says which once it takes clients (-displayfd). It
# listens on the display's abstract socket alone (-nolisten unix: no socket file), which clients
# try first: abstract names are one for the whole machine, while socket files are per /tmp, and
# a server in another mount namespace (another Debian 13 run's chroot, or the sessions of
# x_sessions_apart) holds its abstract socket while this /tmp shows nothing of it. With a
# socket file too, Xvfb took such a display and this session's clients reached the other
# server through the abstract name. Only a client with this session's cookie gets in. The
# server loads every cookie of its file when it starts, whatever display it is filed under;
# the clients find it under the display taken. No reset: by default the server starts afresh
# each time its last client leaves, and a client that comes meanwhile is turned away, as
# openbox was when the probe below had just left (7 sessions in 180, three at a time on two
# busy cores; none with -noreset).
export XAUTHORITY=$work/xauthority
: >"$XAUTHORITY"
cookie=$(mcookie)
xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
Xvfb -displayfd 3 -auth "$XAUTHORITY" -noreset -screen 0 "$screen" -nolisten tcp -nolisten unix \
    3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
pids+=("$xvfb")
tries=0
until [ -s "$work/display" ]; do
    tries=$((tries + 1))
    if ! kill -0 "$xvfb" 2>/dev/null || [ "$tries" -ge 300 ]; then
        echo "${0##*/}: Xvfb did not come up:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
export DISPLAY=":$(head -n1 "$work/display")"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"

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
"${wm[@]}" >"$work/openbox.log" 2>&1 &
wm_pid=$!
pids+=("$wm_pid")
tries=0
until wmctrl -m >/dev/null 2>&1; do
    tries=$((tries + 1))
    if ! kill -0 "$wm_pid" 2>/dev/null || [ "$tries" -ge 300 ]; then
        echo "${0##*/}: openbox did not come up on $DISPLAY: $(cat "$work/openbox.log")" >&2
        echo "${0##*/}: a client on $DISPLAY now: $(xprop -root 2>&1 | head -n 2)" >&2
        kill -0 "$xvfb" 2>/dev/null || echo "${0##*/}: Xvfb $DISPLAY has ended" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done

if [ -n "$serve" ]; then
    printf -- '-%s\n' "${cleared[@]}"
    for name in DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR XDG_CONFIG_HOME LC_ALL; do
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
