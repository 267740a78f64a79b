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
string(UUID shortcut_guid NAMESPACE ${cell_upgrade_code} NAME "Start-menu entry" TYPE SHA1 UPPER)
configure_file(${cell_msi_sources}/cell-structure.wxs.in ${work}/product.wxs @ONLY)

# The files, by their paths in the folder. The folder's own path goes into the sources as text:
# wixl's -D takes only ASCII.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${FOLDER}" "${FOLDER}/*")
if(NOT files)
    message(FATAL_ERROR "make-msi.cmake: no files in ${FOLDER}")
endif()
list(SORT files)

# A package code names one package: it is made from everything that goes into it, so that a
# changed file or version gets a new one and a build of the same tree makes the same package.
file(SHA256 ${work}/product.wxs contents)
foreach(file ${files})
    file(SHA256 "${FOLDER}/${file}" sha256)
    string(APPEND contents " ${file} ${sha256}")
endforeach()
string(UUID package_code NAMESPACE ${cell_upgrade_code} NAME "package ${version}${contents}"
    TYPE SHA1 UPPER)
# The files' components, made from the list: a folder's own files straight in the install folder,
# each subfolder a Directory, every Id made from the path it names, so that the same folder makes
# the same package. (Wine's msiexec removes only a component's own folder and those below it: the
# install folder's own files are its components.)
string(REPLACE "&" "&amp;" source "${FOLDER}")
string(REPLACE "\"" "&quot;" source "${source}")
set(components "")
function(add_folder folder indent)
    set(xml "")
    foreach(file ${files})
        cmake_path(GET file PARENT_PATH parent)
        if(NOT parent STREQUAL folder)
            continue()
        endif()
        string(MD5 id "${file}")
        string(TOUPPER ${id} id)
        string(APPEND xml "${indent}<Component Id=\"cmp${id}\" Guid=\"*\" Win64=\"yes\">\n"
            "${indent}  <File Id=\"fil${id}\" KeyPath=\"yes\" Source=\"${source}/${file}\"/>\n"
            "${indent}</Component>\n")
        list(APPEND components cmp${id})
    endforeach()
    foreach(subfolder ${folders})
        cmake_path(GET subfolder PARENT_PATH parent)
        if(NOT parent STREQUAL folder)
            continue()
        endif()
        cmake_path(GET subfolder FILENAME name)
        string(MD5 id "${subfolder}/")
        string(TOUPPER ${id} id)
        add_folder("${subfolder}" "${indent}  ")
        string(APPEND xml "${indent}<Directory Id=\"dir${id}\" Name=\"${name}\">\n"
            "${folder_xml}${indent}</Directory>\n")
    endforeach()
    set(folder_xml "${xml}" PARENT_SCOPE)
    set(components "${components}" PARENT_SCOPE)
endfunction()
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
add_folder("" "      ")
list(TRANSFORM components REPLACE "(.+)" "      <ComponentRef Id=\"\\1\"/>\n")
list(JOIN components "" component_refs)
file(WRITE ${work}/files.wxs "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
  <Fragment>
    <DirectoryRef Id=\"INSTALLDIR\">
${folder_xml}    </DirectoryRef>
  </Fragment>
  <Fragment>
    <ComponentGroup Id=\"Files\">
${component_refs}    </ComponentGroup>
  </Fragment>
</Wix>
")

# The summary's times are those of SOURCE_DATE_EPOCH, as the other packages' are: wixl and
# msibuild take the clock's, so they are run at that time (faketime, frozen), in UTC.
set(at_source_date "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    string(TIMESTAMP source_date "%Y-%m-%d %H:%M:%S" UTC)
    set(at_source_date env TZ=UTC faketime -f "${source_date}")
endif()
execute_process(COMMAND ${at_source_date} wixl --arch x64 -o ${OUT} ${work}/product.wxs ${work}/files.wxs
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
execute_process(COMMAND ${at_source_date} msibuild ${OUT} -i ${work}/_ForceCodepage.idt COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${at_source_date} msibuild ${OUT} ${queries} -s "${cell_name} ${version}" "${cell_vendor}"
        "x64;1049" "{${package_code}}"
    COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${work})
set(FILE ${OUT})
include(${cell_sign})

cmake_path(GET OUT FILENAME name)
file(SHA256 ${OUT} sha256)
file(WRITE ${OUT}.sha256 "${sha256}  ${name}\n")
