#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs an already-built tree into a scratch prefix, validates the desktop entry and the
# metainfo, packs the .deb and the RPM and checks the checksum file beside each, runs their
# checkers (lintian, rpmlint), installs and removes the .deb and the RPM in scratch roots, puts
# each over an older version of itself there, and opens the installed program's window.
# Usage: check_packaging.sh BUILD_DIR SOURCE_DIR CMAKE CPACK APP_ID VERSION ICON_SIZES
#   ICON_SIZES as a CMake list: "16;32;48"
set -euo pipefail
# The packages must come out the same whatever the builder's umask: packed here under the
# loosest a user session has (Debian 13's 0002), folders must still be 0755. What the test
# starts runs in a UTF-8 locale of its own choosing, not the caller's (or none).
umask 0002
export LC_ALL=C.UTF-8

build=$(realpath "$1")
source=$(realpath "$2")
cmake=$3
cpack=$4
app_id=$5
version=$6
IFS=';' read -r -a icon_sizes <<<"$7"

. "$source/tests/packaging/checksum.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Every file a user gets, relative to the prefix; anything more or less is a fault.
expected_files() {
    {
        echo bin/cell-structure
        echo share/applications/$app_id.desktop
        echo share/metainfo/$app_id.metainfo.xml
        echo share/doc/cell-structure/copyright
        echo share/doc/cell-structure/changelog.gz
        echo share/man/man1/cell-structure.1.gz
        echo share/man/ru/man1/cell-structure.1.gz
        echo share/icons/hicolor/scalable/apps/$app_id.svg
        for n in "${icon_sizes[@]}"; do
            echo share/icons/hicolor/${n}x$n/apps/$app_id.png
        done
    } | LC_ALL=C sort
}

compare_file_list() { # what; the actual list on stdin, never through a pipe (a subshell)
    local diff
    if ! diff=$(diff -u <(expected_files) <(LC_ALL=C sort)); then
        fail "$1 files differ from the expected list:"
        echo "$diff" >&2
    fi
}

# The program must not remember where it was built: no run path, no build or source path; and
# it goes to users stripped.
check_binary() { # what, path
    local runpath
    if grep -qF .symtab <<<"$(readelf -S "$2")"; then
        fail "$1 is not stripped"
    fi
    runpath=$(readelf -d "$2" | grep -E '\((RPATH|RUNPATH)\)' || true)
    [ -z "$runpath" ] || fail "$1 has a run path: $runpath"
    if strings -a "$2" | grep -F -e "$build" -e "$source" >&2; then
        fail "$1 contains build or source paths (above)"
    fi
}

# Folders 0755, files 0644 or, for the program, 0755: nothing group-writable, nothing odd.
check_modes() { # what; "MODE PATH" lines on stdin, never through a pipe (a subshell)
    local odd
    odd=$(grep -v -E '^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x) ' || true)
    [ -z "$odd" ] || { fail "$1 entries with other modes:"; echo "$odd" >&2; }
}

# --- cmake --install -------------------------------------------------------------------------
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log" >&2; exit 1; }
compare_file_list "installed" < <(cd "$prefix" && find . ! -type d | sed 's|^\./||')
check_modes "installed" < <(find "$prefix" -mindepth 1 -printf '%M %P\n')
check_binary "installed binary" "$prefix/bin/cell-structure"

desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml

# Even a hint is a fault: two main categories put the entry in two menus.
if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
    fail "desktop-file-validate:"
    echo "$out" >&2
fi
if ! out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
    fail "appstreamcli validate:"
    echo "$out" >&2
fi

# The three files name one another and the binary; a rename in one place breaks the launcher.
grep -qx "Exec=cell-structure" "$desktop" || fail "desktop entry does not start cell-structure"
grep -qx "Icon=$app_id" "$desktop" || fail "desktop entry does not name the installed icon"
grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "metainfo does not launch $app_id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"

# Both packages carry the metainfo's summary and description: English, the default language,
# and the Russian translation (the RPM's). The metainfo's paragraphs are wrapped as the
# packages show them: unindented, a blank line between them, they are the packages' text.
metainfo_summary() { sed -n "s|^ *<summary$1>\(.*\)</summary>\$|\1|p" "$metainfo"; }
metainfo_description() {
    awk -v open="<p$1>" '
        /<\/description>/ { exit }
        { sub(/^ +/, "") }
        $0 == "</p>" { inside = 0 }
        inside
        $0 == open { if (n++) print ""; inside = 1 }' "$metainfo"
}
summary=$(metainfo_summary '')
summary_ru=$(metainfo_summary ' xml:lang="ru"')
description=$(metainfo_description '')
description_ru=$(metainfo_description ' xml:lang="ru"')
for text in summary summary_ru description description_ru; do
    [ -n "${!text}" ] || fail "metainfo: no $text"
