#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The school's repositories as its PCs use them, with a key made here and thrown away: made by
# tools/repository.sh from a 0.99 and this build's packages, an apt in a clean Debian installs
# cell-structure from the 0.99 one and upgrades it from the 1.00 one, and refuses a repository
# whose index changed by a byte or whose signature is gone; rpm accepts the signed RPM with the
# public key, and dnf reads 1.00 from the rpm-md repository and refuses it with its repomd.xml
# changed. No key, no repository.
#   check_repository.sh BUILD_DIR SOURCE_DIR CPACK VERSION
# The clean Debian is a chroot of this machine's own release made with mmdebstrap (with the
# program's dependencies, so that a run installs only the program), kept in
# ${CELL_STRUCTURE_CACHE:-~/.cache/cell-structure}/apt-test-*; each run works on a copy of it
# that goes with the run. apt and dnf run as root: through sudo when not root, and when sudo
# would ask for a password, that half is skipped (exit 77) with a word why.
# CELL_REPOSITORY_CHROOT=OFF leaves the apt half out (the Debian 13 run: the machine's run did it).
set -euo pipefail
umask 0002
export LC_ALL=C.UTF-8

if [ "${1:-}" = --as-root ]; then
    as_root_half=1
    shift
fi
build=$(realpath "$1")
source=$(realpath "$2")
cpack=$3
version=$4
# shellcheck source=tools/lib.sh
. "$source/tools/lib.sh"
. "$source/tools/debian-sources.sh"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect_refusal WHAT LOG PATTERN COMMAND...: COMMAND must fail and say PATTERN.
expect_refusal() {
    local what=$1 log=$2 pattern=$3
    shift 3
    if "$@" >"$log" 2>&1; then
        fail "$what: accepted"
        cat "$log" >&2
    elif ! grep -q -- "$pattern" "$log"; then
        fail "$what: refused, but not for «$pattern»:"
        cat "$log" >&2
    else
        echo "$what: refused:"
        { grep -e '^\(E\|W\|Err\|Error\):' -e "$pattern" "$log" || true; } | head -n 6 |
            sed 's/^/    /'
    fi
}

