#!/usr/bin/env bash
# Installs an already-built tree into a scratch prefix, validates the desktop entry and the
# metainfo, packs and inspects the .deb, and starts the installed program.
# Usage: check_packaging.sh BUILD_DIR SOURCE_DIR CMAKE CPACK
set -euo pipefail

build=$(realpath "$1")
source=$(realpath "$2")
cmake=$3
cpack=$4
app_id=io.github.cellstructure.CellStructure
version=1.00

work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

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
        echo share/icons/hicolor/scalable/apps/$app_id.svg
        for n in 16 32 48 64 128 256; do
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

# The program must not remember where it was built: no run path, no build or source path.
check_binary() { # what, path
    local runpath
    runpath=$(readelf -d "$2" | grep -E '\((RPATH|RUNPATH)\)' || true)
    [ -z "$runpath" ] || fail "$1 has a run path: $runpath"
    if strings -a "$2" | grep -F -e "$build" -e "$source" >&2; then
        fail "$1 contains build or source paths (above)"
    fi
}

# --- cmake --install -------------------------------------------------------------------------
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log" >&2; exit 1; }
compare_file_list "installed" < <(cd "$prefix" && find . ! -type d | sed 's|^\./||')
check_binary "installed binary" "$prefix/bin/cell-structure"

desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml

# Hints are advice on menu placement; warnings and errors are faults.
if ! out=$(desktop-file-validate "$desktop" 2>&1) || grep -v ': hint: ' <<<"$out" | grep -q .; then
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

# --- cpack -G DEB ----------------------------------------------------------------------------
arch=$(dpkg --print-architecture)
deb=$work/deb/cell-structure_${version}_$arch.deb
(cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb") \
    >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; exit 1; }
[ -f "$deb" ] || { fail "no $(basename "$deb"); made: $(ls "$work/deb")"; exit 1; }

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

compare_file_list "packaged" < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' |
    sed -n 's|^\./usr/||p')
if dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '^\./usr/' >&2; then
    fail "packaged files outside ./usr/ (above)"
fi
dpkg-deb -x "$deb" "$work/unpacked"
check_binary "packaged binary" "$work/unpacked/usr/bin/cell-structure"

# --- the installed program starts and keeps running, silently ------------------------------
runtime=$work/runtime
mkdir -m 700 "$runtime"
XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen \
    "$prefix/bin/cell-structure" </dev/null >"$work/run.log" 2>&1 &
pid=$!
sleep 1
if ! kill -0 "$pid" 2>/dev/null; then
    status=0
    wait "$pid" || status=$?
    pid=
    fail "the installed program exited with status $status"
fi
if [ -s "$work/run.log" ]; then
    fail "the installed program printed:"
    cat "$work/run.log" >&2
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures packaging check(s) failed" >&2
    exit 1
fi
echo "packaging: installed tree, desktop entry, metainfo, .deb and start-up all fine"
