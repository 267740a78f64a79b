# SPDX-License-Identifier: MIT
# Run by cpack once it has staged the files (CPACK_PRE_BUILD_SCRIPTS): each gets the time of
# SOURCE_DATE_EPOCH (cpack-options.cmake), not that of the checkout or the build that made it.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" "${CPACK_TEMPORARY_DIRECTORY}"
    ${staged} COMMAND_ERROR_IS_FATAL ANY)
