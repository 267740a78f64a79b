# SPDX-License-Identifier: MIT
# Run by cpack once it has made a zip (CPACK_POST_BUILD_SCRIPTS): CPack's archive generator adds
# the staged files in the order the file system lists them, which differs from folder to folder
# and from one file system to another; the zip is made again of the same files and folders, by
# name (sorted-zip.py).
if(NOT CPACK_GENERATOR STREQUAL "ZIP")
    return()
endif()
cmake_path(GET CPACK_TEMPORARY_DIRECTORY PARENT_PATH parent)
cmake_path(GET CPACK_TEMPORARY_DIRECTORY FILENAME top)
foreach(package ${CPACK_PACKAGE_FILES})
    execute_process(COMMAND python3 "${CMAKE_CURRENT_LIST_DIR}/sorted-zip.py" "${package}"
            "${parent}" "${top}"
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
