; SPDX-License-Identifier: MIT
; The Windows installer, made by cpack from NSIS.template.in, which defines the program's identity
; (TITLE, VERSION, APP_ID, VENDOR, MSI_UPGRADE_CODE), SIGN_SCRIPT and the folder's files
; (CELL_FILES): the program folder under Program Files, a Start-menu entry for every user, an
; uninstaller with its Apps-and-features entry. Run over an installed version, it takes that
; one's place.
; Silent for a classroom:  cell-structure-VERSION-setup.exe /S [/D=C:\path\to\folder]
;                          "C:\path\to\folder\uninstall.exe" /S _?=C:\path\to\folder
; It either finishes or puts back everything it changed: the exit codes below say which.
Unicode true
; The default 32-bit installer installs nothing under a 64-bit-only Windows, and still exits 0.
Target amd64-unicode
SetCompressor /SOLID lzma
; A file that cannot be written stops the installation, silent or not, instead of being skipped.
AllowSkipFiles off
!if "${SIGN_SCRIPT}" != ""
    !finalize '"${CMAKE}" -D "FILE=%1" -P "${SIGN_SCRIPT}"' = 0
    !uninstfinalize '"${CMAKE}" -D "FILE=%1" -P "${SIGN_SCRIPT}"' = 0
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
; The files of the installed version, a value each, named by their paths in its folder: the next
; version removes exactly these, without running anything that lies in that folder.
!define FILES_KEY "${UNINSTALL_KEY}\Files"
; Owner Administrators; SYSTEM and Administrators full control, Users read and run; nothing
; passed down from the folders above. By SID, whatever the language of Windows.
!define FOLDER_RIGHTS "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
; What the files of the version installed, and whatever else lies where this version's files
; go, are renamed to while this version's are written: put back if anything fails, deleted once
; all is done.
!define ASIDE ".cell-structure-old"

; Exit codes beside NSIS's own (0 done, 1 cancelled by the user, 2 any other failure). From 6 on
; the run had begun to change things and put all of it back.
!define EXIT_RUNNING 3 ; the program runs: nothing changed
!define EXIT_NEWER 4 ; a newer version is installed: nothing changed
!define EXIT_MSI 5 ; installed by the Windows Installer package: nothing changed
!define EXIT_MOVE_FAILED 6 ; a file of the version installed could not be moved aside: all put back
!define EXIT_WRITE_FAILED 7 ; a file or the entry could not be written: all put back
!define EXIT_RIGHTS_FAILED 8 ; the folder's rights could not be set: nothing changed
!define EXIT_FOLDER_REFUSED 9 ; outside Program Files, a folder anyone may have prepared: nothing changed

Name "${TITLE}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\cell-structure"
; An update goes where the installed version is, unless /D= says otherwise.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
Icon "${ICON}"
UninstallIcon "${ICON}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1049 "ProductName" "${TITLE}"
VIAddVersionKey /LANG=1049 "CompanyName" "${VENDOR}"
VIAddVersionKey /LANG=1049 "FileDescription" "${TITLE}: установка"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "MIT License"

!include "LogicLib.nsh"
!include "WordFunc.nsh"
!include "FileFunc.nsh"
!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

LangString Running ${LANG_RUSSIAN} "Программа «${TITLE}» сейчас запущена на этом компьютере, возможно, другим пользователем. Закройте «${TITLE}» везде и попробуйте ещё раз."
LangString Newer ${LANG_RUSSIAN} "Уже установлена более новая версия программы «${TITLE}» ($0). Чтобы установить эту версию, сначала удалите ту в «Приложениях и возможностях»."
LangString FromMsi ${LANG_RUSSIAN} "Программа «${TITLE}» уже установлена пакетом Windows Installer (.msi). Обновляйте её пакетом .msi новой версии или сначала удалите её в «Приложениях и возможностях»."
LangString NoRights ${LANG_RUSSIAN} "Не удалось закрыть папку «$INSTDIR» от изменений пользователями. Выберите папку в Program Files или на диске NTFS."
LangString NotEmpty ${LANG_RUSSIAN} "Папка «$INSTDIR» уже есть, и в ней что-то лежит. Вне Program Files программа устанавливается только в новую или пустую папку: выберите другую папку или сначала очистите эту."
LangString Linked ${LANG_RUSSIAN} "Путь «$INSTDIR» проходит через ссылку (точку соединения или символическую ссылку) на другую папку. Выберите папку, в пути к которой нет ссылок."
LangString RightsChanged ${LANG_RUSSIAN} "Права папки «$INSTDIR» уже не те, что ей дала программа установки, и её файлы могли изменить. Удалите программу и установите её в новую папку."

