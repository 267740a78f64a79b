#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows Installer package under Wine, in a fresh prefix, as a school's administrator,
# deployment tool or Group Policy runs it: msiexec /i … /qn puts the program folder under Program
# Files with a Start-menu entry and an Apps-and-features entry under HKLM, for the whole computer
# (Windows Installer keeps it among LocalSystem's products), and the program starts from there; msiexec
# /x … /qn takes all of it away again. An older version, made by cpack from the same build with a
# lower version and a file the newer lacks, is replaced by the newer one; run over the newer,
# the older one refuses with its Russian message and changes nothing. Two cpack runs of one
# build make the same package.
# Runs in an X session (tests/harness/x-session.sh) for the program's window and the message.
#   check_msi.sh MSI FOLDER IDENTITY CPACK_CONFIG
#     FOLDER: the program folder of the build the package was made from; IDENTITY: the build's
#     identity.sh; CPACK_CONFIG: the build's CPackConfig.cmake, which makes the older package
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib.sh"
[ $# -eq 4 ] || usage
msi=$(realpath "$1") folder=$(realpath "$2") cpack_config=$(realpath "$4")
. "$3"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fresh-prefix.sh"
[ -f "$msi" ] || fail "no MSI: $msi"
checksum_matches "$msi"

# make_msi OUT [CPACK_ARGUMENT…]: the build's MSI as cpack's External generator makes it, in OUT.
make_msi() {
    local out=$1
    shift
    cpack -G External --config "$cpack_config" -B "$out" "$@" >/dev/null
}

# The older version: the same files with a file and a folder that the newer one no longer has,
# and the folder it should install. Made at the folder's time, which build.sh gave its files
# and strip the headers of its program and DLLs, so that those it stages are the folder's own.
older=$work/older
mkdir -p "$older/files/retired"
echo 'a file of the older version' >"$older/files/retired/old.txt"
SOURCE_DATE_EPOCH=$(stat -c %Y "$folder/cell-structure.exe") make_msi "$older" \
    -D CPACK_PACKAGE_VERSION=0.99 -D CPACK_PACKAGE_FILE_NAME=cell-structure-0.99 \
    -D "CPACK_INSTALLED_DIRECTORIES=$older/files;."
cp -r "$folder" "$older/folder"
cp -r "$older/files/retired" "$older/folder/"

# Two builds at one SOURCE_DATE_EPOCH, at different times of the clock, each staged afresh: the
# same package, byte for byte, its summary dated by SOURCE_DATE_EPOCH.
for build in 1 2; do
    SOURCE_DATE_EPOCH=1700000000 make_msi "$work/again-$build"
    [ "$build" = 2 ] || sleep 1
done
again=("$work"/again-{1,2}/"${msi##*/}")
cmp "${again[@]}" >&2 || fail "two builds of one tree differ"
created=$(TZ=UTC msiinfo suminfo "${again[0]}" | sed -n 's/^Created: //p')
[ "$created" = "Tue Nov 14 22:13:20 2023" ] ||
    fail "the package's summary is dated «$created», not by SOURCE_DATE_EPOCH"

make_prefix
cp "$msi" "$WINEPREFIX/drive_c/newer.msi"
cp "$older/cell-structure-0.99.msi" "$WINEPREFIX/drive_c/older.msi"

installed="$WINEPREFIX/drive_c/Program Files/cell-structure"
# Windows puts a per-machine package's entry in every user's Start menu; Wine's msiexec puts
# it in the installing user's.
entries=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$title.lnk"
    "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$title.lnk")
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

msiexec() {
    local status=0
    timeout 120 "$wine" msiexec "$@" >/dev/null 2>&1 || status=$?
    timeout 30 "$wineserver" -w
    return $status
}
# The Apps-and-features entries of the program's publisher, each as its registry values.
program_entries() {
    local key
    for key in $(timeout 30 "$wine" reg query "$uninstall" 2>/dev/null | tr -d '\r' |
        grep -o '{[0-9A-F-]*}$'); do
        timeout 30 "$wine" reg query "$uninstall\\$key" 2>/dev/null | tr -d '\r' |
            grep -q "Publisher *REG_SZ *$vendor\$" &&
            echo "$key $(timeout 30 "$wine" reg query "$uninstall\\$key" /v DisplayVersion |
                tr -d '\r' | grep -o '[0-9.]*$')"
    done
    true
}
shortcut() { local entry; for entry in "${entries[@]}"; do [ ! -e "$entry" ] || echo "$entry"; done; }
same_as() {
    diff -r "$1" "$installed" >&2 || fail "$2: the installed folder differs from the program folder"
}