# --- the half as root: apt in a clean Debian, dnf -------------------------------------------
if [ -n "${as_root_half:-}" ]; then
    work=$5 cache=$6
    # chroot and its kin, where a caller's PATH (a user's, through no sudo) leaves them out.
    export PATH=$PATH:/usr/sbin:/sbin
    arch=$(dpkg --print-architecture)
    # shellcheck source=/dev/null
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    deb=$work/1.00/cell-structure_${version}_$arch.deb

    if [ "${CELL_REPOSITORY_CHROOT:-}" != OFF ]; then
        install_missing_packages mmdebstrap
        # The base: the mirror's suite with what the program depends on and recommends, made
        # with this build's package and that package purged again; kept for runs with the same
        # dependencies.
        needs=$(dpkg-deb --field "$deb" Depends Recommends)
        base=$cache/apt-test-$codename-$arch-$(sha256sum <<<"$needs $(debian_mirrors)" | cut -c1-12)
        if [ ! -d "$base" ]; then
            mirror_lines=()
            while read -r uri release; do
                [[ $release == *-security ]] || [[ $release == *-* ]] || \
                    mirror_lines+=("deb $uri $release main")
            done < <(debian_mirrors)
            [ ${#mirror_lines[@]} -gt 0 ] || { echo "FAIL: no Debian mirror in the apt sources" >&2; exit 1; }
            echo "Making a clean Debian $codename for apt in $base (${mirror_lines[0]})"
            rm -rf "$base.new"
            mkdir -p "$cache"
            # Only the repositories under test are known to its apt afterwards: no run fetches
            # the mirror's indexes.
            # shellcheck disable=SC2016 # the hooks' "$1" is the chroot, for mmdebstrap's shell
            mmdebstrap --quiet --variant=apt --include=ca-certificates \
                --customize-hook="copy-in $(printf %q "$deb") /tmp" \
                --customize-hook="chroot \"\$1\" apt-get install -y -q /tmp/${deb##*/} >/dev/null" \
                --customize-hook='chroot "$1" dpkg --purge cell-structure >/dev/null' \
                --customize-hook='chroot "$1" apt-get clean' \
                --customize-hook='rm -rf "$1"/etc/apt/sources.list "$1"/var/lib/apt/lists/* "$1"/tmp/*' \
                "$codename" "$base.new" "${mirror_lines[@]}"
            mv "$base.new" "$base"
        fi

        # run_in_root NAME COMMAND: runs COMMAND (a shell line) in the copy NAME of the base,
        # made on first use, in a mount namespace of its own: the served folder read-only at
        # /srv/cell-structure, no device but the few apt uses.
        served=$work/served
        run_in_root() {
            local root=$work/roots/$1
            if [ ! -d "$root" ]; then
                mkdir -p "$root"
                cp -a "$base/." "$root/"
            fi
            # shellcheck disable=SC2016 # expanded by the namespace's own shell
            unshare --mount --propagation private --pid --fork --kill-child -- bash -euo pipefail -c '
                root=$1 served=$2 key=$3 sources=$4
                shift 4
                mount -t proc proc "$root/proc"
                mount -t tmpfs -o mode=0755 tmpfs "$root/dev"
                for device in null zero random urandom; do
                    touch "$root/dev/$device"
                    mount --bind "/dev/$device" "$root/dev/$device"
                done
                mount -t tmpfs tmpfs "$root/tmp"
                mkdir -p "$root/srv/cell-structure" "$root/etc/apt/keyrings"
                mount --bind -o ro "$served" "$root/srv/cell-structure"
                install -m 0644 "$key" "$root/etc/apt/keyrings/cell-structure.asc"
                # The shipped sources file, its address set as the administrator sets it.
                sed "s|^URIs: .*|URIs: file:///srv/cell-structure/debian|" "$sources" \
                    >"$root/etc/apt/sources.list.d/cell-structure.sources"
                exec chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 \
                    DEBIAN_FRONTEND=noninteractive bash -c "$1"
            ' apt-test "$root" "$served" "$work/1.00/repository/debian/cell-structure.asc" \
                "$work/1.00/repository/debian/cell-structure.sources" "$2"
        }
        serve() { # REPOSITORY: what the school's mirror now holds
            rm -rf "$served"
            cp -a "$1" "$served"
        }
        installed() { # ROOT: the version installed there, or nothing
            run_in_root "$1" "dpkg-query -W -f '\${Version}' cell-structure 2>/dev/null || true"
        }

        serve "$work/0.99/repository"
        run_in_root school 'apt-get update -q && apt-get install -y -q cell-structure' \
            >"$work/apt-install.log" 2>&1 || { cat "$work/apt-install.log" >&2; fail "apt-get install from the 0.99 repository"; }
        [ "$(installed school)" = 0.99 ] || fail "installed from the 0.99 repository: «$(installed school)»"
        grep -E '^(Get|Setting up|Unpacking)' "$work/apt-install.log" | grep -e cell-structure
        serve "$work/1.00/repository"
        run_in_root school 'apt-get update -q && apt-get upgrade -y -q' \
            >"$work/apt-upgrade.log" 2>&1 || { cat "$work/apt-upgrade.log" >&2; fail "apt-get upgrade from the 1.00 repository"; }
        [ "$(installed school)" = "$version" ] ||
            fail "after the upgrade from the $version repository: «$(installed school)»"
        grep -E '^(Get|Setting up|Unpacking)' "$work/apt-upgrade.log" | grep -e cell-structure

        # A mirror that was tampered with: its index changed by one byte (every form of it, as
        # one who meant it would), or its signatures gone. apt refuses the update, and nothing
        # is installed.
        tampered=$work/tampered
        rm -rf "$tampered" && cp -a "$work/1.00/repository" "$tampered"
        index=$(echo "$tampered"/debian/dists/stable/main/binary-*/Packages)
        sed -i 's/^Package: cell-structure$/Package: cell-structurf/' "$index"
        gzip -9n <"$index" >"$index.gz"
        serve "$tampered"
        expect_refusal "apt-get update, Packages changed by a byte" "$work/apt-changed.log" \
            'Hash Sum mismatch\|File has unexpected size' \
            run_in_root changed 'apt-get update -q -o APT::Update::Error-Mode=any'
        rm -rf "$tampered" && cp -a "$work/1.00/repository" "$tampered"
        rm "$tampered"/debian/dists/stable/{InRelease,Release.gpg}
        serve "$tampered"
        expect_refusal "apt-get update, not signed" "$work/apt-unsigned.log" 'is not signed' \
            run_in_root unsigned 'apt-get update -q -o APT::Update::Error-Mode=any'
        for root in changed unsigned; do
            run_in_root "$root" 'apt-get install -y -q cell-structure' >>"$work/apt-$root.log" 2>&1 || true
            [ -z "$(installed "$root")" ] || fail "installed from the $root repository: $(installed "$root")"
        done
    else
        echo "apt: left to this machine's own run (CELL_REPOSITORY_CHROOT=OFF)"
    fi

    # dnf, as RED OS's would read it, with the shipped .repo file, its address set to the folder;
    # a repository it cannot trust is an error, as Fedora's and RED OS's dnf have it, not
    # skipped as Debian's does.
    dnf_repo() { # REPOSITORY NAME
        local folder=$work/dnf/$2
        mkdir -p "$folder/repos.d"
        sed -e "s|^baseurl=.*|baseurl=file://$1/rpm|" \
            -e "s|^gpgkey=.*|gpgkey=file://$1/rpm/RPM-GPG-KEY-cell-structure|" \
            "$work/1.00/repository/rpm/cell-structure.repo" >"$folder/repos.d/cell-structure.repo"
        dnf --quiet --assumeyes --installroot="$folder/root" --releasever=1 \
            --setopt=reposdir="$folder/repos.d" --setopt=cachedir="$folder/cache" \
            --setopt=skip_if_unavailable=False repoquery --queryformat '%{name} %{version}' cell-structure
    }
    read_version=$(dnf_repo "$work/1.00/repository" school 2>"$work/dnf.log") ||
        { cat "$work/dnf.log" >&2; fail "dnf could not read the rpm-md repository"; }
    [ "$read_version" = "cell-structure $version" ] || fail "dnf read «$read_version»"
    echo "dnf repoquery: $read_version"
    tampered=$work/tampered-rpm
    rm -rf "$tampered" && cp -a "$work/1.00/repository" "$tampered"
    sed -i 's|<revision>|<revision>1|' "$tampered/rpm/repodata/repomd.xml"
    expect_refusal "dnf, repomd.xml changed" "$work/dnf-changed.log" 'Bad GPG signature' \
        dnf_repo "$tampered" changed
    exit $((failures > 0))
fi

# --- the half as the user: the key, the packages, the repositories, rpm -K ------------------
work=$(mktemp -d)
cleanup() {
    GNUPGHOME=$work/gnupg gpgconf --kill gpg-agent 2>/dev/null || true
    rm -rf "$work" 2>/dev/null || as_root rm -rf "$work"
}
trap cleanup EXIT
chmod 0755 "$work" # the chroot's apt reads the repositories as its own user

# A throwaway key, with a passphrase, as a school's would be.
mkdir -m 0700 "$work/gnupg"
printf 'ключ школы %s' "$RANDOM" >"$work/passphrase"
GNUPGHOME=$work/gnupg gpg --batch --quiet --pinentry-mode loopback \
    --passphrase-file "$work/passphrase" --quick-gen-key 'Школа <it@school.example>' rsa3072 sign never
GNUPGHOME=$work/gnupg gpg --batch --pinentry-mode loopback --passphrase-file "$work/passphrase" \
    --armor --export-secret-keys >"$work/key.asc"
GNUPGHOME=$work/gnupg gpgconf --kill gpg-agent
export CELL_REPO_KEY=$work/key.asc CELL_REPO_PASSWORD_FILE=$work/passphrase

for v in 0.99 "$version"; do
    options=()
    [ "$v" = "$version" ] || options=(-D "CPACK_PACKAGE_VERSION=$v")
    (cd "$work" && "$cpack" -G 'DEB;RPM' --config "$build/CPackConfig.cmake" -B "$work/$v" \
        "${options[@]}") >"$work/cpack-$v.log" 2>&1 || { cat "$work/cpack-$v.log" >&2; exit 1; }
    "$source/tools/repository.sh" "$work/$v/repository" "$work/$v/cell-structure_${v}_"*.deb \
        "$work/$v/cell-structure-$v-1."*.rpm
done
[ "$version" = 1.00 ] || ln -s "$version" "$work/1.00"

echo "The repositories:"
(cd "$work/1.00/repository" && find . -type f | LC_ALL=C sort | sed 's|^\./|  |')

# No key, a key file that is not there, or a key that cannot sign: no repository at all.
for case in "no key:no key:" "no such key file:cannot read the key:$work/none.asc" \
    "a public key:cannot import\|secret keys that can sign:$work/1.00/repository/debian/cell-structure.asc"; do
    IFS=: read -r what pattern key <<<"$case"
    expect_refusal "repository.sh, $what" "$work/refused.log" "$pattern" \
        env CELL_REPO_KEY="$key" "$source/tools/repository.sh" "$work/refused" \
        "$work/1.00"/*.deb "$work/1.00"/*.rpm
    [ ! -e "$work/refused" ] || fail "repository.sh, $what: made $(ls "$work/refused")"
done

# rpm's own check of the package, with the public key in a database of the test's own.
mkdir "$work/rpmdb"
rpmkeys --dbpath "$work/rpmdb" --import "$work/1.00/repository/rpm/RPM-GPG-KEY-cell-structure"
checked=$(rpmkeys --dbpath "$work/rpmdb" --checksig "$work/1.00/repository/rpm"/*.rpm 2>&1) || true
echo "rpm -K: $checked"
[[ $checked == *": digests signatures OK" ]] || fail "rpm -K: $checked"

if [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; then
    as_root env CELL_REPOSITORY_CHROOT="${CELL_REPOSITORY_CHROOT:-}" \
        bash "$self" --as-root "$build" "$source" "$cpack" "$version" "$work" \
        "${CELL_STRUCTURE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cell-structure}" ||
        failures=$((failures + 1))
else
    echo "SKIP: apt and dnf need root, and sudo asks for a password here"
    [ "$failures" -eq 0 ] && exit 77
fi
[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "The repositories: apt installed, upgraded and refused as it should, rpm and dnf too"
