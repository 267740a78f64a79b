# SPDX-License-Identifier: MIT
# Read by cpack for each generator of the .deb and the RPM.
include("${CMAKE_CURRENT_LIST_DIR}/source-date.cmake")
# rpmbuild splits its folders' paths at spaces, and fails halfway with a message about files it
# cannot find: said here, before anything is packed.
if(CPACK_GENERATOR STREQUAL "RPM" AND CPACK_PACKAGE_DIRECTORY MATCHES " ")
    message(FATAL_ERROR "rpmbuild cannot make the RPM in a folder whose path has a space: "
        "\"${CPACK_PACKAGE_DIRECTORY}\"; name another with cpack -B")
endif()
