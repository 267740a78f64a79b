# SPDX-License-Identifier: MIT
# Included by cpack's options for each generator: the packages' times are the commit's
# (commit-time.sh), unless SOURCE_DATE_EPOCH names another; the generators and the tools they
# run take it from the environment.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/commit-time.sh"
        OUTPUT_VARIABLE cell_source_date OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    if(cell_source_date)
        set(ENV{SOURCE_DATE_EPOCH} "${cell_source_date}")
    endif()
endif()
