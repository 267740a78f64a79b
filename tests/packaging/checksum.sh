# SPDX-License-Identifier: MIT
# Sourced by the checks of the files a school downloads: the .deb, the RPM, the Windows zip and
# installer, the web page's zip.

# checksum_fault FILE: prints what is wrong with FILE.sha256, or nothing. It names the file
# alone, as sha256sum prints it, so that it checks wherever both are copied together.
checksum_fault() {
    local dir name named
    dir=$(dirname "$1") name=$(basename "$1")
    named=$(sed -n 's/^[0-9a-f]\{64\}  //p' "$1.sha256" 2>/dev/null || true)
    if [ "$named" != "$name" ]; then
        echo "$name.sha256 does not name $name alone"
    elif ! (cd "$dir" && sha256sum --quiet -c "$name.sha256" >/dev/null 2>&1); then
        echo "$name does not match $name.sha256"
    fi
}
