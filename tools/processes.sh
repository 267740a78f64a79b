# SPDX-License-Identifier: MIT
# Sourced by the project's scripts: a scratch folder $work and the processes listed in $pids,
# both gone when the script exits, and wait_for.

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
# A signal ends the script through its exit trap.
trap 'exit 143' TERM INT HUP

# Waits, up to 15 s, for a command to succeed; after that, says what it waited for and fails.
wait_for() {
    local tries=0
    until "$@" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || { echo "${0##*/}: gave up waiting for: $*" >&2; return 1; }
        sleep 0.05
    done
}
