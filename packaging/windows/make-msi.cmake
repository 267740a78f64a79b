# SPDX-License-Identifier: MIT
# The Windows Installer package, made by cpack's External generator: cpack stages the program
# folder as for the zip and the installer, then runs this (CPACK_EXTERNAL_PACKAGE_SCRIPT), which
# makes CPACK_PACKAGE_FILE_NAME.msi of every staged file with Debian's wixl and msibuild, signs it
# as the build signs, and hands it back to cpack, which puts it beside the other packages with
# its checksum file. The upgrade tests make an older one from the same build:
#   cpack -G External --config BUILD/CPackConfig.cmake -D CPACK_PACKAGE_VERSION=0.99 …
cmake_minimum_required(VERSION 3.25)
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
set(version "${CPACK_PACKAGE_VERSION}")
set(msi "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi")
set(work "${CPACK_TOPLEVEL_DIRECTORY}/msi")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

# A product code of its own for each version, the same for each build of it: a newer package
# then replaces an older one as a major upgrade.
set(upgrade_code "${CPACK_CELL_MSI_UPGRADE_CODE}")
string(UUID product_code NAMESPACE ${upgrade_code} NAME "product ${version}" TYPE SHA1 UPPER)
string(UUID shortcut_guid NAMESPACE ${upgrade_code} NAME "Start-menu entry" TYPE SHA1 UPPER)

# The staged files, by their paths in the folder, which is where wixl runs: their sources name
# no folder of the build's, whose path may be anything (wixl's -D takes only ASCII).
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
if(NOT files)
    message(FATAL_ERROR "make-msi.cmake: cpack staged no files in ${stage}")
endif()
list(SORT files)
set(folders "")
foreach(file ${files})
    cmake_path(GET file PARENT_PATH parent)
    while(parent)
        list(APPEND folders "${parent}")
        cmake_path(GET parent PARENT_PATH parent)
    endwhile()
endforeach()
list(REMOVE_DUPLICATES folders)
list(SORT folders)

# xml_value(VAR TEXT): TEXT as an attribute's value.
function(xml_value var text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

# folder_xml(FOLDER INDENT): the WiX elements of FOLDER ("" for the install folder) and of the
# folders below it, in `elements`: its own files first, each a component straight in it, then
# each subfolder a Directory; each component's Id is added to `components`. Every Id is made
# from the path it names, so that the same files make the same package. (Wine's msiexec removes
# only a component's own folder and those below it: the install folder's own files are its
# components.)
set(components "")
function(folder_xml folder indent)
    set(xml "")
    foreach(file ${files})
        cmake_path(GET file PARENT_PATH parent)
        if(NOT parent STREQUAL folder)
            continue()
        endif()
        string(MD5 id "${file}")
        string(TOUPPER ${id} id)
        xml_value(source "${file}")
        string(APPEND xml "${indent}<Component Id=\"cmp${id}\" Guid=\"*\" Win64=\"yes\">\n"
            "${indent}  <File Id=\"fil${id}\" KeyPath=\"yes\" Source=\"${source}\"/>\n"
            "${indent}</Component>\n")
        list(APPEND components cmp${id})
    endforeach()
    foreach(subfolder ${folders})
        cmake_path(GET subfolder PARENT_PATH parent)
        if(NOT parent STREQUAL folder)
            continue()
        endif()
        cmake_path(GET subfolder FILENAME name)
        xml_value(name "${name}")
        string(MD5 id "${subfolder}/")
        string(TOUPPER ${id} id)
        folder_xml("${subfolder}" "${indent}  ")
        string(APPEND xml "${indent}<Directory Id=\"dir${id}\" Name=\"${name}\">\n"
            "${elements}${indent}</Directory>\n")
    endforeach()
    set(elements "${xml}" PARENT_SCOPE)
    set(components "${components}" PARENT_SCOPE)
endfunction()
folder_xml("" "          ")
set(cell_files "${elements}")
set(cell_component_refs "")
foreach(component ${components})
    string(APPEND cell_component_refs "      <ComponentRef Id=\"${component}\"/>\n")
endforeach()
# The icon, by a path within cpack's folder like the files': the checkout's would go into the
# WiX text, and with it into the package code.
file(COPY_FILE "${CPACK_CELL_ICON}" "${work}/program.ico")
file(RELATIVE_PATH cell_icon "${stage}" "${work}/program.ico")
xml_value(cell_icon "${cell_icon}")
set(wxs "${work}/${CPACK_PACKAGE_NAME}.wxs")
configure_file("${CMAKE_CURRENT_LIST_DIR}/cell-structure.wxs.in" "${wxs}" @ONLY)

# A package code names one package: it is made from everything that goes into it, so that a
# changed file or version gets a new one and a build of the same tree makes the same package.
file(SHA256 "${wxs}" contents)
file(SHA256 "${work}/program.ico" icon_sha256)
string(APPEND contents " icon ${icon_sha256}")
foreach(file ${files})
    file(SHA256 "${stage}/${file}" sha256)
    string(APPEND contents " ${file} ${sha256}")
endforeach()
string(UUID package_code NAMESPACE ${upgrade_code} NAME "package ${version}${contents}"
    TYPE SHA1 UPPER)

# The summary's times are those of SOURCE_DATE_EPOCH, as the other packages' are: wixl and
# msibuild take the clock's, so they are run at that time (faketime, frozen), in UTC.
set(at_source_date "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    string(TIMESTAMP source_date "%Y-%m-%d %H:%M:%S" UTC)
    set(at_source_date env TZ=UTC faketime -f "${source_date}")
endif()
execute_process(COMMAND ${at_source_date} wixl --arch x64 -o "${msi}" "${wxs}"
    WORKING_DIRECTORY "${stage}" COMMAND_ERROR_IS_FATAL ANY)
# The Russian texts, in the database's code page, and the summary's package code and languages.
file(WRITE "${work}/_ForceCodepage.idt" "\r\n\r\n1251\t_ForceCodepage\r\n")
set(queries "")
file(STRINGS "${CPACK_CELL_MSI_TEXTS}" lines ENCODING UTF-8)
foreach(line ${lines})
    if(NOT line MATCHES "^--")
        list(APPEND queries -q "${line}")
    endif()
endforeach()
execute_process(COMMAND ${at_source_date} msibuild "${msi}" -i "${work}/_ForceCodepage.idt"
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${at_source_date} msibuild "${msi}" ${queries}
        -s "${CPACK_PACKAGE_NAME} ${version}" "${CPACK_PACKAGE_VENDOR}" "x64;1049" "{${package_code}}"
    COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${work}")
if(CPACK_CELL_SIGN_SCRIPT)
    set(FILE "${msi}")
    include("${CPACK_CELL_SIGN_SCRIPT}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${msi}")