done

pack() { # generator, expected package file
    local dir
    dir=$(dirname "$2")
    (cd "$work" && "$cpack" -G "$1" --config "$build/CPackConfig.cmake" -B "$dir") \
        >"$work/cpack-$1.log" 2>&1 || { cat "$work/cpack-$1.log" >&2; exit 1; }
    [ -f "$2" ] || { fail "no $(basename "$2"); made: $(ls "$dir")"; exit 1; }
    local fault
    fault=$(checksum_fault "$2")
    [ -z "$fault" ] || fail "$fault"
}

# --- cpack -G DEB ----------------------------------------------------------------------------
deb=$work/deb/cell-structure_${version}_$(dpkg --print-architecture).deb
pack DEB "$deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = cell-structure ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = education ] || fail "Section is '$(field Section)'"
# libqt6gui6 also carries the xcb platform plugin and the ico and jpeg image plugins.
for lib in libqt6widgets6 libqt6gui6 libc6; do
    grep -qw "$lib" <<<"$(field Depends)" || fail "Depends lacks $lib: '$(field Depends)'"
done
grep -qw fonts-urw-base35 <<<"$(field Recommends)" || fail "Recommends is '$(field Recommends)'"
grep -qw fonts-dejavu-extra <<<"$(field Recommends)" || fail "Recommends is '$(field Recommends)'"
for name in Maintainer Homepage Description; do
    [ -n "$(field $name)" ] || fail "$name is empty"
done
# Debian's synopsis starts in lower case; a blank line in the extended description is " .".
deb_description=${summary,}$'\n'$(sed -e 's/^$/./' -e 's/^/ /' <<<"$description")
[ "$(field Description)" = "$deb_description" ] ||
    fail "Description is not the metainfo's English: $(field Description)"

compare_file_list "packaged" < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' |
    sed -n 's|^\./usr/||p')
if dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '^\./usr/' >&2; then
    fail "packaged files outside ./usr/ (above)"
fi
check_modes ".deb" < <(dpkg-deb -c "$deb" | awk '{ print $1, $6 }')
dpkg-deb -x "$deb" "$work/unpacked"
check_binary "packaged binary" "$work/unpacked/usr/bin/cell-structure"
changelog_version=$(dpkg-parsechangelog -S Version \
    -l "$work/unpacked/usr/share/doc/cell-structure/changelog.gz")
[ "$changelog_version" = "$version" ] ||
    fail "the changelog's latest entry is $changelog_version, the package $version"

# Errors and warnings are faults; lintian's informational tags are not.
if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
    fail "lintian:"
    cat "$work/lintian.log" >&2
fi

# An older version of both packages, for the updates below: made by cpack from this build with
# a lower version and a file that this version no longer has.
older=$work/older
mkdir -p "$older/files/usr/share/cell-structure"
echo 'a file of the older version' >"$older/files/usr/share/cell-structure/retired.txt"
(cd "$work" && "$cpack" -G 'DEB;RPM' --config "$build/CPackConfig.cmake" -B "$older" \
    -D CPACK_PACKAGE_VERSION=0.99 -D "CPACK_INSTALLED_DIRECTORIES=$older/files;.") \
    >"$work/cpack-older.log" 2>&1 || { cat "$work/cpack-older.log" >&2; exit 1; }
older_deb=$older/$(basename "${deb/_${version}_/_0.99_}")

# What the administrator's dpkg does with it, in a scratch root: every file in place, and all
# of them gone again on removal; and put over the older version, only its own files are left.
# Qt is not in that root, hence --force-depends.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status"
scratch_dpkg() {
    PATH=$PATH:/usr/sbin:/sbin dpkg --root="$root" --force-not-root --force-depends \
        --log=/dev/null "$@" >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; exit 1; }
}
scratch_dpkg -i "$deb"
compare_file_list "dpkg-installed" < <(cd "$root/usr" && find . ! -type d | sed 's|^\./||')
scratch_dpkg -r cell-structure
if [ -e "$root/usr" ]; then
    fail "left after dpkg -r:"
    find "$root/usr" >&2
