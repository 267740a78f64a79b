#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release's signing, with a throwaway certificate made here: the Windows build given it (a
# PKCS#12 file and its password's file, as a release builder would) signs the program, the
# installer, the uninstaller the installer writes (installed under Wine to get at it) and the
# MSI, each of which osslsigncode then verifies against that certificate; a byte changed after
# signing fails verification.
# Runs in an X session (tools/x-session.sh) for Wine.
#   check_signing.sh IDENTITY
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib.sh"
[ $# -eq 1 ] || usage
. "$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fresh-prefix.sh"

# A self-signed code-signing certificate, its key only in the password-protected PKCS#12 file.
keys=$work/keys
mkdir -m 700 "$keys"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$vendor (test)" \
    -addext extendedKeyUsage=codeSigning -keyout "$keys/key.pem" -out "$keys/cert.pem" 2>/dev/null
head -c 24 /dev/urandom | base64 >"$keys/password"
openssl pkcs12 -export -in "$keys/cert.pem" -inkey "$keys/key.pem" -out "$keys/cert.p12" \
    -passout "file:$keys/password"
rm "$keys/key.pem"

out=$work/out
CELL_SIGN_CERT=$keys/cert.p12 CELL_SIGN_PASSWORD_FILE=$keys/password CELL_WINDOWS_OUT=$out \
    "$here/../../tools/windows/build.sh" >/dev/null
name=cell-structure-$version

# verified FILE: osslsigncode's verdict on FILE against the test's certificate.
verified() {
    osslsigncode verify -CAfile "$keys/cert.pem" -in "$1" >"$work/verify.txt" 2>&1 &&
        grep -q '^Signature verification: ok' "$work/verify.txt"
}
make_prefix
cp "$out/$name-setup.exe" "$WINEPREFIX/drive_c/setup.exe"
[ "$(windows_line 'C:\setup.exe /S')" = 0 ] || fail "the signed installer did not install"
uninstaller="$WINEPREFIX/drive_c/Program Files/cell-structure/uninstall.exe"
# The program in the folder and as the installer installs it, the installer, the uninstaller it
# wrote, the MSI; the checksum files are the signed files'.
for file in "$out/$name/cell-structure.exe" "${uninstaller%/*}/cell-structure.exe" \
    "$out/$name-setup.exe" "$uninstaller" "$out/$name.msi"; do
    verified "$file" || fail "${file##*/} is not signed as it should be: $(cat "$work/verify.txt")"
    echo "${file##*/}: $(grep -E '^(Signature verification|[[:space:]]*Subject:)' "$work/verify.txt" |
        sed 's/^[[:space:]]*//' | sort -u | paste -sd';')"
done
checksum_matches "$out/$name-setup.exe"
checksum_matches "$out/$name.msi"

# One byte of the program's code changed after signing.
changed=$work/changed.exe
cp "$out/$name/cell-structure.exe" "$changed"
python3 -c 'import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(4096); byte = f.read(1); f.seek(4096); f.write(bytes([byte[0] ^ 0xff]))' "$changed"
! verified "$changed" || fail "a program changed after signing still verifies"
echo "the program, the installer, its uninstaller and the MSI signed and verified;" \
    "a byte changed fails verification"
