# SPDX-License-Identifier: MIT
# Sourced by the scripts that take something from Debian's archive: its mirrors as this
# machine's own apt sources name them, read at run time rather than written into the project.

# "URI SUITE" for each archive of the apt sources (main, updates, security).
debian_mirrors() {
    apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE)' \
        'Identifier: Packages' | sort -u
}

# fetch_debian_source PACKAGE VERSION: fetches and unpacks that source package into $work (see
# processes.sh), with an apt configuration of its own that leaves the machine's untouched, and
# sets $source to the unpacked folder.
fetch_debian_source() {
    local uri release
    local apt_options=(
        -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
        -o "APT::Sandbox::User=$(id -un)"
    )
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
    while read -r uri release; do
        echo "deb-src $uri $release main"
    done < <(debian_mirrors) >"$work/sources.list"
    [ -s "$work/sources.list" ] || { echo "${0##*/}: no Debian mirror in the apt sources" >&2; exit 1; }
    echo "Fetching Debian's $1 $2 source" >&2
    apt-get "${apt_options[@]}" update -qq >&2
    (cd "$work" && apt-get "${apt_options[@]}" source -qq "$1=$2" >/dev/null)
    source=$(find "$work" -maxdepth 1 -type d -name "$1-*")
}