fi
scratch_dpkg -i "$older_deb"
[ -f "$root/usr/share/cell-structure/retired.txt" ] || fail "the 0.99 .deb did not install its files"
scratch_dpkg -i "$deb"
compare_file_list "dpkg-updated from 0.99" < <(cd "$root/usr" && find . ! -type d | sed 's|^\./||')
installed_version=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Version}' cell-structure)
[ "$installed_version" = "$version" ] || fail "dpkg lists $installed_version after the update"
scratch_dpkg -r cell-structure

# --- cpack -G RPM ----------------------------------------------------------------------------
rpm=$work/rpm/cell-structure-$version-1.$(uname -m).rpm
pack RPM "$rpm"

# rpm and rpmlint open an rpm database even to read a package file, for its keys; the machine's
# is root's (and may not exist): theirs is an empty one of the test's own.
rpm_config=$work/config
mkdir -p "$rpm_config/rpm" "$work/rpmdb"
echo "%_dbpath $work/rpmdb" >"$rpm_config/rpm/macros"
cp "$rpm_config/rpm/macros" "$rpm_config/.rpmmacros"
# rpm 4.18 reads ~/.rpmmacros, later ones $XDG_CONFIG_HOME/rpm/macros: both point there.
rpm_env=(env HOME="$rpm_config" XDG_CONFIG_HOME="$rpm_config")
rpm() { "${rpm_env[@]}" rpm "$@" 2>>"$work/rpm-errors.log"; } # the queries say nothing else
tag() { LANGUAGE=${2:-C} rpm -qp --qf "%{$1}" "$rpm"; } # tag [language]: the default, or ru
for pair in NAME=cell-structure VERSION=$version RELEASE=1 LICENSE=MIT \
    "GROUP=Amusements/Teaching/Other" "URL=$(field Homepage)" \
    "PACKAGER=$(field Maintainer)"; do
    [ "$(tag "${pair%%=*}")" = "${pair#*=}" ] || fail "RPM ${pair%%=*} is '$(tag "${pair%%=*}")'"
done
[ "$(tag SUMMARY)" = "$summary" ] || fail "RPM Summary is '$(tag SUMMARY)', not '$summary'"
[ "$(tag SUMMARY ru)" = "$summary_ru" ] ||
    fail "RPM Summary(ru) is '$(tag SUMMARY ru)', not '$summary_ru'"
[ "$(tag DESCRIPTION)" = "$description" ] ||
    fail "RPM Description is not the metainfo's English: $(tag DESCRIPTION)"
[ "$(tag DESCRIPTION ru)" = "$description_ru" ] ||
    fail "RPM Description(ru) is not the metainfo's Russian: $(tag DESCRIPTION ru)"
[ "$(tag PREFIXES)" = "(none)" ] || fail "RPM is relocatable to $(tag PREFIXES)"
# Requirements name libraries, as any distribution's Qt 6 provides them, never a package.
requires=$(rpm -qp --requires "$rpm")
for lib in libQt6Widgets.so.6 libQt6Gui.so.6 libQt6Core.so.6 libc.so.6; do
    grep -q "^$lib()" <<<"$requires" || fail "RPM Requires lacks $lib: $requires"
done
if grep -v -e '^lib.*\.so\.' -e '^rpmlib(' -e '^rtld(' <<<"$requires" >&2; then
    fail "RPM requires something other than libraries (above)"
fi
[ "$(rpm -qp --recommends "$rpm" | LC_ALL=C sort | tr '\n' ' ')" = \
    "font(dejavusanscondensed) font(z003) " ] ||
    fail "RPM Recommends is '$(rpm -qp --recommends "$rpm")'"

# The same files as the .deb, and of the folders only its own: the rest are the system's.
compare_file_list "RPM" < <(rpm -qlp "$rpm" | grep -vx /usr/share/doc/cell-structure |
    sed -n 's|^/usr/||p')
grep -qx /usr/share/doc/cell-structure <<<"$(rpm -qlp "$rpm")" ||
    fail "RPM does not own /usr/share/doc/cell-structure"
mkdir "$work/rpm-unpacked"
(cd "$work/rpm-unpacked" && rpm2cpio "$rpm" | cpio -id --quiet)
check_modes "RPM" < <(rpm -qlvp "$rpm" | awk '{ print $1, $9 }')
if [ -s "$work/rpm-errors.log" ]; then
    fail "rpm, reading the package:"
    cat "$work/rpm-errors.log" >&2
