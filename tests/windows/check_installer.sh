#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows installer under Wine, in a fresh prefix, run as an administrator setting up a
# classroom would: silently, into a folder of their choosing, each run's exit code checked.
# First of all, the installer matches the checksum file beside it. Then:
# - installed into a new folder outside Program Files, started from there, with a Qt import
#   library and a plugin planted above the folder, which the program must not load;
# - the MSI refuses to go over it; its removal refuses while the program runs, then takes away
#   every file it put in place and nothing else;
# - outside Program Files, it refuses a folder that holds a file already, one that a symbolic
#   link leads to (itself or a folder above it), and, updating in place, one whose rights are not
#   those it set (as Wine, which keeps no rights, reports every folder), changing nothing;
# - a file that cannot be written stops a fresh install, and nothing of it is left;
# - an update over an older version, made by cpack from the same build with a lower version and
#   a folder the newer lacks: refused while the older program runs, changing nothing; with a
#   planted uninstall.exe in the older folder, done without running it: this version's files and
#   the school's own are left, with one Apps-and-features entry;
# - an update to a newer version that stops midway (a file it cannot write, or one it cannot
#   move aside as it is held open) puts everything back: the files, the entry and the Start-menu
#   entry are this version's, which starts;
# - the older installer then refuses to go over this version; over the MSI's installation, it
#   refuses and changes nothing.
# Runs in an X session (tests/harness/x-session.sh) for the program's window.
#   check_installer.sh SETUP.EXE FOLDER IDENTITY CPACK_CONFIG MSI MARKER HOLDER PLUGIN
#     FOLDER: the program folder the installer was made from; IDENTITY: the build's identity.sh;
#     CPACK_CONFIG: the build's CPackConfig.cmake, which makes the older installer; MSI: the
#     build's Windows Installer package; MARKER: a program that leaves FILE.ran beside itself;
#     HOLDER: a program that keeps a file open (planted/holder.cpp);
#     PLUGIN: a Qt style plugin that leaves C:\planted-plugin-loaded.txt when loaded
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib.sh"
[ $# -eq 8 ] || usage
setup=$(realpath "$1") folder=$(realpath "$2") cpack_config=$(realpath "$4") msi=$(realpath "$5")
marker=$(realpath "$6") holder=$(realpath "$7") plugin=$(realpath "$8")
. "$3"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fresh-prefix.sh"
checksum_matches "$setup"

make_prefix

# A folder with a space and Cyrillic letters in its name, as a school's may have.
target='C:\Школа\Строение клетки'
school="$WINEPREFIX/drive_c/Школа"
installed="$school/Строение клетки"
program_files="$WINEPREFIX/drive_c/Program Files"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$title.lnk"
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$app_id"
cp "$setup" "$WINEPREFIX/drive_c/setup.exe"
cp "$msi" "$WINEPREFIX/drive_c/package.msi"

# expect_exit CODE WHAT LINE: runs the Windows command line LINE, as an administrator types it
# (the installer reads /D= only unquoted, spaces and all), and fails unless it exits with CODE
# (of which Wine's exit status keeps the low byte: 1603 is 67).
expect_exit() {
    local status
    status=$(windows_line "$3")
    [ "$status" = $(($1 % 256)) ] || fail "$2: exit code $status, not $1"
    echo "$2: $1"
}
# What must not change when a run refuses or puts things back: every file and folder under the
# school's folder and under Program Files, the entry and the Start-menu entry.
state() {
    local place
    for place in "$school" "$program_files"; do
        (cd "$place" && find . -mindepth 1 -type d | LC_ALL=C sort &&
            find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum)
    done
    registry_export "$key"
    [ ! -f "$shortcut" ] || sha256sum "$shortcut"
}
# unchanged WHAT: fails, showing what changed, unless the state is still $before.
unchanged() {
    local now
    now=$(state)
    [ "$now" = "$before" ] || fail "$1:
$(diff <(echo "$before") <(echo "$now"))"
}
displayed() {
    timeout 30 "$wine" reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' |
        grep -o '[0-9.]*$' || true
}
program_runs() {
    "$wine" "$1/cell-structure.exe" >/dev/null 2>&1 &
    pids+=($!)
    running=1
    wait_for xdotool search --onlyvisible --name "^$title\$" ||
        fail "no window «$title» from the installed program"
}
program_closed() {
    wmctrl -c "$title"
    running=
    timeout 30 "$wineserver" -w
}
uninstall_in_place="\"$target\\uninstall.exe\" /S _?=$target"

# Installed with Wine's file calls written down: the folder, new, is made with its rights in the
# call that makes it (Wine keeps no rights, but shows the descriptor each call was given), so that
# no one has it, however briefly, with the rights of the folder above.
wine_log=$work/file-calls.log WINEDEBUG=-all,+file \
    expect_exit 0 "installed into $target" "C:\\setup.exe /S /D=$target"
python3 - "$work/file-calls.log" "$target" <<'EOF' || fail "the folder was not made with its rights"
import re, sys
target = "\\??\\" + sys.argv[2]
made = []
with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
    for line in log:
        call = re.search(r'NtCreateFile .* name=L"(.*?)" .* sec=(\S+) .* disp=2 options=(\w+)', line)
        if not call:
            continue
        name = re.sub(r"\\([0-9a-f]{4})", lambda m: chr(int(m.group(1), 16)),
                      call.group(1).replace("\\\\", "\0")).replace("\0", "\\")
        if name == target and int(call.group(3), 16) & 1:  # FILE_DIRECTORY_FILE
            made.append(call.group(2))
# The first call makes it; those after it (each SetOutPath into it) find it there.
print(f"{sys.argv[2]} made with the descriptor {made[0] if made else 'none: not made'}")
sys.exit(0 if made and made[0] != "(nil)" else 1)
EOF
diff -r --exclude=uninstall.exe "$folder" "$installed" >&2 ||
    fail "the installed folder differs from the program folder"
[ -f "$installed/uninstall.exe" ] || fail "no uninstall.exe"
[ -f "$shortcut" ] || fail "no Start-menu entry «$title»"
entry=$(timeout 30 "$wine" reg query "$key" 2>/dev/null | tr -d '\r') || true
for value in 'DisplayName' 'DisplayVersion.*REG_SZ' 'UninstallString.*uninstall\.exe' \
    'QuietUninstallString.*/S _?='; do
    grep -q "$value" <<<"$entry" || fail "the Apps-and-features entry lacks $value: $entry"
done

# The program, from where it was installed, with what Qt would take for its own installation
# above the folder: Qt's import library under ..\lib, and a plugin of a kind it loads under
# ..\plugins.
mkdir -p "$school/lib" "$school/plugins/styles"
: >"$school/lib/libQt6Core.a"
cp "$plugin" "$school/plugins/styles/"
installed_program_runs "$installed/cell-structure.exe"
[ ! -e "$WINEPREFIX/drive_c/planted-plugin-loaded.txt" ] ||
    fail "the program loaded the plugin planted in C:\\Школа\\plugins"
rm -r "$school/lib" "$school/plugins"

# The MSI over it, and its removal while the program runs: refused, nothing changed.
before=$(state)
expect_exit 1603 "the MSI over the installation" "msiexec /i C:\\package.msi /qn"
unchanged "the refused MSI changed the installation"
program_runs "$installed"
expect_exit 3 "removed while the program runs" "$uninstall_in_place"
unchanged "the refused removal changed the installation"
program_closed

# Run again over itself, it would update in place; but Wine keeps no rights, and reports the
# folder's owner as the user who made it, not Administrators: as a folder whose rights someone
# changed since, it is refused before anything changes.
before=$(state)
expect_exit 9 "updated in place where the folder's rights are not those set" \
    "C:\\setup.exe /S /D=$target"
unchanged "the refused update in place changed something"

# A file of the school's own in the folder stays; everything of the program's goes. Run in place,
# the uninstaller leaves itself for the next start of Windows.
echo 'timetable' >"$installed/notes.txt"
expect_exit 0 "removed" "$uninstall_in_place"
left=$(cd "$installed" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | paste -sd' ')
[ "$left" = "notes.txt uninstall.exe" ] || fail "the uninstaller left, besides notes.txt: $left"
timeout 60 "$wine" wineboot --restart >/dev/null 2>&1 || true
timeout 30 "$wineserver" -w
[ ! -e "$installed/uninstall.exe" ] || fail "uninstall.exe is still there after a restart"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
[ -z "$(registry_export "$key")" ] || fail "the Apps-and-features entry is still there"

# Outside Program Files, folders that someone other than an administrator may have prepared: the
# one left with the school's file in it, one that is a link to a folder of a pupil's, and one
# below a link. Each refused, and nothing changed.
pupil="$WINEPREFIX/drive_c/users/Public/Documents/pupil"
mkdir -p "$pupil/platforms"
ln -s "$pupil" "$school/ссылка"
ln -s "$school" "$WINEPREFIX/drive_c/Ссылка"
for folder_target in "$target" 'C:\Школа\ссылка' 'C:\Ссылка\Строение клетки'; do
    before=$(state)
    expect_exit 9 "installed into $folder_target" "C:\\setup.exe /S /D=$folder_target"
    unchanged "the refused installation into $folder_target changed something"
    [ -z "$(ls -A "$pupil/platforms")" ] || fail "installed into $folder_target, wrote into the pupil's folder"
done
rm "$school/ссылка" "$WINEPREFIX/drive_c/Ссылка"
rm -r "$installed"

# Under Program Files, in a folder of its own with a space and Cyrillic letters: a file where the
# installer puts a folder stops a fresh install, and nothing of it is left.
target='C:\Program Files\Строение клетки'
installed="$program_files/Строение клетки"
uninstall_in_place="\"$target\\uninstall.exe\" /S _?=$target"
mkdir -p "$installed"
: >"$installed/platforms"
before=$(state)
expect_exit 7 "installed where a file cannot be written" "C:\\setup.exe /S /D=$target"
unchanged "the installation stopped midway left something of it"
rm "$installed/platforms"
expect_exit 0 "installed once it can be written" "C:\\setup.exe /S /D=$target"
diff -r --exclude=uninstall.exe "$folder" "$installed" >&2 ||
    fail "installed again, the folder differs from the program folder"
# Run as Apps and features runs it: it removes everything at once, in the background.
echo 'timetable' >"$installed/notes.txt"
timeout 60 "$wine" "$installed/uninstall.exe" /S >/dev/null 2>&1 || true
timeout 30 "$wineserver" -w
left=$(cd "$installed" && find . -mindepth 1 -printf '%P\n')
[ "$left" = notes.txt ] || fail "the uninstaller run from the list left, besides notes.txt: $left"

# installer_of VERSION FILE NAME: cpack's installer of this build as VERSION, with the file FILE
# (a path in the folder) added, as C:\NAME.
installer_of() {
    local made=$work/version-$1
    mkdir -p "$made/files/${2%/*}"
    echo "a file of version $1" >"$made/files/$2"
    cpack -G NSIS --config "$cpack_config" -B "$made" -D "CPACK_PACKAGE_VERSION=$1" \
        -D "CPACK_PACKAGE_FILE_NAME=cell-structure-$1" \
        -D "CPACK_INSTALLED_DIRECTORIES=$made/files;." >/dev/null
    cp "$made/cell-structure-$1-setup.exe" "$WINEPREFIX/drive_c/$3"
}

# The update, into the folder the school's file stayed in.
installer_of 0.99 retired/old.txt older.exe
expect_exit 0 "0.99 installed" "C:\\older.exe /S /D=$target"
[ -f "$installed/retired/old.txt" ] || fail "the older installer did not install its files"
[ "$(displayed)" = 0.99 ] || fail "the older installer's entry shows version «$(displayed)»"

# While the older program runs, the update stops before it changes anything.
before=$(state)
program_runs "$installed"
expect_exit 3 "updated while 0.99 runs" "C:\\setup.exe /S"
unchanged "the refused update changed the folder or the entry"
program_closed

# With the program closed, the update goes through, and runs nothing of the older folder: a
# planted uninstall.exe would leave its mark.
cp "$marker" "$installed/uninstall.exe"
# No /D=: the update finds the folder itself.
expect_exit 0 "updated over 0.99" "C:\\setup.exe /S"
ran=$(find "$WINEPREFIX/drive_c" -name '*.ran')
[ -z "$ran" ] || fail "the update ran the older folder's uninstall.exe: $ran"
diff -r --exclude=uninstall.exe --exclude=notes.txt "$folder" "$installed" >&2 ||
    fail "updated over 0.99, the folder is not this version's"
[ -f "$installed/uninstall.exe" ] && [ -f "$installed/notes.txt" ] ||
    fail "updated over 0.99, the folder lacks uninstall.exe or the school's notes.txt"
cmp -s "$marker" "$installed/uninstall.exe" && fail "updated over 0.99, uninstall.exe is the planted one"
[ "$(displayed)" = "$version" ] || fail "updated over 0.99, the entry shows version «$(displayed)»"
entries=0
for entry in $(timeout 30 "$wine" reg query "${key%\\*}" 2>/dev/null | tr -d '\r' | grep '^HKEY'); do
    ! timeout 30 "$wine" reg query "$entry" /v Publisher 2>/dev/null | tr -d '\r' |
        grep -q "REG_SZ *$vendor\$" || entries=$((entries + 1))
done
[ "$entries" = 1 ] || fail "updated over 0.99, Apps and features has $entries entries of the program"
[ -f "$shortcut" ] || fail "updated over 0.99, the Start-menu entry is gone"

# An update to a newer version, from the same build with a file this one lacks, which it cannot
# write (a folder is in its place): it stops midway, after it has moved this version's files
# aside and written some of its own, and puts everything back as it was.
installer_of 1.99 added/new.txt newer.exe
mkdir -p "$installed/added/new.txt"
before=$(state)
expect_exit 7 "updated to 1.99, which cannot write a file" "C:\\newer.exe /S"
unchanged "the update stopped midway did not put everything back"
installed_program_runs "$installed/cell-structure.exe"
rm -r "$installed/added"

# The same update while a file of this version is held open, as by the program started after
# the update's check: the file cannot be moved aside (the last plugin, after all the others
# were), and the update puts back those it moved.
"$wine" "$holder" "$target\\styles\\qmodernwindowsstyle.dll" 'C:\held' >/dev/null 2>&1 &
pids+=($!)
running=1
wait_for test -e "$WINEPREFIX/drive_c/held"
before=$(state)
expect_exit 6 "updated to 1.99 while a file is held" "C:\\newer.exe /S"
unchanged "the update stopped by a held file did not put everything back"
kill "${pids[-1]}"
running=
timeout 30 "$wineserver" -w
rm "$WINEPREFIX/drive_c/held"

# The older installer over this version: refused.
before=$(state)
expect_exit 4 "0.99 over $version" "C:\\older.exe /S /D=$target"
unchanged "the refused 0.99 changed the folder or the entry"

# Over the MSI's installation: refused, and neither the MSI's folder nor an entry of its own.
timeout 60 "$wine" "$installed/uninstall.exe" /S >/dev/null 2>&1 || true
timeout 30 "$wineserver" -w
expect_exit 0 "the MSI installed" "msiexec /i C:\\package.msi /qn"
msi_folder="$WINEPREFIX/drive_c/Program Files/cell-structure"
msi_files=$(cd "$msi_folder" && find . -type f | LC_ALL=C sort | xargs sha256sum)
expect_exit 5 "over the MSI's installation" "C:\\setup.exe /S"
[ "$(cd "$msi_folder" && find . -type f | LC_ALL=C sort | xargs sha256sum)" = "$msi_files" ] ||
    fail "the refused installer changed the MSI's folder"
[ -z "$(registry_export "$key")" ] || fail "the refused installer wrote its entry"
expect_exit 0 "the MSI removed" "msiexec /x C:\\package.msi /qn"
echo "installed silently outside Program Files, started from there without the plugin planted" \
    "above; refused the MSI, a removal while running, a folder with a file, behind a link or" \
    "with other rights, an update while 0.99 runs, 0.99 over it and going over the MSI; a fresh" \
    "install and an update stopped midway left everything as it was; 0.99 updated to $version" \
    "in place without running its uninstall.exe"
