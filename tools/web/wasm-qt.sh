#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Qt for WebAssembly from Debian's own qt6-base source, with Debian's emscripten and the
# host's Qt tools, into ~/.cache/cell-structure/qt-wasm-<version>-<options hash>; prints that
# folder. Does nothing but print it when it is there already. Run on Debian 13 (or in
# tools/debian13.sh's chroot): its Qt is the one whose source is built.
#   CELL_JOBS  parallel jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/../.."

# The host tools (moc, rcc, uic) must be of the very version they build for.
version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
emscripten=$(dpkg-query -W -f='${Version}' emscripten)

# Static and single-threaded, so that any static web server serves the page (threads would
# need cross-origin isolation headers). Core, Gui and Widgets; the wasm platform plugin and
# the jpeg and ico image formats; every third-party library bundled.
options=(
    # Optimised for size: the whole of it is downloaded before the window shows. (Not with
    # link-time optimisation: Debian's emscripten then links some of Qt's virtual functions to
    # empty slots, and the program stops at its first screen, «null function».)
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DQT_QMAKE_TARGET_MKSPEC=wasm-emscripten
    -DBUILD_SHARED_LIBS=OFF
    -DFEATURE_thread=OFF
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_UNITY_BUILD=ON
    -DFEATURE_network=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_testlib=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_gif=OFF
    -DFEATURE_jpeg=ON
    -DFEATURE_ico=ON
    -DFEATURE_accessibility=ON
    # Nothing the window draws or does needs these; each costs download.
    -DFEATURE_textodfwriter=OFF
    -DFEATURE_textmarkdownreader=OFF
    -DFEATURE_textmarkdownwriter=OFF
    -DFEATURE_pdf=OFF
    -DFEATURE_movie=OFF
    -DFEATURE_picture=OFF
    -DFEATURE_imageformat_bmp=OFF
    -DFEATURE_imageformat_ppm=OFF
    -DFEATURE_imageformat_xbm=OFF
    -DFEATURE_sessionmanager=OFF
    -DFEATURE_systemtrayicon=OFF
    -DFEATURE_whatsthis=OFF
    -DFEATURE_undocommand=OFF
    -DFEATURE_standarditemmodel=OFF
    -DFEATURE_filesystemmodel=OFF
    -DFEATURE_mimetype=OFF
    -DFEATURE_settings=OFF
    -DFEATURE_commandlineparser=OFF
    -DFEATURE_sharedmemory=OFF
    -DFEATURE_systemsemaphore=OFF
    -DFEATURE_jalalicalendar=OFF
    -DFEATURE_islamiccivilcalendar=OFF
    -DFEATURE_hijricalendar=OFF
    -DFEATURE_sha3_fast=OFF
    -DFEATURE_animation=OFF
    # The window's texts are plain: no HTML nor CSS to read.
    -DFEATURE_texthtmlparser=OFF
    -DFEATURE_cssparser=OFF
    # No gestures, tablets, time zones, XML, permissions, watched files, translations nor
    # links to open.
    -DFEATURE_gestures=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_timezone=OFF
    -DFEATURE_xmlstream=OFF
    -DFEATURE_permissions=OFF
    -DFEATURE_filesystemwatcher=OFF
    -DFEATURE_translation=OFF
    -DFEATURE_desktopservices=OFF
    -DFEATURE_library=OFF
    -DFEATURE_easingcurve=OFF
    -DFEATURE_datetimeparser=OFF
    -DFEATURE_colornames=OFF
    # Of the widgets, the window has push buttons and labels only.
    -DFEATURE_style_stylesheet=OFF
    -DFEATURE_itemviews=OFF
    -DFEATURE_treewidget=OFF
    -DFEATURE_listwidget=OFF
    -DFEATURE_tablewidget=OFF
    -DFEATURE_datetimeedit=OFF
    -DFEATURE_calendarwidget=OFF
    -DFEATURE_textbrowser=OFF
    -DFEATURE_syntaxhighlighter=OFF
    -DFEATURE_splashscreen=OFF
    -DFEATURE_splitter=OFF
    -DFEATURE_lcdnumber=OFF
    -DFEATURE_commandlinkbutton=OFF
    -DFEATURE_menu=OFF
    -DFEATURE_mainwindow=OFF
    -DFEATURE_dockwidget=OFF
    -DFEATURE_mdiarea=OFF
    -DFEATURE_toolbar=OFF
    -DFEATURE_toolbox=OFF
    -DFEATURE_tabbar=OFF
    -DFEATURE_tabwidget=OFF
    -DFEATURE_statusbar=OFF
    -DFEATURE_statustip=OFF
    -DFEATURE_dial=OFF
    -DFEATURE_graphicsview=OFF
    -DFEATURE_wizard=OFF
    -DFEATURE_colordialog=OFF
    -DFEATURE_filedialog=OFF
    -DFEATURE_fontdialog=OFF
    -DFEATURE_progressdialog=OFF
    -DFEATURE_inputdialog=OFF
    -DFEATURE_errormessage=OFF
    -DFEATURE_messagebox=OFF
    -DFEATURE_keysequenceedit=OFF
    -DFEATURE_undoview=OFF
    -DFEATURE_datawidgetmapper=OFF
    -DFEATURE_fscompleter=OFF
    -DFEATURE_lineedit=OFF
    -DFEATURE_textedit=OFF
    -DFEATURE_combobox=OFF
    -DFEATURE_spinbox=OFF
    -DFEATURE_abstractslider=OFF
    -DFEATURE_scrollarea=OFF
    -DFEATURE_groupbox=OFF
    -DFEATURE_buttongroup=OFF
    -DFEATURE_checkbox=OFF
    -DFEATURE_radiobutton=OFF
    -DFEATURE_toolbutton=OFF
    -DFEATURE_progressbar=OFF
    -DFEATURE_rubberband=OFF
    -DFEATURE_sizegrip=OFF
    -DFEATURE_completer=OFF
    -DFEATURE_stackedwidget=OFF
    -DFEATURE_formlayout=OFF
    -DFEATURE_tooltip=OFF
    -DFEATURE_effects=OFF
    -DFEATURE_graphicseffect=OFF
    -DFEATURE_scroller=OFF
    -DFEATURE_wheelevent=OFF
    -DFEATURE_style_fusion=OFF
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
)
# The wasm platform bundles two faces of its own (a megabyte) as a fallback; the page brings
# the window's faces itself, so they are left out of the source before it is built.
no_bundled_faces='/^qt_internal_add_resource(QWasmIntegrationPlugin "wasmfonts"/,/^)/d'
# Nor is the common style's set of standard icons kept (the pictures of file dialogs, message
# boxes, docks and title bars: 0.4 MB of PNG, which does not compress), as the window draws
# none: each of its two resources keeps one small file, since Widgets loads both by name.
no_style_icons='s|^        ${qstyle_resource_files}$|        "styles/images/fusion_groupbox.png"|
s|^        ${qstyle1_resource_files}$|        "styles/images/toolbar-ext-macstyle.png"|'
hash=$(printf '%s\n' "$emscripten" "${options[@]}" "$no_bundled_faces" "$no_style_icons" |
    sha256sum | cut -c1-12)
