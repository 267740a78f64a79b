# SPDX-License-Identifier: MIT
# Run by cpack once it has made a zip (CPACK_POST_BUILD_SCRIPTS): CPack's archive generator adds
# the staged files in the order the file system lists them, which differs from folder to folder;
# the zip is made again of the same files, by name. (Only of files: cmake -E tar would add each
# folder's files again after the folder.)
if(NOT CPACK_GENERATOR STREQUAL "ZIP")
    return()
endif()
cmake_path(GET CPACK_TEMPORARY_DIRECTORY PARENT_PATH parent)
file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE "${parent}"
    "${CPACK_TEMPORARY_DIRECTORY}/*")
list(SORT entries)
list(JOIN entries "\n" listing)
file(WRITE "${CPACK_TOPLEVEL_DIRECTORY}/zip-entries.txt" "${listing}\n")
foreach(package ${CPACK_PACKAGE_FILES})
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${package}" --format=zip
            "--files-from=${CPACK_TOPLEVEL_DIRECTORY}/zip-entries.txt"
        WORKING_DIRECTORY "${parent}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(REMOVE "${CPACK_TOPLEVEL_DIRECTORY}/zip-entries.txt")
