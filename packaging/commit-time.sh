#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The time every build writes into what it makes: SOURCE_DATE_EPOCH as given, else that of the
# checkout's last commit, so that two builds of one commit, anywhere and at any hour, agree.
#   commit-time.sh              prints it (nothing outside a git checkout, with none given)
#   commit-time.sh COMMAND...   runs COMMAND with it in SOURCE_DATE_EPOCH
set -euo pipefail
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$(dirname "${BASH_SOURCE[0]}")" log -1 --format=%ct 2>/dev/null ||
        true)
fi
if [ $# -eq 0 ]; then
    [ -z "$SOURCE_DATE_EPOCH" ] || echo "$SOURCE_DATE_EPOCH"
    exit
fi
[ -z "$SOURCE_DATE_EPOCH" ] || export SOURCE_DATE_EPOCH
exec "$@"