# Installed silently, as Group Policy or a deployment tool does.
msiexec /i 'C:\newer.msi' /qn || fail "msiexec /i /qn failed, status $?"
[ -d "$installed" ] || fail "nothing installed in Program Files"
same_as "$folder" "installed"
[ -n "$(shortcut)" ] || fail "no Start-menu entry «$title»"
listed=$(program_entries)
[ "$(wc -l <<<"$listed")" -eq 1 ] && [ "${listed##* }" = "$version" ] ||
    fail "Apps and features should list version $version once, not: $listed"
key=${listed%% *}
entry=$(timeout 30 "$wine" reg query "$uninstall\\$key" | tr -d '\r')
for value in 'DisplayName' 'UninstallString.*MsiExec'; do
    grep -q "$value" <<<"$entry" || fail "the Apps-and-features entry lacks $value: $entry"
done

# For the whole computer, as Group Policy assigns it to one: Windows Installer keeps the product
# among the machine's (LocalSystem's, S-1-5-18) and not among the installing user's, so that
# every user of the computer has it. Its key is the product code packed as Windows Installer
# packs it: each of the first three parts reversed, then each byte's two digits swapped.
product_code=$(msiinfo export "$msi" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p')
packed=$(python3 -c 'import sys
parts = sys.argv[1].strip("{}").split("-")
rest = "".join(parts[3:])
print("".join(p[::-1] for p in parts[:3]) + "".join(rest[i + 1] + rest[i] for i in range(0, len(rest), 2)))' \
    "$product_code")
timeout 30 "$wine" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\$packed" \
    >/dev/null 2>&1 || fail "the package $product_code is not installed for the whole computer"
! timeout 30 "$wine" reg query "HKCU\\Software\\Microsoft\\Installer\\Products\\$packed" >/dev/null 2>&1 ||
    fail "the package $product_code is installed for the installing user alone"
echo "installed for the whole computer: $product_code under S-1-5-18"

# The program, from where it was installed.
installed_program_runs "$installed/cell-structure.exe"

# Removed silently: no file, folder, entry or key of the program's is left.
msiexec /x 'C:\newer.msi' /qn || fail "msiexec /x /qn failed, status $?"
[ ! -e "$installed" ] || fail "msiexec /x left: $(find "$installed" | head)"
[ -z "$(shortcut)" ] || fail "msiexec /x left the Start-menu entry"
[ -z "$(program_entries)" ] || fail "msiexec /x left the Apps-and-features entry"
! timeout 30 "$wine" reg query "HKLM\\Software\\$app_id" >/dev/null 2>&1 ||
    fail "msiexec /x left the key HKLM\\Software\\$app_id"

# The older version, then the newer over it: one entry, the newer's files, none of the older's.
msiexec /i 'C:\older.msi' /qn || fail "the older package did not install, status $?"
same_as "$older/folder" "the older version installed"
msiexec /i 'C:\newer.msi' /qn || fail "the newer package did not install over the older, status $?"
same_as "$folder" "the newer version installed over the older"
[ "$(program_entries | sed 's/.* //')" = "$version" ] ||
    fail "Apps and features should list version $version alone, not: $(program_entries)"
[ -n "$(shortcut)" ] || fail "no Start-menu entry «$title» after the upgrade"

# The older over the newer, with the installer's own messages: it refuses, saying why.
WINEDEBUG=+msgbox timeout 60 "$wine" msiexec /i 'C:\older.msi' /qb 2>"$work/downgrade.log" &
pids+=($!)
message=
for _ in $(seq 300); do
    message=$(grep -o 'MSGBOX_OnInit L"[^"]*' "$work/downgrade.log" | head -n1 || true)
    [ -z "$message" ] || break
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
done
"$wineserver" -k 2>/dev/null || true
wait "${pids[-1]}" 2>/dev/null || true
# Wine writes the text as \XXXX escapes, and only its start.
message=$(python3 -c 'import re, sys
print(re.sub(r"\\([0-9a-f]{4})", lambda m: chr(int(m.group(1), 16)), sys.argv[1][len("MSGBOX_OnInit L\""):]))' \
    "$message")
expected="Уже установлена более новая версия программы «$title»"
[[ $message == "$expected"* ]] || fail "the older package over the newer said «$message», not «$expected…»"
same_as "$folder" "the older package refused"
[ "$(program_entries | sed 's/.* //')" = "$version" ] ||
    fail "after the refusal, Apps and features lists: $(program_entries)"
echo "installed with msiexec /i /qn, started from there, removed with /x /qn;" \
    "0.99 replaced by $version; 0.99 over $version refused: «$message…»"
