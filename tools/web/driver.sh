#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the libraries of tests/web/driver/package.json, as its package-lock.json pins them
# (each by version and checksum, with no install scripts run), into
# ~/.cache/cell-structure/web-driver-<hash of the lock>/node_modules; prints that folder.
# Does nothing but print it when it is there already. Needs nodejs and npm.
set -euo pipefail
cd "$(dirname "$0")/../.."

cache=${CELL_STRUCTURE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cell-structure}
hash=$(cat tests/web/driver/package.json tests/web/driver/package-lock.json | sha256sum |
    cut -c1-16)
folder=$cache/web-driver-$hash
if [ ! -d "$folder/node_modules" ]; then
    mkdir -p "$cache"
    work=$(mktemp -d "$cache/web-driver.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    cp tests/web/driver/package.json tests/web/driver/package-lock.json "$work/"
    # npm's own cache and logs in the folder too: a fresh home may have no ~/.npm.
    (cd "$work" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error \
        --cache "$work/.npm" >&2)
    rm -rf "$work/.npm"
    mv -T "$work" "$folder"
    trap - EXIT
fi
echo "$folder"
