# SPDX-License-Identifier: MIT
# Run by cpack once it has staged the program folder: for the NSIS installer, the folder's files as
# the macro CELL_FILES of files.nsh, beside the staged folder. The installer goes through it to
# check, install and record each file, and keeps that record for the next version's update.
if(NOT CPACK_GENERATOR STREQUAL "NSIS")
    return()
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${CPACK_TEMPORARY_DIRECTORY}"
    "${CPACK_TEMPORARY_DIRECTORY}/*")
list(SORT files)
set(lines "")
foreach(file ${files})
    cmake_path(GET file PARENT_PATH folder)
    string(REPLACE "/" "\\" windows_file "${file}")
    string(REPLACE "/" "\\" windows_folder "${folder}")
    # The path in the folder as Windows writes it, its folder, and the staged file.
    string(APPEND lines "    !insertmacro \${_do} \"${windows_file}\" \"${windows_folder}\" \"${file}\"\n")
endforeach()
file(WRITE "${CPACK_TOPLEVEL_DIRECTORY}/files.nsh" "!macro CELL_FILES _do\n${lines}!macroend\n")
