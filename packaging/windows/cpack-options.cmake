# SPDX-License-Identifier: MIT
# Read by cpack for each generator: the commit's time, and the installer named as a setup
# program.
include("${CMAKE_CURRENT_LIST_DIR}/../source-date.cmake")
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
