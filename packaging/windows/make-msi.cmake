# SPDX-License-Identifier: MIT
# The Windows Installer package of a program folder, made with Debian's wixl and msibuild:
#   cmake -D FOLDER=DIR -D OUT=FILE.msi [-D VERSION=X.YY] -P BUILD/packaging/windows/msi.cmake
# (msi.cmake, made by CMake, holds the program's identity and includes this). Every file of the
# folder goes in; FILE.msi.sha256 is written beside it. VERSION, the build's by default, is
# for the upgrade tests, which make an older package from the same folder.
cmake_minimum_required(VERSION 3.25)
foreach(variable FOLDER OUT)
    if(NOT ${variable})
        message(FATAL_ERROR "make-msi.cmake: ${variable} is not set")
    endif()
endforeach()
if(NOT VERSION)
    set(VERSION ${cell_version})
endif()
set(version ${VERSION})
cmake_path(ABSOLUTE_PATH FOLDER NORMALIZE)
cmake_path(ABSOLUTE_PATH OUT NORMALIZE)
string(REGEX REPLACE "/$" "" FOLDER "${FOLDER}")
set(work ${OUT}.work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

# A product code of its own for each version, the same for each build of it: a newer package
# then replaces an older one as a major upgrade.
string(UUID product_code NAMESPACE ${cell_upgrade_code} NAME "product ${version}" TYPE SHA1 UPPER)
# A package code names one package file: each build has a new one.
string(TIMESTAMP now "%s")
string(RANDOM LENGTH 16 salt)
string(UUID package_code NAMESPACE ${cell_upgrade_code} NAME "package ${version} ${now} ${salt}"
    TYPE SHA1 UPPER)
string(UUID shortcut_guid NAMESPACE ${cell_upgrade_code} NAME "Start-menu entry" TYPE SHA1 UPPER)
configure_file(${cell_msi_sources}/cell-structure.wxs.in ${work}/product.wxs @ONLY)

# The files, listed by wixl-heat from the folder, by their paths in it. The folder's own path
# goes into the sources afterwards: wixl-heat's options and wixl's -D take only ASCII.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${FOLDER}" "${FOLDER}/*")
if(NOT files)
    message(FATAL_ERROR "make-msi.cmake: no files in ${FOLDER}")
endif()
list(SORT files)
list(TRANSFORM files PREPEND "./")
list(JOIN files "\n" listing)
file(WRITE ${work}/files.txt "${listing}\n")
execute_process(COMMAND wixl-heat --prefix ./ --directory-ref INSTALLDIR --component-group Files
        --var var.Folder --win64
    INPUT_FILE ${work}/files.txt OUTPUT_VARIABLE heat COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "$(var.Folder)" "${FOLDER}" heat "${heat}")
string(REPLACE "$(var.Win64)" "yes" heat "${heat}")
# The folder's own files go straight into the install folder rather than into a directory "."
# of it: Wine's msiexec removes only a component's own folder and those below it, and would
# leave the empty install folder behind.
if(heat MATCHES "(<Directory Id=\"[^\"]*\" Name=\"[.]\">)")
    string(FIND "${heat}" "${CMAKE_MATCH_1}" start)
    string(LENGTH "${CMAKE_MATCH_1}" length)
    string(SUBSTRING "${heat}" 0 ${start} before)
    math(EXPR start "${start} + ${length}")
    string(SUBSTRING "${heat}" ${start} -1 after)
    string(FIND "${after}" "</Directory>" end)
    string(SUBSTRING "${after}" 0 ${end} own)
    math(EXPR end "${end} + 12")
    string(SUBSTRING "${after}" ${end} -1 after)
    set(heat "${before}${own}${after}")
endif()
file(WRITE ${work}/files.wxs "${heat}")

execute_process(COMMAND wixl --arch x64 -o ${OUT} ${work}/product.wxs ${work}/files.wxs
    COMMAND_ERROR_IS_FATAL ANY)
# The Russian texts, in the database's code page, and the summary's package code and languages.
file(WRITE ${work}/_ForceCodepage.idt "\r\n\r\n1251\t_ForceCodepage\r\n")
set(queries "")
file(STRINGS ${cell_msi_texts} lines ENCODING UTF-8)
foreach(line ${lines})
    if(NOT line MATCHES "^--")
        list(APPEND queries -q "${line}")
    endif()
endforeach()
execute_process(COMMAND msibuild ${OUT} -i ${work}/_ForceCodepage.idt COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND msibuild ${OUT} ${queries} -s "${cell_name} ${version}" "${cell_vendor}"
        "x64;1049" "{${package_code}}"
    COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${work})

cmake_path(GET OUT FILENAME name)
file(SHA256 ${OUT} sha256)
file(WRITE ${OUT}.sha256 "${sha256}  ${name}\n")
