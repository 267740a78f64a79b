# SPDX-License-Identifier: MIT
# Run by cpack once it has made the .deb (CPACK_POST_BUILD_SCRIPTS): CPack's DEB generator gives
# the three members of the .deb's ar archive the modes of the builder's umask (0664 under
# Debian 13's 0002); each is set to 0644 here, as dpkg-deb writes them, in its header in place.
foreach(package ${CPACK_PACKAGE_FILES})
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    file(WRITE "${CPACK_TOPLEVEL_DIRECTORY}/ar-mode" "100644  ")
    file(SIZE "${package}" size)
    # After the magic "!<arch>\n", each member is a header of 60 characters (name 16, time 12,
    # owner 6, group 6, mode 8, size 10, end 2), then its bytes, padded to an even length.
    set(header_at 8)
    while(header_at LESS size)
        file(READ "${package}" header OFFSET ${header_at} LIMIT 60)
        string(SUBSTRING "${header}" 48 10 member_size)
        string(STRIP "${member_size}" member_size)
        math(EXPR mode_at "${header_at} + 40")
        execute_process(COMMAND dd "of=${package}" bs=1 seek=${mode_at} conv=notrunc status=none
            INPUT_FILE "${CPACK_TOPLEVEL_DIRECTORY}/ar-mode" COMMAND_ERROR_IS_FATAL ANY)
        math(EXPR header_at "${header_at} + 60 + (${member_size} + 1) / 2 * 2")
    endwhile()
    file(REMOVE "${CPACK_TOPLEVEL_DIRECTORY}/ar-mode")
endforeach()
