#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command with the desktop's accessibility bus up on the current session bus and Qt's
# bridge to it switched on, as when a screen reader runs; stops the bus again afterwards.
#   with-accessibility-bus.sh COMMAND [ARGS...]
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib.sh"
[ $# -gt 0 ] || usage
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/processes.sh"

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=($!)
wait_for dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
