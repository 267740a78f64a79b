#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program folder, as files: a GUI program (no console beside the window) with the
# program's icon and version; the plugins it loads; every DLL that anything in it imports either
# beside it or one Windows has (as Wine's own DLLs stand for them); each font with its licence.
# And its zip: the same files, with the checksum file beside it.
#   check_folder.sh FOLDER IDENTITY ICON ZIP    (IDENTITY: the build's identity.sh)
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib.sh"
[ $# -eq 4 ] || usage
folder=$1 icon=$3 zip=$4
. "$2"
exe=$folder/cell-structure.exe
windows_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
. "$(dirname "$0")/../../tools/processes.sh"
. "$(dirname "$0")/../packaging/checksum.sh"

faults=()
fault() { faults+=("$*"); }

[ -f "$exe" ] || { echo "no $exe" >&2; exit 1; }
subsystem=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^Subsystem\s*//p')
grep -q 'Windows GUI' <<<"$subsystem" || fault "cell-structure.exe is not a GUI program: $subsystem"

# The icon as it went in, and the version both as numbers and as the texts Explorer shows.
mkdir "$work/carried" "$work/wanted"
wrestool -x --type=14 "$exe" >"$work/carried/icon.ico" 2>/dev/null || true
cp "$icon" "$work/wanted/icon.ico"
for dir in "$work/carried" "$work/wanted"; do
    icotool -x -o "$dir" "$dir/icon.ico" 2>/dev/null || true
    rm "$dir/icon.ico"
done
# Each image of the icon, by its own bytes: the resource compiler lays the directory out anew.
diff -r "$work/wanted" "$work/carried" >/dev/null ||
    fault "cell-structure.exe does not carry the icon $icon"
wrestool -x --raw --type=16 "$exe" >"$work/version.bin" 2>/dev/null || true
version_faults=$(python3 - "$work/version.bin" "$version" "$title" <<'PY'
import re, struct, sys
data, version, title = open(sys.argv[1], 'rb').read(), sys.argv[2], sys.argv[3]
major, minor = (int(n) for n in version.split('.'))
at = data.find(struct.pack('<I', 0xFEEF04BD))
if at < 0:
    print('no version resource')
    sys.exit()
file_ms, file_ls, product_ms, product_ls = struct.unpack_from('<4I', data, at + 8)
if (file_ms, file_ls, product_ms, product_ls) != ((major << 16) | minor, 0, (major << 16) | minor, 0):
    print(f'version numbers {file_ms:#x} {file_ls:#x} {product_ms:#x} {product_ls:#x}')
text = data.decode('utf-16-le', 'replace')
for key, value in [('FileDescription', title), ('ProductName', title),
                   ('FileVersion', version), ('ProductVersion', version),
                   ('OriginalFilename', 'cell-structure.exe')]:
    if not re.search(f'{key}\0+{re.escape(value)}\0', text):
        print(f'version text {key} is not {value}')
PY
)
[ -z "$version_faults" ] || fault "$version_faults"

for plugin in platforms/qwindows.dll imageformats/qjpeg.dll imageformats/qico.dll; do
    [ -f "$folder/$plugin" ] || fault "no $plugin"
done
# The native look: Qt 6.8's modern windows style.
[ -f "$folder/styles/qmodernwindowsstyle.dll" ] || fault "no windows style in styles/"

declare -A have=()
while read -r file; do have[${file,,}]=1; done < <(find "$folder" "$windows_dlls" -maxdepth 1 \
    -iname '*.dll' -printf '%f\n')
while read -r file; do
    while read -r dll; do
        # api-ms-win-*: API sets, which Windows' loader maps to its own DLLs.
        [[ ${dll,,} == api-ms-win-* ]] || [ -n "${have[${dll,,}]:-}" ] || fault "${file#"$folder"/} needs $dll, which is neither beside it nor in Windows"
    done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done < <(find "$folder" -iname '*.exe' -o -iname '*.dll')

for i in "${!font_files[@]}"; do
    for file in "${font_files[i]##*/}" "${font_licences[i]}"; do
        [ -s "$folder/fonts/$file" ] || fault "no fonts/$file"
    done
done

checksum=$(checksum_fault "$zip")
[ -z "$checksum" ] || fault "$checksum"
# The zip unpacks to the folder itself, named as it is (the folder's own entry may be left out).
zipped=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' \
    "$zip" | sed 's|/$||' | grep -vx "$(basename "$folder")" | LC_ALL=C sort)
laid_out=$(cd "$(dirname "$folder")" && find "$(basename "$folder")" -mindepth 1 | LC_ALL=C sort)
[ "$zipped" = "$laid_out" ] ||
    fault "the zip holds other files than the folder: $(diff <(echo "$laid_out") <(echo "$zipped"))"

if [ ${#faults[@]} -gt 0 ]; then
    printf '%s\n' "${faults[@]}" >&2
    exit 1
fi
echo "$folder: a GUI program with its icon and version $version, its plugins, DLLs and fonts;" \
    "its zip the same, with its checksum"
