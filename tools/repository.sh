#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A school's own package repositories, signed, from one .deb and one RPM:
#
#   repository.sh OUT DEB RPM
#   repository.sh --check      only whether the key and passphrase files can be read
#
# makes OUT (replacing it whole) with
#   debian/  an apt repository (suite "stable", component "main") of the .deb, its Release
#            signed as InRelease and Release.gpg, the public key cell-structure.asc and a
#            deb822 cell-structure.sources whose URIs the administrator sets;
#   rpm/     an rpm-md repository of the RPM, signed itself, with repodata/repomd.xml.asc, the
#            public key RPM-GPG-KEY-cell-structure and a cell-structure.repo that checks both.
# Needs CELL_REPO_KEY, an armoured OpenPGP secret key file with one signing key; its passphrase,
# if it has one, is read from the file CELL_REPO_PASSWORD_FILE names. Without a key nothing is
# made: an unsigned repository would teach every PC to take whatever is put in its place.
# Dated by SOURCE_DATE_EPOCH (else the commit's time), so that the same packages and key give
# the same repositories byte for byte (with an RSA or EdDSA key, whose signatures are the same
# for the same data and time).
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
[ $# -eq 3 ] || [ "$*" = --check ] || usage
name=${0##*/}

refuse() {
    echo "$name: $*" >&2
    exit 1
}
[ -n "${CELL_REPO_KEY:-}" ] ||
    refuse "no key: set CELL_REPO_KEY to the armoured OpenPGP secret key file the repositories" \
        "are signed with (no unsigned repository is made)"
[ -r "$CELL_REPO_KEY" ] || refuse "cannot read the key file CELL_REPO_KEY=$CELL_REPO_KEY"
password=${CELL_REPO_PASSWORD_FILE:-}
[ -z "$password" ] || [ -r "$password" ] ||
    refuse "cannot read the passphrase file CELL_REPO_PASSWORD_FILE=$password"
[ "$1" != --check ] || exit 0
out=$1 deb=$(realpath "$2") rpm=$(realpath "$3")
for file in "$deb" "$rpm"; do [ -f "$file" ] || refuse "no package $file"; done

# (A copy of the sources without git: the package's own time.)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$(dirname "$self")" log -1 --format=%ct \
    2>/dev/null || stat -c %Y "$deb")}
export LC_ALL=C.UTF-8 TZ=UTC
umask 0022