. tools/qt-from-source.sh
qt_cached wasm "$version" "$hash"

. tools/processes.sh
. tools/debian-sources.sh
fetch_debian_source qt6-base "$version"
sed -i "$no_bundled_faces" "$source/src/plugins/platforms/wasm/CMakeLists.txt"
! grep -q '"wasmfonts"' "$source/src/plugins/platforms/wasm/CMakeLists.txt" ||
    { echo "${0##*/}: the wasm platform's bundled faces are still in its build" >&2; exit 1; }
sed -i "$no_style_icons" "$source/src/widgets/CMakeLists.txt"
! grep -q '${qstyle1\{0,1\}_resource_files}$' "$source/src/widgets/CMakeLists.txt" ||
    { echo "${0##*/}: the style's standard icons are still in Widgets' build" >&2; exit 1; }

echo "Building Qt $version for WebAssembly (emscripten $emscripten) into $prefix" >&2
rm -rf "$prefix"
mkdir -p "$prefix/emsdk"
# Qt finds emscripten through an SDK folder named by EMSDK, whose .emscripten names the
# emscripten root inside it; Debian's emscripten has no such folder, so the cache holds one
# that leads to it. Qt's toolchain file reads EMSDK again whenever a program is built.
printf "EMSCRIPTEN_ROOT = 'emscripten'\n" >"$prefix/emsdk/.emscripten"
ln -s /usr/share/emscripten "$prefix/emsdk/emscripten"
export EMSDK=$prefix/emsdk
build_qt WebAssembly "${options[@]}"
