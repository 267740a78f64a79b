#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One entry point for a fresh Debian machine:
#   tools/dev.sh run   install what is missing, build, start the program
#   tools/dev.sh test  install what is missing, build, run every test (release, then sanitizers),
#                      then all of that again on Debian 13 (tools/debian13.sh), with the
#                      Windows build under Wine (unless CELL_WINDOWS=OFF) and the web page in
#                      Chromium, Firefox ESR and WebKitGTK added, and that page heard through
#                      Orca here too; on Debian 13 itself, all of it there
#   tools/dev.sh windows  install what is missing, cross-build the Windows program, its zip, its
#                         installer and its MSI into build-windows/ (tools/windows/build.sh), on Debian
#                         13 or else in tools/debian13.sh's chroot
#   tools/dev.sh web   install what is missing, build the web page and its zip into build-web/
#                      (tools/web/build.sh), on Debian 13 or else in tools/debian13.sh's chroot
#   tools/dev.sh repository  install what is missing, build the .deb and the RPM and make from
#                      them the school's signed apt and rpm-md repositories in build-repository/
#                      (tools/repository.sh: the key from CELL_REPO_KEY, its passphrase from
#                      the file CELL_REPO_PASSWORD_FILE names)
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$(dirname "$self")/.."

# Without a UTF-8 locale (none set, as on a minimal system, or one named that this system has
# not generated) CPack's archiver cannot name a file under a folder with Cyrillic letters,
# makensis takes no such path, and Qt warns of the C locale: then C.UTF-8.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8

# ccache (the build uses it where it is installed) takes the checkout's paths as relative, so a
# fresh clone anywhere reuses what another compiled; in a debug build's objects the working
# folder is then that of the clone that compiled them first.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

# install_missing [LIST...]: the packages of tools/debian-packages.txt and of the lists given.
install_missing() {
    local wanted=() i
    mapfile -t wanted < <(package_list tools/debian-packages.txt "$@")
    # A Node.js from elsewhere (NodeSource's) brings an npm of its own, and conflicts with Debian's.
    if command -v npm >/dev/null; then
        for i in "${!wanted[@]}"; do [ "${wanted[i]}" != npm ] || unset 'wanted[i]'; done
    fi
    install_missing_packages "${wanted[@]}"
}

trixie=
if is_debian13; then trixie=1; fi

# The Windows program and the web page are built from Debian 13's Qt, so they are made and
# tested there (on Debian 12: in the Debian 13 run below); the Windows program unless
# CELL_WINDOWS=OFF. The build itself finds whether this machine can make it.
windows_packages=() web_packages=() windows_option=()
if [ "$trixie" ]; then
    [ "${CELL_WINDOWS:-}" = OFF ] || windows_packages=(tools/windows/debian-packages.txt)
    web_packages=(tools/web/debian-packages.txt tests/harness/browsers.txt tests/harness/webkit.txt)
    [ -z "${CELL_WINDOWS:-}" ] || windows_option=(-DCELL_WINDOWS="$CELL_WINDOWS")
fi

# in_debian13 COMMAND FILES...: on Debian 12, runs "tools/dev.sh COMMAND" in the Debian 13
# chroot and brings back the files it made that the globs FILES (under build-COMMAND/) name.
in_debian13() {
    local what=$1 out=build-$1
    shift
    # The first run makes the chroot if need be.
    tools/debian13.sh run true
    mkdir -p "$out"
    # shellcheck disable=SC2206 # the globs are to be expanded there
    tools/debian13.sh run bash -c 'tools/dev.sh "$0" >&2 && cd "build-$0" && shopt -s nullglob &&
        files=($@) && tar -c "${files[@]}"' "$what" "$@" >"$out/$what.tar.part"
    # As the caller's own files, not the chroot user's.
    tar -C "$out" --no-same-owner --no-same-permissions -xf "$out/$what.tar.part"
    rm "$out/$what.tar.part"
}

# build PRESET [TARGET]: the whole tree, or just the one target.
build() {
    cmake --preset "$1" "${windows_option[@]}" >/dev/null
    cmake --build --preset "$1" -j "$(nproc)" ${2:+--target "$2"}
}

case "${1:-}" in
run)
    install_missing
    build release cell-structure # the program alone: tests and benchmarks wait for "test"
    exec ./build/cell-structure
    ;;
test)
    # On Debian 12 the browsers too, for Orca 43 in the page that the Debian 13 run makes.
    install_missing "${windows_packages[@]}" "${web_packages[@]}" tests/harness/browsers.txt
    build release
    # On Debian 13, whose Qt the page is built from, the page in the browsers too (ctest -L web).
    ctest --preset release
    # The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
    build sanitize
    ctest --preset sanitize
    # Then on Debian 13 too, where this build's .deb is also installed and removed again.
    # In that chroot, or on Debian 13 itself, the suite above was already Debian 13's.
    if [ ! "$trixie" ]; then
        cpack -G DEB --config build/CPackConfig.cmake -B build/packages >/dev/null
        rm -rf build-web/cell-structure-*-web
        tools/debian13.sh test --keep-page \
            build/packages/cell-structure_*_"$(dpkg --print-architecture)".deb
        # The page that run built and kept here, heard through this Debian's Orca in both
        # browsers.
        tests/web/orca.sh build-web/cell-structure-*-web
    fi
    ;;
windows)
    if [ "$trixie" ]; then
        install_missing tools/windows/debian-packages.txt
        tools/windows/build.sh
    else
        # The chroot's build would see neither the certificate nor its password's file, and make
        # an unsigned release without a word.
        if [ -n "$(compgen -e | grep '^CELL_SIGN_' || true)" ]; then
            echo "${0##*/}: signing (CELL_SIGN_*) is done on Debian 13 itself, not in the chroot" \
                "of this Debian 12: run tools/dev.sh windows there" >&2
            exit 1
        fi
        rm -rf build-windows/cell-structure-*
        in_debian13 windows 'cell-structure-*'
        echo "Windows program:" build-windows/cell-structure-*
    fi
    ;;
web)
    if [ "$trixie" ]; then
        install_missing tools/web/debian-packages.txt
        tools/web/build.sh >/dev/null
    else
        rm -rf build-web/cell-structure-*-web*
        in_debian13 web 'cell-structure-*-web*'
        echo "Web page:" build-web/cell-structure-*-web*
    fi
    ;;
repository)
    # The key first: no build for a repository that would not be made.
    tools/repository.sh --check
    install_missing
    build release
    rm -rf build/packages/cell-structure[-_]*
    cpack -G 'DEB;RPM' --config build/CPackConfig.cmake -B build/packages >/dev/null
    . build/identity.sh
    tools/repository.sh build-repository \
        build/packages/cell-structure_"${version}"_"$(dpkg --print-architecture)".deb \
        build/packages/cell-structure-"$version"-1."$(uname -m)".rpm
    ;;
*) usage ;;
esac
