#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows installer under Wine, in a fresh prefix, run as an administrator setting up a
# classroom would: silently, into a folder of their choosing. Then the program starts from
# there, and the silent uninstaller takes away every file it put in place and nothing else.
# First of all, the installer matches the checksum file beside it.
# Then an update: an older version, made by cpack from the same build with a lower version and
# a folder the newer lacks, and this one silently over it; what is left is this version's files
# and the school's own, with one Apps-and-features entry.
# Runs in an X session (tools/x-session.sh) for the program's window.
#   check_installer.sh SETUP.EXE FOLDER IDENTITY CPACK_CONFIG
#     FOLDER: the program folder the installer was made from; IDENTITY: the build's identity.sh;
#     CPACK_CONFIG: the build's CPackConfig.cmake, which makes the older installer
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib.sh"
[ $# -eq 4 ] || usage
setup=$(realpath "$1") folder=$(realpath "$2") cpack_config=$(realpath "$4")
. "$3"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fresh-prefix.sh"
checksum_matches "$setup"

make_prefix

# A folder with a space and Cyrillic letters in its name, as a school's may have.
target='C:\Школа\Строение клетки'
installed="$WINEPREFIX/drive_c/Школа/Строение клетки"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$title.lnk"
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$app_id"

# Wine's exit codes say nothing of failure: the files do.
# The installer reads /D= only unquoted, spaces and all, as an administrator types it; Wine
# would quote an argument with spaces, so cmd gets the whole line.
cp "$setup" "$WINEPREFIX/drive_c/setup.exe"
timeout 60 "$wine" cmd /c "C:\setup.exe /S /D=$target" >/dev/null 2>&1 || true
timeout 30 "$wineserver" -w
[ -d "$installed" ] || fail "nothing installed in $target"
diff -r --exclude=uninstall.exe "$folder" "$installed" >&2 ||
    fail "the installed folder differs from the program folder"
[ -f "$installed/uninstall.exe" ] || fail "no uninstall.exe"
[ -f "$shortcut" ] || fail "no Start-menu entry «$title»"
entry=$(timeout 30 "$wine" reg query "$key" 2>/dev/null | tr -d '\r') || true
for value in 'DisplayVersion.*REG_SZ' 'UninstallString.*uninstall\.exe' 'QuietUninstallString.*/S'; do
    grep -q "$value" <<<"$entry" || fail "the Apps-and-features entry lacks $value: $entry"
done

# The program, from where it was installed.
installed_program_runs "$installed/cell-structure.exe"

# A file of the school's own in the folder stays; everything of the program's goes.
echo 'timetable' >"$installed/notes.txt"
timeout 60 "$wine" "$installed/uninstall.exe" /S >/dev/null 2>&1 || true
timeout 30 "$wineserver" -w
left=$(cd "$installed" && find . -mindepth 1 -printf '%P\n')
[ "$left" = notes.txt ] || fail "the uninstaller left, besides notes.txt: $left"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
grep -q 'DisplayName' <<<"$(timeout 30 "$wine" reg query "$key" 2>/dev/null || true)" &&
    fail "the Apps-and-features entry is still there"

# The update, into the folder the school's file stayed in.
older=$work/older
mkdir -p "$older/files/retired"
echo 'a file of the older version' >"$older/files/retired/old.txt"
cpack -G NSIS --config "$cpack_config" -B "$older" -D CPACK_PACKAGE_VERSION=0.99 \
    -D CPACK_PACKAGE_FILE_NAME=cell-structure-0.99 \
    -D "CPACK_INSTALLED_DIRECTORIES=$older/files;." >/dev/null
cp "$older/cell-structure-0.99-setup.exe" "$WINEPREFIX/drive_c/older.exe"
timeout 60 "$wine" cmd /c "C:\older.exe /S /D=$target" >/dev/null 2>&1 || true
timeout 30 "$wineserver" -w
[ -f "$installed/retired/old.txt" ] || fail "the older installer did not install its files"
displayed() {
    timeout 30 "$wine" reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' |
        grep -o '[0-9.]*$' || true
}
[ "$(displayed)" = 0.99 ] || fail "the older installer's entry shows version «$(displayed)»"
# No /D=: the update finds the folder itself.
timeout 60 "$wine" "C:\setup.exe" /S >/dev/null 2>&1 || true
timeout 30 "$wineserver" -w
diff -r --exclude=uninstall.exe --exclude=notes.txt "$folder" "$installed" >&2 ||
    fail "updated over 0.99, the folder is not this version's"
[ -f "$installed/uninstall.exe" ] && [ -f "$installed/notes.txt" ] ||
    fail "updated over 0.99, the folder lacks uninstall.exe or the school's notes.txt"
[ "$(displayed)" = "$version" ] || fail "updated over 0.99, the entry shows version «$(displayed)»"
entries=0
for entry in $(timeout 30 "$wine" reg query "${key%\\*}" 2>/dev/null | tr -d '\r' | grep '^HKEY'); do
    ! timeout 30 "$wine" reg query "$entry" /v Publisher 2>/dev/null | tr -d '\r' |
        grep -q 'REG_SZ *cell-structure developers$' || entries=$((entries + 1))
done
[ "$entries" = 1 ] || fail "updated over 0.99, Apps and features has $entries entries of the program"
[ -f "$shortcut" ] || fail "updated over 0.99, the Start-menu entry is gone"
echo "installed silently into $target, started from there, uninstalled silently;" \
    "0.99 updated to $version in place"
