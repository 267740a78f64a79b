#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test suite on Debian 13 "trixie", in a chroot of its own beside this Debian 12 machine.
#
#   debian13.sh test [--keep-page] [DEB]
#       makes the chroot if it is missing, clones this checkout into it (uncommitted changes
#       to tracked files included) and runs "tools/dev.sh test" there as a user of its own
#       (the Windows build included unless CELL_WINDOWS=OFF);
#       with DEB, also installs that package there, opens its window and removes it again;
#       with --keep-page, copies the web page it built into this checkout's build-web/, as
#       tools/dev.sh web leaves it
#   debian13.sh run COMMAND [ARGS...]
#       the same, but runs COMMAND in the clone instead
# Each run has a clone of its own, removed when it ends.
# CELL_REVISION=REV clones that revision instead of the working tree.
#
# The chroot is made with mmdebstrap from the mirror this machine's apt sources name, and is
# kept in ${CELL_STRUCTURE_CACHE:-~/.cache/cell-structure}/debian13-ARCH. Remove that folder to
# have it made again. Needs root (sudo when not root).
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" # before the cd, which a relative $0 would not survive
cd "$(dirname "$self")/.."
deb="" keep_page="" arguments=("$@")
mode=${1:-}
case $mode in
test)
    shift
    [ "${1:-}" != --keep-page ] || { keep_page=1 && shift; }
    [ $# -le 1 ] || usage
    [ $# -lt 1 ] || deb=$(realpath "$1")
    command=(bash -c 'echo "Debian $(cat /etc/debian_version) in the chroot, as $(id -un)," \
            "umask $(umask), LANG=${LANG:-(none)}" &&
        CELL_WINDOWS=$0 CELL_REPOSITORY_CHROOT=OFF tools/dev.sh test' "${CELL_WINDOWS:-ON}")
    ;;
run)
    [ $# -ge 2 ] || usage
    shift
    command=("$@")
    ;;
*) usage ;;
esac

if [ "$(id -u)" -ne 0 ]; then
    # The cache folder is the user's: made here, as root it would be root's, and the user's
    # own tools could not keep anything beside the chroot in it.
    mkdir -p "${CELL_STRUCTURE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cell-structure}"
    exec sudo --preserve-env=CELL_STRUCTURE_CACHE,CELL_REVISION,CELL_WINDOWS \
        "$self" "${arguments[@]}"
fi

suite=$debian13
arch=$(dpkg --print-architecture)
cache=${CELL_STRUCTURE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cell-structure}
root=$cache/debian13-$arch
user=pupil # the chroot's own user: not root, and not the host's Orca user either

. tools/debian-sources.sh
# The mirror of the machine's own "debian" and "debian-security" archives, as apt knows them:
# the suite and its updates from the first, the security updates from the second.
mirrors() {
    local uri release main='' security=''
    while read -r uri release; do
        case $release in
        *-security) security=${security:-$uri} ;;
        *-*) ;;
        *) main=${main:-$uri} ;;
        esac
    done < <(debian_mirrors)
    [ -n "$main" ] || { echo "${0##*/}: no Debian mirror in the apt sources" >&2; exit 1; }
    echo "deb $main $suite main"
    echo "deb $main $suite-updates main"
    [ -z "$security" ] || echo "deb $security $suite-security main"
}

make_chroot() {
    install_missing_packages mmdebstrap
    local packages mirror_lines
    packages=$(package_list tools/debian-packages.txt | paste -sd,)
    mapfile -t mirror_lines < <(mirrors)
    echo "Making the Debian 13 chroot in $root (${mirror_lines[0]})"
    mkdir -p "$cache"
    rm -rf "$root.new"
    # Made aside and moved into place whole: a half-made chroot is never taken for a cache.
    mmdebstrap --quiet --variant=apt --include="git,ca-certificates,locales,$packages" \
        --customize-hook="chroot \"\$1\" useradd --create-home --shell /bin/bash $user" \
        "$suite" "$root.new" "${mirror_lines[@]}"
    mv "$root.new" "$root"
}

[ -d "$root" ] || make_chroot
# The user may do nothing as root: what needs root (the packages the suite needs, the package
# under test installed and removed) is done from here. (Chroots made before had it.)
rm -f "$root/etc/sudoers.d/$user"

# The certificate authorities this machine trusts besides Debian's own (a site's, or that of a
# proxy that looks into its https traffic), trusted in the chroot too: the page's test takes
# its browser driver from the npm registry.
local_cas=/usr/local/share/ca-certificates
if ! diff -r "$local_cas" "$root$local_cas" >/dev/null 2>&1; then
    rm -rf "${root:?}$local_cas"
    mkdir -p "$root$local_cas"
    [ ! -d "$local_cas" ] || cp -r "$local_cas/." "$root$local_cas/"
    chroot "$root" update-ca-certificates --fresh >/dev/null
fi

