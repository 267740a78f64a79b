# SPDX-License-Identifier: MIT
# Included by cpack's options for each generator: the packages' times are those of the
# checkout's last commit, unless SOURCE_DATE_EPOCH names another (and the clock's outside a git
# checkout), so that two builds of one commit, anywhere and at any hour, agree. The generators
# and the tools they run take it from the environment.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git -C "${CMAKE_CURRENT_LIST_DIR}" log -1 --format=%ct
        OUTPUT_VARIABLE cell_source_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
        RESULT_VARIABLE cell_git_failed)
    if(NOT cell_git_failed AND cell_source_date)
        set(ENV{SOURCE_DATE_EPOCH} "${cell_source_date}")
    endif()
endif()
# A zip's times name no time zone, and libarchive writes them in the local one: in UTC, they are
# the same whatever the builder's.
set(ENV{TZ} UTC)
