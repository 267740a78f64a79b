# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the project's scripts before anything else, a cd above all: the script's own path
# $self and its usage, the Debian release this machine runs, and Debian's packages.

# shellcheck disable=SC2034 # for the scripts that source this
self=$(realpath "$0") # now: a cd would leave a relative $0 behind

# usage: the comment at the top of the script, from below the licence line to the first line
# of code, on standard error; exits with status 2.
usage() {
    sed -n '/^# SPDX-License-Identifier/,/^[^#]/{/^# SPDX/d;/^#/s/^# \{0,1\}//p}' "$self" >&2
    exit 2
}

# Debian 13's codename: the release whose Qt the Windows program and the web page are built from.
debian13=trixie

# is_debian13: whether this machine runs Debian 13.
is_debian13() {
    # shellcheck source=/dev/null
    [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = "$debian13" ]
}

# package_list LIST...: the packages those lists name, one a line; a list has a package a line,
# with comments from "#" and blank lines.
package_list() {
    sed -e 's/#.*//' -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$@"
}

# as_root COMMAND [ARGS...]: through sudo when not root.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# apt_get ARGS...: apt-get as root, asking nothing.
apt_get() {
    # env, not an assignment in front: sudo would drop it.
    as_root env DEBIAN_FRONTEND=noninteractive apt-get "$@"
}

# apt_install PACKAGE...: installs those packages (or .deb files, by path), without the ones
# they only recommend.
apt_install() {
    apt_get install -y -qq --no-install-recommends "$@"
}

# missing_packages PACKAGE...: those of the packages that are not installed, one a line.
missing_packages() {
    local pkg
    for pkg in "$@"; do
        # shellcheck disable=SC2016 # dpkg-query's field, not the shell's
        grep -q 'install ok installed' <<<"$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" ||
            echo "$pkg"
    done
}

# install_missing_packages PACKAGE...: installs those of the packages that are not installed
# yet, after updating apt's lists; does nothing when none is missing.
install_missing_packages() {
    local missing=()
    mapfile -t missing < <(missing_packages "$@")
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "Installing: ${missing[*]}"
    apt_get update -qq
    apt_install "${missing[@]}"
}