fi
check_binary "RPM binary" "$work/rpm-unpacked/usr/bin/cell-structure"

# rpm -i and rpm -U into a scratch folder with a database of its own: the older version, then
# this one over it, which leaves only its own files; then rpm -e, which leaves none. Moved
# there (--relocate): rpm 4.20's --root needs chroot, which only root may use.
rpm_root=$work/rpm-root
mkdir -p "$rpm_root" "$work/rpm-installed"
scratch_rpm() {
    "${rpm_env[@]}" rpm --dbpath="$work/rpm-installed" --nodeps --badreloc \
        --relocate "/usr=$rpm_root/usr" "$@" \
        >>"$work/rpm-install.log" 2>&1 || { cat "$work/rpm-install.log" >&2; exit 1; }
}
scratch_rpm -i "$older/$(basename "${rpm/-$version-/-0.99-}")"
[ -f "$rpm_root/usr/share/cell-structure/retired.txt" ] || fail "the 0.99 RPM did not install its files"
scratch_rpm -U "$rpm"
compare_file_list "rpm-updated from 0.99" < <(cd "$rpm_root/usr" && find . ! -type d | sed 's|^\./||')
installed_version=$("${rpm_env[@]}" rpm --dbpath="$work/rpm-installed" -q --qf '%{VERSION}' \
    cell-structure 2>/dev/null || true)
[ "$installed_version" = "$version" ] || fail "rpm lists $installed_version after rpm -U"
"${rpm_env[@]}" rpm --dbpath="$work/rpm-installed" --nodeps -e cell-structure \
    >>"$work/rpm-install.log" 2>&1 || { cat "$work/rpm-install.log" >&2; exit 1; }
if [ -n "$(find "$rpm_root/usr" ! -type d 2>/dev/null)" ]; then
    fail "left after rpm -e:"
    find "$rpm_root/usr" ! -type d >&2
fi

# rpmlint asks enchant for the translation's dictionary by the RPM's language, "ru", which
# Debian's hunspell-ru names ru_RU: a configuration folder of the test's own gives it that name
# too (and keeps out the user's own rpmlint configuration). Without a dictionary rpmlint warns.
dictionaries=$rpm_config/enchant/hunspell
mkdir -p "$dictionaries"
ln -s /usr/share/hunspell/ru_RU.aff "$dictionaries/ru.aff"
ln -s /usr/share/hunspell/ru_RU.dic "$dictionaries/ru.dic"
# Signing is the distributor's, with a key that never enters this repository.
"${rpm_env[@]}" rpmlint -c "$source/tests/packaging/rpmlint.toml" "$rpm" \
    >"$work/rpmlint.log" 2>&1 || true
if grep -E -e '^[^ ]+: [EW]: ' -e '^(error|warning): ' "$work/rpmlint.log" |
    grep -v ': E: no-signature$' >&2; then
    fail "rpmlint (above)"
fi
grep -q 'packages and 0 specfiles checked' "$work/rpmlint.log" ||
    { cat "$work/rpmlint.log" >&2; fail "rpmlint did not check the RPM"; }
# rpmlint 2.4 spell-checks the translations only: it files the default language, "C", under
# en_US and then looks it up as "C". Its checker, run here on the English texts (the .deb's
# too), fills the gap; without enchant or the dictionary it warns, which is a fault as well.
read -r -a python <<<"$(sed -n '1s/^#! *//p' "$(command -v rpmlint)")"
if ! typos=$("${python[@]}" - "$(tag SUMMARY)" "$(tag DESCRIPTION)" 2>&1 <<'EOF'
import sys
from rpmlint.spellcheck import Spellcheck
for text in sys.argv[1:]:
    for typo in Spellcheck().spell_check(text, '{}', 'en_US', 'cell-structure').values():
        print(typo)
EOF
) || [ -n "$typos" ]; then
    fail "English spelling in the RPM: $typos"
fi

# --- the installed program opens its window, silently -------------------------------------
# The same check as of the .deb that apt installs (tests/harness/check-installed.sh).
"$source/tests/harness/check-installed.sh" --window "$prefix/bin/cell-structure" "$build/identity.sh" ||
    fail "the installed program's window"

if [ "$failures" -ne 0 ]; then
    echo "$failures packaging check(s) failed" >&2
    exit 1
fi
echo "packaging: installed tree, desktop entry, metainfo, .deb, RPM, their checkers, updates" \
    "from 0.99 and the window all fine"