; The path of a file found in use, or empty.
Var Busy
; The folder of the version installed, or empty.
Var OldFolder
; Set once the run begins to change things: .onInstFailed then puts everything back.
Var Changing
; Set once every file in the way is moved aside, and so every file found where this version's
; go is one it wrote.
Var Writing
; The first folder, from the top, that the run made for the program's folder, or empty.
Var Made
; Set once the entry or the Start-menu entry is being written.
Var Registering
; Set where, outside Program Files, the installed version's folder is updated in place.
Var InPlace

; FOR_EACH_RECORDED DO: !insertmacro DO for each file recorded under FILES_KEY, its path in $R9.
!macro FOR_EACH_RECORDED _do
    StrCpy $R8 0
    ${Do}
        ClearErrors
        EnumRegValue $R9 HKLM "${FILES_KEY}" $R8
        ${If} ${Errors}
        ${OrIf} $R9 == ""
            ${ExitDo}
        ${EndIf}
        !insertmacro ${_do}
        IntOp $R8 $R8 + 1
    ${Loop}
!macroend

; CHECK_FREE PATH: $Busy set to PATH if that file is there and cannot be opened for writing, as
; a program that runs, in any session, keeps its files.
!macro CHECK_FREE _path
    ${If} ${FileExists} "${_path}"
    ${AndIfNot} ${FileExists} "${_path}\*.*" ; a file, not a folder
        ClearErrors
        FileOpen $R7 "${_path}" a
        ${If} ${Errors}
            StrCpy $Busy "${_path}"
        ${Else}
            FileClose $R7
        ${EndIf}
    ${EndIf}
!macroend

; REMOVE FOLDER PATH: the file PATH of FOLDER deleted ($Busy set to it where that fails), and the
; folders in FOLDER that this leaves empty.
!macro REMOVE _folder _path
    ClearErrors
    Delete "${_folder}\${_path}"
    ${If} ${Errors}
        StrCpy $Busy "${_folder}\${_path}"
    ${EndIf}
    !insertmacro REMOVE_EMPTY_FOLDERS "${_folder}" "${_path}"
!macroend
; REMOVE_EMPTY_FOLDERS FOLDER PATH: the folders of PATH in FOLDER, from the deepest, while empty.
!macro REMOVE_EMPTY_FOLDERS _folder _path
    StrCpy $R6 "${_path}"
    StrLen $R5 $R6
    ${DoWhile} $R5 > 0
        IntOp $R5 $R5 - 1
        StrCpy $R4 $R6 1 $R5
        ${If} $R4 == "\"
            StrCpy $R6 $R6 $R5
            RMDir "${_folder}\$R6"
        ${EndIf}
    ${Loop}
!macroend

; SET_ASIDE PATH: the file PATH, if there, renamed to PATH${ASIDE}; stops the run where that fails.
!macro SET_ASIDE _path
    ${If} ${FileExists} "${_path}"
    ${AndIfNot} ${FileExists} "${_path}\*.*" ; a file, not a folder
        ; Left behind by a run that was cut short, as by the power going.
        Delete "${_path}${ASIDE}"
        ClearErrors
        Rename "${_path}" "${_path}${ASIDE}"
        ${If} ${Errors}
            DetailPrint "${_path}"
            Abort
        ${EndIf}
    ${EndIf}
