#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release's signing, with a throwaway certificate and a timestamp authority of the test's own
# on loopback (tests/windows/timestamp_server.py, which answers RFC 3161 requests with openssl
# ts): the Windows build given both (a PKCS#12 file and its password's file, as a release builder
# would) signs and timestamps every program and DLL of the folder, the installer, the uninstaller
# it writes and the MSI. osslsigncode then verifies each of them, each PE file as the installer
# installs it (under Wine) and as the MSI holds it, against that certificate, each with its
# timestamp; the checksum files are the signed files'. A byte changed after signing fails
# verification, and CELL_SIGN_REQUIRED=ON without a certificate fails the build.
# Runs in an X session (tests/harness/x-session.sh) for Wine.
#   check_signing.sh IDENTITY
set -euo pipefail
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib.sh"
[ $# -eq 1 ] || usage
. "$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fresh-prefix.sh"

# A self-signed code-signing certificate, its key only in the password-protected PKCS#12 file,
# and a timestamp authority's.
keys=$work/keys
mkdir -m 700 "$keys"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$vendor (test)" \
    -addext extendedKeyUsage=codeSigning -keyout "$keys/key.pem" -out "$keys/cert.pem" 2>/dev/null
head -c 24 /dev/urandom | base64 >"$keys/password"
openssl pkcs12 -export -in "$keys/cert.pem" -inkey "$keys/key.pem" -out "$keys/cert.p12" \
    -passout "file:$keys/password"
rm "$keys/key.pem"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$vendor (test timestamps)" \
    -addext 'extendedKeyUsage=critical,timeStamping' -keyout "$keys/tsa-key.pem" \
    -out "$keys/tsa.pem" 2>/dev/null
cat >"$keys/tsa.cnf" <<TSA
[tsa]
default_tsa = test_tsa
[test_tsa]
serial = $keys/tsa-serial
signer_cert = $keys/tsa.pem
signer_key = $keys/tsa-key.pem
signer_digest = sha256
default_policy = 1.3.6.1.4.1.4146.2.3
digests = sha256, sha384, sha512
ess_cert_id_alg = sha256
TSA
echo 01 >"$keys/tsa-serial"
python3 "$here/timestamp_server.py" "$work/tsa-port" "$keys/tsa.cnf" &
pids+=($!)
wait_for test -s "$work/tsa-port"

out=$work/out
CELL_SIGN_CERT=$keys/cert.p12 CELL_SIGN_PASSWORD_FILE=$keys/password \
    CELL_SIGN_TIMESTAMP_URL=http://127.0.0.1:$(cat "$work/tsa-port")/ CELL_WINDOWS_OUT=$out \
    "$here/../../tools/windows/build.sh" >/dev/null
name=cell-structure-$version

# verified FILE: osslsigncode's verdict on FILE against the test's certificate, its timestamp
# against the test's authority.
verified() {
    osslsigncode verify -CAfile "$keys/cert.pem" -TSA-CAfile "$keys/tsa.pem" -in "$1" \
        >"$work/verify.txt" 2>&1 &&
        grep -q '^Signature verification: ok' "$work/verify.txt" &&
        grep -q '^Timestamp Server Signature verification: ok' "$work/verify.txt"
}
# pe_files FOLDER: every program and DLL in FOLDER.
pe_files() { find "$1" -type f \( -iname '*.exe' -o -iname '*.dll' \) | LC_ALL=C sort; }

make_prefix
cp "$out/$name-setup.exe" "$WINEPREFIX/drive_c/setup.exe"
[ "$(windows_line 'C:\setup.exe /S')" = 0 ] || fail "the signed installer did not install"
installed="$WINEPREFIX/drive_c/Program Files/cell-structure"
msi_files=$work/msi-files
mkdir "$msi_files"
(cd "$msi_files" && msiextract "$out/$name.msi" >/dev/null)
files=()
for folder in "$out/$name" "$installed" "$msi_files"; do
    mapfile -t -O "${#files[@]}" files < <(pe_files "$folder")
done
[ "$(pe_files "$out/$name" | wc -l)" -gt 10 ] || fail "the folder has too few programs and DLLs"
[ "$(pe_files "$msi_files" | wc -l)" = "$(pe_files "$out/$name" | wc -l)" ] ||
    fail "the MSI holds another number of programs and DLLs than the folder"
files+=("$out/$name-setup.exe" "$out/$name.msi")
for file in "${files[@]}"; do
    verified "$file" || fail "${file#"$work/"} is not signed and timestamped as it should be:
$(cat "$work/verify.txt")"
done
echo "${#files[@]} files signed and timestamped, among them ${installed#"$WINEPREFIX/"}/platforms/qwindows.dll:"
verified "$installed/platforms/qwindows.dll"
grep -E '^[[:space:]]*(Signature verification|Timestamp Server Signature verification|Subject|Timestamp time):' \
    "$work/verify.txt" | sed 's/^[[:space:]]*/    /' | sort -u
checksum_matches "$out/$name-setup.exe"
checksum_matches "$out/$name.msi"
checksum_matches "$out/$name.zip"

# One byte of the program's code changed after signing.
changed=$work/changed.exe
cp "$out/$name/cell-structure.exe" "$changed"
python3 -c 'import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(4096); byte = f.read(1); f.seek(4096); f.write(bytes([byte[0] ^ 0xff]))' "$changed"
! verified "$changed" || fail "a program changed after signing still verifies"

# A release build that must be signed, without a certificate: refused before anything is built.
if CELL_SIGN_REQUIRED=ON CELL_WINDOWS_OUT=$work/unsigned "$here/../../tools/windows/build.sh" \
    >"$work/unsigned.log" 2>&1; then
    fail "a build with CELL_SIGN_REQUIRED=ON and no certificate succeeded"
fi
grep -q 'CELL_SIGN_REQUIRED is ON, but no certificate' "$work/unsigned.log" ||
    fail "the build with CELL_SIGN_REQUIRED=ON failed otherwise: $(tail -5 "$work/unsigned.log")"
[ -z "$(find "$work/unsigned" -name cell-structure.exe -print -quit)" ] ||
    fail "the build with CELL_SIGN_REQUIRED=ON and no certificate made the program"
echo "every program and DLL, the installer, its uninstaller and the MSI signed and timestamped;" \
    "a byte changed fails verification; CELL_SIGN_REQUIRED=ON without a certificate fails"
