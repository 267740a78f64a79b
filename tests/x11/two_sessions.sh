#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two X sessions of tests/harness/x-session.sh at once, each with a /tmp of its own, as two Debian 13
# runs side by side have, while both share the machine's abstract X sockets: each must come up
# on a display of its own, and its clients must reach its own server. Each session marks its
# server's root window and, once both are up, must read its own mark back; neither server may
# let in a client without its session's cookie.
# Needs user namespaces for the private /tmp: where there are none (in a chroot), it is skipped.
set -euo pipefail
checkout=$(realpath "$(dirname "$0")/../..")
unshare --map-root-user --mount true 2>/dev/null ||
    { echo "no user namespaces here: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# session NAME: a session in a /tmp of its own that marks its server with NAME and prints its
# display and the mark it reads back after the other session has had time to mark too.
# A checkout under /tmp is bound back to its place in the new one.
session() {
    # shellcheck disable=SC2016 # expanded by the session's own shells
    unshare --map-root-user --mount bash -c '
        mount --rbind /tmp /mnt
        mount -t tmpfs tmpfs /tmp
        case $0 in /tmp/*)
            mkdir -p "$0"
            mount --rbind "/mnt/${0#/tmp/}" "$0" ;;
        esac
        "$0/tests/harness/x-session.sh" -- bash -c "
            xprop -root -f CELL_SESSION 8s -set CELL_SESSION $1
            XAUTHORITY=/dev/null xprop -root >/dev/null 2>&1 && echo \"open to a client without its cookie\"
            sleep 3
            echo \"\$DISPLAY \$(xprop -root CELL_SESSION)\""' "$checkout" "$1" \
        >"$work/$1" 2>&1
}
session first &
first=$!
session second &
second=$!
status=0
wait "$first" || status=1
wait "$second" || status=1
cat "$work/first" "$work/second"
[ "$status" = 0 ] || { echo "a session failed" >&2; exit 1; }
for name in first second; do
    grep -qx ":[0-9]* CELL_SESSION(STRING) = \"$name\"" "$work/$name" ||
        { echo "the $name session did not read its own server's mark" >&2; exit 1; }
done
! grep -q 'open to a client without its cookie' "$work/first" "$work/second" ||
    { echo "a session's server lets in a client without the session's cookie" >&2; exit 1; }
[ "$(head -n1 "$work/first" | cut -d' ' -f1)" != "$(head -n1 "$work/second" | cut -d' ' -f1)" ] ||
    { echo "both sessions on one display" >&2; exit 1; }
echo "two sessions apart"