work=$(mktemp -d)
export GNUPGHOME=$work/gnupg
cleanup() {
    gpgconf --kill gpg-agent 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 0700 "$GNUPGHOME"
# The passphrase is given to the agent once, never on a command line; every signature after it,
# rpmsign's too, then asks nothing.
echo allow-preset-passphrase >"$GNUPGHOME/gpg-agent.conf"
gpg --batch --quiet --import "$CELL_REPO_KEY" 2>"$work/import.log" ||
    { cat "$work/import.log" >&2; refuse "cannot import the key from $CELL_REPO_KEY"; }

# The one secret key with a signing (sub)key: its fingerprint, the signing key's keygrip, and
# its creation time.
mapfile -t keys < <(gpg --batch --with-colons --with-keygrip --list-secret-keys | awk -F: '
    $1 == "sec" { key++ } $1 == "fpr" && !fpr[key] { fpr[key] = $10 }
    ($1 == "sec" || $1 == "ssb") && $12 ~ /s/ { signing[key] = 1; created[key] = $6; grip = 1 }
    $1 == "grp" && grip { keygrip[key] = $10; grip = 0 }
    END { for (k = 1; k <= key; k++) if (signing[k]) print fpr[k], keygrip[k], created[k] }')
[ ${#keys[@]} -eq 1 ] ||
    refuse "$CELL_REPO_KEY holds ${#keys[@]} secret keys that can sign, not one"
read -r fingerprint keygrip created <<<"${keys[0]}"
if [ -n "$password" ]; then
    gpg-connect-agent /bye >/dev/null
    /usr/lib/gnupg/gpg-preset-passphrase --preset "$keygrip" <"$password"
fi
# Signed at the packages' time, or at the key's birth where that is later (a signature older
# than its key is refused).
when=$((SOURCE_DATE_EPOCH > created ? SOURCE_DATE_EPOCH : created))
# sign GPG_OPTIONS... FILE: quiet but for a failure (gpg warns of the fixed time each time).
sign() {
    gpg --batch --quiet --yes --local-user "$fingerprint" --digest-algo SHA256 \
        --faked-system-time "$when!" "$@" \
        2>"$work/sign.log" || { cat "$work/sign.log" >&2 && return 1; }
}
sign --output /dev/null --detach-sign "$deb" || refuse "cannot sign with the key of $CELL_REPO_KEY"

rm -rf "$out.new"
mkdir -p "$out.new/debian" "$out.new/rpm"

# apt: the package in the pool, its index, the Release with their sums, and its signatures.
(
    cd "$out.new/debian"
    arch=$(dpkg-deb --field "$deb" Architecture)
    mkdir -p pool/main "dists/stable/main/binary-$arch"
    cp "$deb" pool/main/
    apt-ftparchive packages pool >"dists/stable/main/binary-$arch/Packages"
    gzip -9n <"dists/stable/main/binary-$arch/Packages" >"dists/stable/main/binary-$arch/Packages.gz"
    release=APT::FTPArchive::Release
    apt-ftparchive -o "$release::Origin=cell-structure" -o "$release::Label=cell-structure" \
        -o "$release::Suite=stable" -o "$release::Codename=stable" \
        -o "$release::Architectures=$arch" -o "$release::Components=main" \
        -o "$release::Description=Строение клетки" \
        -o "$release::Date=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%a, %d %b %Y %H:%M:%S UTC')" \
        release dists/stable >"$work/Release"
    mv "$work/Release" dists/stable/Release
    sign --clearsign --output dists/stable/InRelease dists/stable/Release
    sign --armor --detach-sign --output dists/stable/Release.gpg dists/stable/Release
    gpg --batch --armor --export "$fingerprint" >cell-structure.asc
    cat >cell-structure.sources <<EOF
# Строение клетки: /etc/apt/sources.list.d/cell-structure.sources
# URIs: the address of this folder on the school's server.
Types: deb
URIs: https://school.example/cell-structure/debian
Suites: stable
Components: main
Signed-By: /etc/apt/keyrings/cell-structure.asc
EOF
)

# rpm-md: the package signed, its metadata without the sqlite forms (dated by the clock), and
# the metadata's signature.
(
    cd "$out.new/rpm"
    cp "$rpm" .
    package=${rpm##*/}
    rpmsign --addsign --define "__gpg $(command -v gpg)" --define "_gpg_name $fingerprint" \
        --define "_gpg_path $GNUPGHOME" --define "_gpg_digest_algo sha256" \
        --define "_gpg_sign_cmd_extra_args --faked-system-time $when!" "$package" >"$work/rpmsign.log" 2>&1 ||
        { cat "$work/rpmsign.log" >&2; refuse "rpmsign could not sign $package"; }
    touch -d "@$SOURCE_DATE_EPOCH" "$package"
    createrepo_c --quiet --no-database --simple-md-filenames --revision "$SOURCE_DATE_EPOCH" \
        --set-timestamp-to-revision .
    sign --armor --detach-sign --output repodata/repomd.xml.asc repodata/repomd.xml
    gpg --batch --armor --export "$fingerprint" >RPM-GPG-KEY-cell-structure
    cat >cell-structure.repo <<EOF
# Строение клетки: /etc/yum.repos.d/cell-structure.repo
# baseurl and gpgkey: the address of this folder on the school's server.
[cell-structure]
name=Строение клетки
baseurl=https://school.example/cell-structure/rpm
enabled=1
gpgcheck=1
repo_gpgcheck=1
gpgkey=https://school.example/cell-structure/rpm/RPM-GPG-KEY-cell-structure
EOF
)

# Every file and folder at the packages' time, so that a copy or an archive of OUT is the same
# too; then put in place whole.
find "$out.new" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -rf "$out"
mv "$out.new" "$out"
echo "Repositories, signed by $fingerprint: $out/debian, $out/rpm"
