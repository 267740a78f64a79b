# SPDX-License-Identifier: MIT
# Sourced by the scripts that build Qt for another platform from Debian's own qt6-base source,
# with the host's Qt tools, into a cache outside the checkout: one folder per platform, Qt
# version and options, made again only when missing.

# qt_cached PLATFORM VERSION HASH: sets $prefix and $stamp; when that Qt is built already,
# prints its folder and ends the script.
qt_cached() {
    local cache=${CELL_STRUCTURE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cell-structure}
    prefix=$cache/qt-$1-${2//[^0-9A-Za-z.]/_}-$3
    # Written last: a half-built Qt is never taken for the cache.
    stamp=$prefix/.complete
    if [ -f "$stamp" ]; then
        echo "$prefix"
        exit 0
    fi
}

# build_qt WHAT CMAKE_OPTIONS...: configures the source in $source for $prefix with those
# options, builds and installs it (CELL_JOBS jobs, all cores unless set), stamps it and prints
# its folder. Needs $work (processes.sh).
build_qt() {
    local what=$1 start configured
    shift
    start=$SECONDS
    cmake -S "$source" -B "$work/build" -G Ninja -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
        -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$work/configure.log" 2>&1 ||
        { tail -40 "$work/configure.log" >&2; exit 1; }
    configured=$SECONDS
    cmake --build "$work/build" --parallel "${CELL_JOBS:-$(nproc)}" >"$work/build.log" ||
        { grep -B2 -A20 -m3 'FAILED\|error:' "$work/build.log" >&2; exit 1; }
    cmake --install "$work/build" >/dev/null
    touch "$stamp"
    echo "Qt for $what: configure $((configured - start)) s," \
        "build and install $((SECONDS - configured)) s" >&2
    echo "$prefix"
}