!macroend
; PUT_BACK PATH: what SET_ASIDE moved aside, back in its place.
!macro PUT_BACK _path
    ${If} ${FileExists} "${_path}${ASIDE}"
        ClearErrors
        Rename "${_path}${ASIDE}" "${_path}"
        ${If} ${Errors}
            DetailPrint "${_path}"
        ${EndIf}
    ${EndIf}
!macroend
; DISCARD FOLDER PATH: what SET_ASIDE moved aside deleted, once this version is in place: at the
; next start of Windows where a program started meanwhile still has it open.
!macro DISCARD _folder _path
    ${If} ${FileExists} "${_folder}\${_path}${ASIDE}"
        ClearErrors
        Delete "${_folder}\${_path}${ASIDE}"
        ${If} ${Errors}
            Delete /REBOOTOK "${_folder}\${_path}${ASIDE}"
        ${EndIf}
    ${EndIf}
    !insertmacro REMOVE_EMPTY_FOLDERS "${_folder}" "${_path}"
!macroend

; What CELL_FILES does with each file (its path in the folder, that path's folder, the staged file).
!macro CHECK_NEW _file _folder _staged
    !insertmacro CHECK_FREE "$INSTDIR\${_file}"
!macroend
!macro RECORD _file _folder _staged
    WriteRegStr HKLM "${FILES_KEY}" "${_file}" ""
!macroend
!macro SET_ASIDE_NEW _file _folder _staged
    !insertmacro SET_ASIDE "$INSTDIR\${_file}"
!macroend
!macro CHECK_ASIDE_NEW _file _folder _staged
    !insertmacro CHECK_FREE "$INSTDIR\${_file}${ASIDE}"
!macroend
!macro INSTALL _file _folder _staged
    SetOutPath "$INSTDIR\${_folder}"
    File "/oname=$INSTDIR\${_file}" "${INST_DIR}/${_staged}"
!macroend
!macro UNDO_NEW _file _folder _staged
    Delete "$INSTDIR\${_file}"
    !insertmacro REMOVE_EMPTY_FOLDERS "$INSTDIR" "${_file}"
!macroend
!macro PUT_BACK_NEW _file _folder _staged
    !insertmacro PUT_BACK "$INSTDIR\${_file}"
!macroend
!macro DISCARD_NEW _file _folder _staged
    !insertmacro DISCARD "$INSTDIR" "${_file}"
!macroend
; What FOR_EACH_RECORDED does with each file of the version installed.
!macro CHECK_OLD
    !insertmacro CHECK_FREE "$OldFolder\$R9"
!macroend
!macro SET_ASIDE_OLD
    !insertmacro SET_ASIDE "$OldFolder\$R9"
!macroend
!macro CHECK_ASIDE_OLD
    !insertmacro CHECK_FREE "$OldFolder\$R9${ASIDE}"
!macroend
!macro PUT_BACK_OLD
    !insertmacro PUT_BACK "$OldFolder\$R9"
!macroend
!macro DISCARD_OLD
    !insertmacro DISCARD "$OldFolder" "$R9"
!macroend
!macro KEEP_OLD_RECORD
    WriteRegStr HKLM "${FILES_KEY}.old" "$R9" ""
!macroend

; ENTRY DO: !insertmacro DO for each value this version writes into its Apps-and-features entry
; (type, name, value), the name last.
!macro ENTRY _do
    !insertmacro ${_do} Str InstallLocation "$INSTDIR"
    !insertmacro ${_do} Str DisplayVersion "${VERSION}"
    !insertmacro ${_do} Str Publisher "${VENDOR}"
    !insertmacro ${_do} Str DisplayIcon "$INSTDIR\cell-structure.exe"
    !insertmacro ${_do} Str UninstallString '"$INSTDIR\uninstall.exe"'
    ; Run in place (_?=), the uninstaller is waited for and its exit code is the removal's.
    !insertmacro ${_do} Str QuietUninstallString '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
    !insertmacro ${_do} DWORD NoModify 1
    !insertmacro ${_do} DWORD NoRepair 1
    !insertmacro ${_do} Str DisplayName "${TITLE}"
!macroend
; The entry's values as the version installed left them ("" where it had none).
!macro DECLARE_OLD _type _name _value
    Var Old${_name}
!macroend
!insertmacro ENTRY DECLARE_OLD
!macro SAVE_OLD _type _name _value
    ReadReg${_type} $Old${_name} HKLM "${UNINSTALL_KEY}" "${_name}"
!macroend
!macro WRITE_NEW _type _name _value
    WriteReg${_type} HKLM "${UNINSTALL_KEY}" "${_name}" `${_value}`
!macroend
!macro RESTORE_OLD _type _name _value
    ${If} $Old${_name} == ""
        DeleteRegValue HKLM "${UNINSTALL_KEY}" "${_name}"
    ${Else}
        WriteReg${_type} HKLM "${UNINSTALL_KEY}" "${_name}" "$Old${_name}"
    ${EndIf}
!macroend

Function .onInit
    SetShellVarContext all
    SetRegView 64
    ; The two installers keep no record of each other's files: one of them per computer.
    System::Call 'msi::MsiEnumRelatedProductsW(w "{${MSI_UPGRADE_CODE}}", i 0, i 0, w .r1) i .r0'
    ${If} $0 == 0
        MessageBox MB_OK|MB_ICONSTOP "$(FromMsi)" /SD IDOK
        SetErrorLevel ${EXIT_MSI}
        Quit
    ${EndIf}
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $0 != ""
        ${VersionCompare} $0 "${VERSION}" $1
        ${If} $1 == 1
            MessageBox MB_OK|MB_ICONSTOP "$(Newer)" /SD IDOK
            SetErrorLevel ${EXIT_NEWER}
            Quit
        ${EndIf}
    ${EndIf}
FunctionEnd

; Stops with EXIT_RUNNING, unless the user closes the program and retries, while a file of the
; version installed or one this version would overwrite is in use.
Function CheckNotRunning
  check:
    StrCpy $Busy ""
    ${If} $OldFolder != ""
        !insertmacro FOR_EACH_RECORDED CHECK_OLD
    ${EndIf}
    !insertmacro CELL_FILES CHECK_NEW
    !insertmacro CHECK_FREE "$INSTDIR\uninstall.exe"
    ${If} $Busy != ""
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" /SD IDCANCEL IDRETRY check
        SetErrorLevel ${EXIT_RUNNING}
        Quit
    ${EndIf}
FunctionEnd

; Refuses, changing nothing: with MESSAGE and EXIT_FOLDER_REFUSED.
!macro REFUSE_FOLDER _message
    MessageBox MB_OK|MB_ICONSTOP "${_message}" /SD IDOK
    SetErrorLevel ${EXIT_FOLDER_REFUSED}
    Quit
!macroend

; FullPath: $R0 as Windows resolves the name (".." and the like), links left as they are.
Function FullPath
    System::Call 'kernel32::GetFullPathNameW(w R0, i ${NSIS_MAX_STRLEN}, w .R1, p 0) i .r0'
    ${If} $0 <> 0
        StrCpy $R0 $R1
    ${EndIf}
FunctionEnd

; $R1: 1 if the folder $R0 lies in Program Files, whose folders only administrators may make.
Function InProgramFiles
    StrCpy $R1 0
    ${ForEach} $R3 1 2 + 1
        ${If} $R3 == 1
            StrCpy $R2 "$PROGRAMFILES64\"
        ${Else}
            StrCpy $R2 "$PROGRAMFILES32\"
        ${EndIf}
        StrLen $R4 $R2
        StrCpy $R5 $R0 $R4
        ${If} $R5 == $R2 ; without regard to case
            StrCpy $R1 1
        ${EndIf}
    ${Next}
FunctionEnd

; $R1: the first folder on the way from the drive to $R0, $R0 itself included, that is a
; junction or a symbolic link, or empty. $R2: the first that is not there yet, or empty.
Function FindLinks
    StrCpy $R1 ""
    StrCpy $R2 ""
    StrLen $R3 $R0
    ; Past the drive's own root ("D:\"); on a network path its server's name is not there.
    StrCpy $R4 3
    ${DoWhile} $R4 <= $R3
        StrCpy $R5 $R0 1 $R4
        ${If} $R5 == "\"
        ${OrIf} $R4 == $R3
            StrCpy $R5 $R0 $R4
            System::Call 'kernel32::GetFileAttributesW(w R5) i .r0'
            ${If} $0 = -1 ; INVALID_FILE_ATTRIBUTES: not there
                ${If} $R2 == ""
                    StrCpy $R2 $R5
                ${EndIf}
            ${Else}
                IntOp $0 $0 & 0x400 ; FILE_ATTRIBUTE_REPARSE_POINT
                ${If} $0 <> 0
                ${AndIf} $R1 == ""
                    StrCpy $R1 $R5
                ${EndIf}
            ${EndIf}
        ${EndIf}
        IntOp $R4 $R4 + 1
    ${Loop}
FunctionEnd

; $R1: the owner and rights of the folder $R0 as text, or empty where they cannot be read.
Function FolderRights
    StrCpy $R1 ""
    ; OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION
    StrCpy $1 0
    System::Call 'advapi32::GetFileSecurityW(w R0, i 5, p 0, i 0, *i r1r1) i .r0'
    ${If} $1 > 0
        System::Alloc $1
        Pop $2
        System::Call 'advapi32::GetFileSecurityW(w R0, i 5, p r2, i r1, *i .r1) i .r0'
        ${If} $0 <> 0
            System::Call 'advapi32::ConvertSecurityDescriptorToStringSecurityDescriptorW(p r2, i 1, i 5, *p .r3, p 0) i .r0'
            ${If} $0 <> 0
                System::Call 'kernel32::lstrcpynW(w .R1, p r3, i ${NSIS_MAX_STRLEN})'
                System::Call 'kernel32::LocalFree(p r3)'
            ${EndIf}
        ${EndIf}
        System::Free $2
    ${EndIf}
FunctionEnd

; $R1: FOLDER_RIGHTS as Windows writes them back.
Function ExpectedRights
    StrCpy $R1 ""
    System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${FOLDER_RIGHTS}", i 1, *p .r1, p 0) i .r0'
    ${If} $0 <> 0
        System::Call 'advapi32::ConvertSecurityDescriptorToStringSecurityDescriptorW(p r1, i 1, i 5, *p .r3, p 0) i .r0'
        ${If} $0 <> 0
            System::Call 'kernel32::lstrcpynW(w .R1, p r3, i ${NSIS_MAX_STRLEN})'
            System::Call 'kernel32::LocalFree(p r3)'
        ${EndIf}
        System::Call 'kernel32::LocalFree(p r1)'
    ${EndIf}
FunctionEnd

; Outside Program Files the folder would keep the rights of the folder above, where every user
; may make and change files; and a folder that is there already may hold what a user put there
; to be run, or be a link to a folder of a user's. So the installer takes only a folder that is
; not there yet or is empty, or, updating in place, the one it made, its owner and rights still
; those it gave it; and none that a link leads to. Checked before anything changes.
Function CheckFolder
    StrCpy $R0 "$INSTDIR"
    Call FullPath
    Call InProgramFiles
    ${If} $R1 == 1
        Return
    ${EndIf}
    StrCpy $R9 $R0
    Call FindLinks
    ${If} $R1 != ""
        !insertmacro REFUSE_FOLDER "$(Linked)"
    ${EndIf}
    System::Call 'kernel32::GetFileAttributesW(w R9) i .r0'
    ${If} $0 = -1
        Return
    ${EndIf}
    ${If} $OldFolder != ""
        StrCpy $R0 "$OldFolder"
        Call FullPath
        ${If} $R0 == $R9
            StrCpy $InPlace 1
            Call FolderRights
            StrCpy $R2 $R1
            Call ExpectedRights
            ; Windows may keep or drop the "inherited from above" mark of a protected list.
            ${WordReplace} "$R1" "D:PAI(" "D:P(" "+" $R3
            ${If} $R2 != $R1
            ${AndIf} $R2 != $R3
                DetailPrint "$R2"
                !insertmacro REFUSE_FOLDER "$(RightsChanged)"
            ${EndIf}
            Return
        ${EndIf}
    ${EndIf}
    IntOp $0 $0 & 0x10 ; FILE_ATTRIBUTE_DIRECTORY
    ${If} $0 = 0
        !insertmacro REFUSE_FOLDER "$(NotEmpty)"
    ${EndIf}
    FindFirst $1 $2 "$R9\*"
    ${DoWhile} $2 != ""
        ${If} $2 != "."
        ${AndIf} $2 != ".."
            FindClose $1
            !insertmacro REFUSE_FOLDER "$(NotEmpty)"
        ${EndIf}
        FindNext $1 $2
    ${Loop}
    FindClose $1
FunctionEnd

; Makes the program's folder, if it is not there, and the folders above it that are missing;
; outside Program Files with its rights in the same call, so that no one has it, however
; briefly, with the rights of the folder above. An empty folder that is there already is made
; anew so. Then the way to it is looked at again: a link made meanwhile stops the run.
Function MakeFolder
    StrCpy $R0 "$INSTDIR"
    Call FullPath
    StrCpy $R9 $R0
    Call FindLinks
    StrCpy $Made $R2
    Call InProgramFiles
    ${If} $R1 == 1
        CreateDirectory "$R9"
        Return
    ${EndIf}
    ; Updating in place, the folder checked above.
    ${If} $InPlace != ""
        Return
    ${EndIf}
    ${GetParent} "$R9" $R1
    ${If} $R1 != ""
        CreateDirectory "$R1"
    ${EndIf}
    ; Only a folder on a drive that keeps rights can be closed to users (not FAT, as on most
    ; USB sticks).
    System::Call 'kernel32::GetVolumePathNameW(w R9, w .R2, i ${NSIS_MAX_STRLEN}) i .r0'
    StrCpy $1 0
    System::Call 'kernel32::GetVolumeInformationW(w R2, p 0, i 0, p 0, p 0, *i r1r1, p 0, i 0) i .r0'
    IntOp $1 $1 & 0x8 ; FILE_PERSISTENT_ACLS
    ${If} $0 = 0
    ${OrIf} $1 = 0
        MessageBox MB_OK|MB_ICONSTOP "$(NoRights)" /SD IDOK
        SetErrorLevel ${EXIT_RIGHTS_FAILED}
        Abort
    ${EndIf}
    ; An empty folder, made by anyone: made again with the rights below. RMDir takes it only
    ; while it is empty; if it is not by then, the folder is there and the call below fails.
    ${If} $Made == ""
        RMDir "$R9"
        StrCpy $Made "$R9"
    ${EndIf}
    System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${FOLDER_RIGHTS}", i 1, *p .r1, p 0) i .r0'
    StrCpy $2 0
    StrCpy $3 0
    ${If} $0 <> 0
        ; SECURITY_ATTRIBUTES: the length, the descriptor (at 8, where x64 aligns a pointer),
        ; handles not inherited.
        System::Call '*(i 24, i 0, p r1, i 0, i 0) p .r4'
        System::Call 'kernel32::CreateDirectoryW(w R9, p r4) i .r2 ?e'
        Pop $3
        System::Free $4
        System::Call 'kernel32::LocalFree(p r1)'
    ${EndIf}
    ${If} $2 = 0
        ${If} $3 = 183 ; ERROR_ALREADY_EXISTS: made meanwhile by someone else, or not empty
            MessageBox MB_OK|MB_ICONSTOP "$(NotEmpty)" /SD IDOK
            SetErrorLevel ${EXIT_FOLDER_REFUSED}
        ${Else}
            MessageBox MB_OK|MB_ICONSTOP "$(NoRights)" /SD IDOK
            SetErrorLevel ${EXIT_RIGHTS_FAILED}
        ${EndIf}
        Abort
    ${EndIf}
    StrCpy $R0 $R9
    Call FindLinks
    ${If} $R1 != ""
        MessageBox MB_OK|MB_ICONSTOP "$(Linked)" /SD IDOK
        SetErrorLevel ${EXIT_FOLDER_REFUSED}
        Abort
    ${EndIf}
FunctionEnd

Section
    ReadRegStr $OldFolder HKLM "${UNINSTALL_KEY}" "InstallLocation"
    Call CheckNotRunning
    Call CheckFolder
    ; From here on a failure puts back everything (.onInstFailed).
    StrCpy $Changing 1
    Call MakeFolder
    ; The files of the version installed, and whatever lies where this version's go, moved aside;
    ; a program started since the check has them open, and stops the run.
    SetErrorLevel ${EXIT_MOVE_FAILED}
    ${If} $OldFolder != ""
        !insertmacro FOR_EACH_RECORDED SET_ASIDE_OLD
    ${EndIf}
    !insertmacro CELL_FILES SET_ASIDE_NEW
    !insertmacro SET_ASIDE "$INSTDIR\uninstall.exe"
    StrCpy $Busy ""
    ${If} $OldFolder != ""
        !insertmacro FOR_EACH_RECORDED CHECK_ASIDE_OLD
    ${EndIf}
    !insertmacro CELL_FILES CHECK_ASIDE_NEW
    !insertmacro CHECK_FREE "$INSTDIR\uninstall.exe${ASIDE}"
    ${If} $Busy != ""
        DetailPrint "$Busy"
        SetErrorLevel ${EXIT_RUNNING}
        Abort
    ${EndIf}
    StrCpy $Writing 1
    SetErrorLevel ${EXIT_WRITE_FAILED}
    !insertmacro CELL_FILES INSTALL
    ClearErrors
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ${If} ${Errors}
        Abort
    ${EndIf}
    ; The record and the entry, once every file is in place; the older ones kept until the end.
    StrCpy $Registering 1
    !insertmacro ENTRY SAVE_OLD
    DeleteRegKey HKLM "${FILES_KEY}.old"
    ${If} $OldFolder != ""
        !insertmacro FOR_EACH_RECORDED KEEP_OLD_RECORD
    ${EndIf}
    DeleteRegKey HKLM "${FILES_KEY}"
    ClearErrors
    !insertmacro CELL_FILES RECORD
    WriteRegStr HKLM "${FILES_KEY}" "uninstall.exe" ""
    !insertmacro ENTRY WRITE_NEW
    CreateShortcut "$SMPROGRAMS\${TITLE}.lnk" "$INSTDIR\cell-structure.exe"
    ${If} ${Errors}
        Abort
    ${EndIf}
    ; Done: nothing is put back from here on.
    StrCpy $Changing ""
    StrCpy $Registering ""
    ${If} $OldFolder != ""
        StrCpy $R8 0
        ${Do}
            ClearErrors
            EnumRegValue $R9 HKLM "${FILES_KEY}.old" $R8
            ${If} ${Errors}
            ${OrIf} $R9 == ""
                ${ExitDo}
            ${EndIf}
            !insertmacro DISCARD_OLD
            IntOp $R8 $R8 + 1
        ${Loop}
        ${If} $OldFolder != $INSTDIR
            RMDir "$OldFolder"
        ${EndIf}
    ${EndIf}
    DeleteRegKey HKLM "${FILES_KEY}.old"
    !insertmacro CELL_FILES DISCARD_NEW
    !insertmacro DISCARD "$INSTDIR" "uninstall.exe"
    SetErrorLevel 0
SectionEnd

; Whatever stopped the run once it had begun to change things (a file that could not be moved or
; written, the program started meanwhile): this version's files removed, everything moved aside
; put back, the entry, the record and the Start-menu entry as they were, and the folders it made
; removed. The exit code stays the failing step's.
Function .onInstFailed
    ${If} $Changing == ""
        Return
    ${EndIf}
    ; Out of the folders this version wrote into, which as the working folder could not go.
    SetOutPath "$TEMP"
    ${If} $Writing != ""
        !insertmacro CELL_FILES UNDO_NEW
        Delete "$INSTDIR\uninstall.exe"
    ${EndIf}
    ${If} $Registering != ""
        DeleteRegKey HKLM "${FILES_KEY}"
        ${If} $OldFolder != ""
            StrCpy $R8 0
            ${Do}
                ClearErrors
                EnumRegValue $R9 HKLM "${FILES_KEY}.old" $R8
                ${If} ${Errors}
                ${OrIf} $R9 == ""
                    ${ExitDo}
                ${EndIf}
                WriteRegStr HKLM "${FILES_KEY}" "$R9" ""
                IntOp $R8 $R8 + 1
            ${Loop}
        ${EndIf}
        DeleteRegKey HKLM "${FILES_KEY}.old"
        !insertmacro ENTRY RESTORE_OLD
        ${If} $OldFolder != ""
            CreateShortcut "$SMPROGRAMS\${TITLE}.lnk" "$OldFolder\cell-structure.exe"
        ${Else}
            Delete "$SMPROGRAMS\${TITLE}.lnk"
        ${EndIf}
        DeleteRegKey /ifempty HKLM "${UNINSTALL_KEY}"
    ${EndIf}
    ${If} $OldFolder != ""
        !insertmacro FOR_EACH_RECORDED PUT_BACK_OLD
    ${EndIf}
    !insertmacro CELL_FILES PUT_BACK_NEW
    !insertmacro PUT_BACK "$INSTDIR\uninstall.exe"
    ; The folders made, from the program's own up to the first made, while empty.
    ${If} $Made != ""
        StrCpy $R0 "$INSTDIR"
        ${DoWhile} $R0 != ""
            RMDir "$R0"
            ${If} $R0 == $Made
                ${ExitDo}
            ${EndIf}
            ${GetParent} "$R0" $R0
        ${Loop}
    ${EndIf}
FunctionEnd

!macro UN_CHECK
    ${If} $R9 != "uninstall.exe" ; itself, when run in place
        !insertmacro CHECK_FREE "$INSTDIR\$R9"
    ${EndIf}
!macroend
!macro UN_REMOVE
    ${If} $R9 == "uninstall.exe"
        ; Run in place, it is removed at the next start of Windows.
        Delete /REBOOTOK "$INSTDIR\$R9"
    ${Else}
        !insertmacro REMOVE "$INSTDIR" "$R9"
    ${EndIf}
!macroend

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Section "Uninstall"
  check:
    StrCpy $Busy ""
    !insertmacro FOR_EACH_RECORDED UN_CHECK
    ${If} $Busy != ""
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" /SD IDCANCEL IDRETRY check
        SetErrorLevel ${EXIT_RUNNING}
        Quit
    ${EndIf}
    !insertmacro FOR_EACH_RECORDED UN_REMOVE
    ; The entry stays while a file is left, so that the removal can be run again.
    ${If} $Busy != ""
        DetailPrint "$Busy"
        SetErrorLevel ${EXIT_REMOVE_FAILED}
        Abort
    ${EndIf}
    Delete "$SMPROGRAMS\${TITLE}.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    RMDir "$INSTDIR"
SectionEnd
