#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the files a school downloads a second time, in a clone of the checkout at another path
# (a space and Cyrillic letters in it), with another umask, time zone and locale, and compares
# them with the first build's, file by file; diffoscope shows what differs.
#   check_reproducible.sh SOURCE linux BUILD  the .deb and the RPM, packed here from the release
#                                             build BUILD and from the clone's, and the school's
#                                             repositories of each, signed by one key
#   check_reproducible.sh SOURCE windows OUT  the Windows zip, installer and MSI in OUT
#                                             (tools/windows/build.sh)
#   check_reproducible.sh SOURCE web OUT      the web page's zip in OUT (tools/web/build.sh)
# Each with its checksum file. The clone is of the checkout's last commit, which gives both
# builds their time, with its uncommitted changes to tracked files laid over it.
set -euo pipefail
[ $# -eq 3 ] || { sed -n '3,12s/^# \{0,1\}//p' "$0" >&2; exit 2; }
source=$(realpath "$1")
kind=$2
first=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clone="$work/вторая сборка/cell-structure"
git clone --quiet --no-checkout "$source" "$clone"
git -C "$clone" checkout --quiet --detach "$(git -C "$source" rev-parse HEAD)"
git -C "$source" diff --binary HEAD | git -C "$clone" apply --allow-empty

# The second build's surroundings, each other than the first's: the umask, the time zone, the
# locale's language. ccache takes the clone's paths as relative, as tools/dev.sh has it for the
# checkout, so that it gives back what the first build compiled.
if [ "$(umask)" = 0022 ]; then umask 0002; else umask 0022; fi
export TZ=Asia/Vladivostok LANGUAGE=ru CCACHE_BASEDIR=$clone CCACHE_NOHASHDIR=1
unset SOURCE_DATE_EPOCH
second=$work/второй
mkdir -p "$second"

case $kind in
linux)
    # Packed here from the first build too; rpmbuild takes no path with a space (-B).
    mkdir "$work/первый"
    (cd "$work" && TZ=UTC cpack -G 'DEB;RPM' --config "$first/CPackConfig.cmake" -B "$work/первый") \
        >"$work/first.log" 2>&1 || { cat "$work/first.log" >&2; exit 1; }
    first=$work/первый
    (cd "$clone" && cmake --preset release -DBUILD_TESTING=OFF -DCELL_WINDOWS=OFF &&
        cmake --build --preset release -j "$(nproc)" &&
        cd "$work" && cpack -G 'DEB;RPM' --config "$clone/build/CPackConfig.cmake" -B "$second") \
        >"$work/second.log" 2>&1 || { cat "$work/second.log" >&2; exit 1; }
    patterns=('*.deb' '*.rpm')
    # The repositories made of each with one throwaway key (without a passphrase: the
    # repository test has one), each by its own checkout's tool.
    mkdir -m 0700 "$work/gnupg"
    GNUPGHOME=$work/gnupg gpg --batch --quiet --passphrase '' \
        --quick-gen-key 'Школа <it@school.example>' rsa3072 sign never
    GNUPGHOME=$work/gnupg gpg --batch --armor --export-secret-keys >"$work/key.asc"
    GNUPGHOME=$work/gnupg gpgconf --kill gpg-agent
    for made in "$source:$first" "$clone:$second"; do
        CELL_REPO_KEY=$work/key.asc "${made%%:*}/tools/repository.sh" "${made#*:}/repository" \
            "${made#*:}"/*.deb "${made#*:}"/*.rpm >"$work/repository.log" 2>&1 ||
            { cat "$work/repository.log" >&2; exit 1; }
    done
    repositories=1
    ;;
windows)
    (cd "$clone" && CELL_WINDOWS_OUT=$second tools/windows/build.sh) >"$work/second.log" 2>&1 ||
        { cat "$work/second.log" >&2; exit 1; }
    patterns=('*.zip' '*-setup.exe' '*.msi')
    ;;
web)
    (cd "$clone" && tools/web/build.sh && mv build-web/*.zip build-web/*.zip.sha256 "$second") \
        >"$work/second.log" 2>&1 || { cat "$work/second.log" >&2; exit 1; }
    patterns=('*-web.zip')
    ;;
*)
    echo "${0##*/}: no such kind of build: $kind" >&2
    exit 2
    ;;
esac

failures=0
compared=()
shopt -s nullglob
for pattern in "${patterns[@]}"; do
    # shellcheck disable=SC2206 # the pattern is to be expanded
    files=("$first"/$pattern)
    [ ${#files[@]} -gt 0 ] || { echo "FAIL: the first build made no $pattern" >&2; exit 1; }
    for file in "${files[@]}" "${files[@]/%/.sha256}"; do
        name=${file##*/}
        compared+=("$name")
        if [ ! -f "$second/$name" ]; then
            echo "FAIL: the second build made no $name" >&2
            failures=$((failures + 1))
            continue
        fi
        # Both builds' sums, for the log.
        echo "$(sha256sum <"$file" | cut -c1-64) $(sha256sum <"$second/$name" | cut -c1-64) $name"
        if ! cmp -s "$file" "$second/$name"; then
            echo "FAIL: $name differs between the two builds:" >&2
            # Its report can run to megabytes: its start says where.
            diffoscope --no-progress "$file" "$second/$name" 2>&1 | head -n 150 >&2 || true
            failures=$((failures + 1))
        fi
    done
done
if [ -n "${repositories:-}" ]; then
    while read -r file; do
        compared+=("repository/$file")
        echo "$(sha256sum <"$first/repository/$file" | cut -c1-64)" \
            "$(sha256sum <"$second/repository/$file" 2>/dev/null | cut -c1-64) repository/$file"
        if ! cmp -s "$first/repository/$file" "$second/repository/$file"; then
            echo "FAIL: repository/$file differs between the two builds:" >&2
            diffoscope --no-progress "$first/repository/$file" "$second/repository/$file" 2>&1 |
                head -n 150 >&2 || true
            failures=$((failures + 1))
        fi
    done < <(cd "$first/repository" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
    diff <(cd "$first/repository" && find . | LC_ALL=C sort) \
        <(cd "$second/repository" && find . | LC_ALL=C sort) >&2 ||
        { echo "FAIL: the two builds' repositories hold other files (above)" >&2; failures=$((failures + 1)); }
fi
[ "$failures" -eq 0 ] || exit 1
echo "reproducible ($kind): ${compared[*]} the same from $source and from $clone"