# The checkout as it stands, uncommitted changes to tracked files included, or CELL_REVISION:
# cloned into a folder of this run's own, so that runs side by side keep apart, and removed
# again at the end. The first free of runs/1, runs/2…: one run at a time has the same paths as
# the one before, whose compiled files ccache then gives back (the tests name their paths).
# (One run at a time takes its snapshot: "git stash create" locks the index, and a second one
# beside it would stop at the lock.)
exec {git_lock}<"$(git rev-parse --git-common-dir)"
flock "$git_lock"
snapshot=${CELL_REVISION:-$(git stash create)}
snapshot=${snapshot:-HEAD}
home=$root/home/$user
mkdir -p "$home/runs"
n=1
until mkdir "$home/runs/$n" 2>/dev/null; do
    [ -d "$home/runs/$n" ] || { echo "${0##*/}: cannot make $home/runs/$n" >&2; exit 1; }
    n=$((n + 1))
done
run=$home/runs/$n
package=$root/root/package-$n.deb
trap 'rm -rf "$run" "$package"' EXIT
git clone --quiet --no-checkout . "$run/cell-structure"
git -C "$run/cell-structure" fetch --quiet "$PWD" "$snapshot"
git -C "$run/cell-structure" checkout --quiet --detach FETCH_HEAD
exec {git_lock}<&-
# What tools/dev.sh would install where it is missing, from the lists of the clone as made, is
# installed as root from here (see below).
lists=("$run"/cell-structure/tools/debian-packages.txt "$run"/cell-structure/tools/web/debian-packages.txt
    "$run"/cell-structure/tests/harness/{browsers,webkit}.txt)
[ "${CELL_WINDOWS:-}" = OFF ] || lists+=("$run"/cell-structure/tools/windows/debian-packages.txt)
missing=()
while read -r name; do
    # shellcheck disable=SC2016 # dpkg-query's field, not the shell's
    grep -q 'install ok installed' <<<"$(dpkg-query --admindir="$root/var/lib/dpkg" \
        -W -f='${Status}' "$name" 2>/dev/null)" || missing+=("$name")
done < <(package_list "${lists[@]}" | sort -u)
# The package under test where the user cannot change it before root installs it.
[ -z "$deb" ] || install -m 0644 "$deb" "$package"
# This run's folder alone: a run beside it may still be cloning into its own as root, and git
# refuses a repository that another user owns.
chown -R "$(stat -c %u:%g "$home")" "$run"

# In a mount and PID namespace of its own: the mounts go, and every process started inside
# is killed, when the run ends however it ends. The user comes in as a newcomer does, from a
# login shell: the system's umask for users (0002) and no locale set. Of the devices, only those
# the suite uses: no disk, no terminal or GPU of the machine's.
# shellcheck disable=SC2016 # expanded by the namespace's own shell
unshare --mount --propagation private --pid --fork --kill-child -- bash -euo pipefail -c '
root=$1 user=$2 checkout=$3 missing=$4 deb=$5
shift 5
mount -t tmpfs -o mode=0755,nosuid tmpfs "$root/dev"
for device in null zero full random urandom tty; do
    touch "$root/dev/$device"
    mount --bind "/dev/$device" "$root/dev/$device"
done
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
as_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
as_user() { chroot "$root" su --login -c "cd \"\$0\" && \"\$@\"" -- "$user" "$checkout" "$@"; }
if [ -n "$missing" ]; then
    echo "Installing in the chroot: $missing"
    as_root apt-get update -qq
    # shellcheck disable=SC2086 # the package names, one word each
    as_root apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
as_user "$@"
[ -n "$deb" ] || exit 0
# The package as an administrator installs it, its window opened by the user, and removed.
echo "Installing $deb in the chroot"
as_root apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
status=0
as_user tests/harness/check-installed.sh --window || status=$?
as_root apt-get remove -y -qq cell-structure >/dev/null
left=$(as_root dpkg -L cell-structure 2>/dev/null || true)
if [ -n "$left" ] || [ -e "$root/usr/bin/cell-structure" ]; then
    echo "FAIL: still installed after removal: $left" >&2
    exit 1
fi
[ "$status" -ne 0 ] || echo "The package: installed, its window opened, removed again"
exit "$status"
' debian13 "$root" "$user" "${run#"$root"}/cell-structure" "${missing[*]}" "${deb:+${package#"$root"}}" \
    "${command[@]}"

# The page the suite built there, for this machine's own screen reader to read (tools/dev.sh).
if [ -n "$keep_page" ]; then
    mkdir -p build-web
    for page in "$run"/cell-structure/build-web/cell-structure-*-web; do
        [ -d "$page" ] || continue
        rm -rf "build-web/${page##*/}"
        cp -r "$page" build-web/
        chown -R "$(stat -c %u:%g .)" build-web
        echo "The web page Debian 13 built and tested: build-web/${page##*/}"
    done
fi
