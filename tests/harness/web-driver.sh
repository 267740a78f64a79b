#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the libraries of tests/web/driver/package.json (or of FOLDER's, relative to the
# checkout: bench/lighthouse, say), as its package-lock.json pins them (each by version and
# checksum, with no install scripts run), into
# ~/.cache/cell-structure/web-<FOLDER's name>-<hash of the lock>/node_modules; prints that
# folder. Does nothing but print it when it is there already. Needs nodejs and npm.
#   web-driver.sh [FOLDER]
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib.sh"
cd "$(dirname "$self")/../.."
[ $# -le 1 ] || usage
packages=${1:-tests/web/driver}

cache=${CELL_STRUCTURE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cell-structure}
hash=$(cat "$packages/package.json" "$packages/package-lock.json" | sha256sum | cut -c1-16)
folder=$cache/web-${packages##*/}-$hash
if [ ! -d "$folder/node_modules" ]; then
    mkdir -p "$cache"
    work=$(mktemp -d "$cache/web-${packages##*/}.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    cp "$packages/package.json" "$packages/package-lock.json" "$work/"
    # npm's own cache and logs in the folder too: a fresh home may have no ~/.npm.
    (cd "$work" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error \
        --cache "$work/.npm" >&2)
    rm -rf "$work/.npm"
    mv -T "$work" "$folder"
    trap - EXIT
fi
echo "$folder"
