; SPDX-License-Identifier: MIT
; The Windows installer, made by cpack from NSIS.template.in, which defines the program's identity
; (TITLE, VERSION, APP_ID, VENDOR, MSI_UPGRADE_CODE), SIGN_SCRIPT and the folder's files
; (CELL_FILES): the program folder under Program Files, a Start-menu entry for every user, an
; uninstaller with its Apps-and-features entry. Run over an installed version, it takes that
; one's place.
; Silent for a classroom:  cell-structure-VERSION-setup.exe /S [/D=C:\path\to\folder]
;                          "C:\path\to\folder\uninstall.exe" /S _?=C:\path\to\folder
; It either finishes or changes nothing that it can check first: the exit codes below say which.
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

; Exit codes beside NSIS's own (0 done, 1 cancelled by the user, 2 any other failure).
!define EXIT_RUNNING 3 ; the program runs: nothing changed
!define EXIT_NEWER 4 ; a newer version is installed: nothing changed
!define EXIT_MSI 5 ; installed by the Windows Installer package: nothing changed
!define EXIT_REMOVE_FAILED 6 ; a file of the version installed could not be removed
!define EXIT_WRITE_FAILED 7 ; a file could not be written: no entry names this version
!define EXIT_RIGHTS_FAILED 8 ; the folder's rights could not be set: nothing changed

Name "${TITLE}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\cell-structure"
; An update goes where the installed version is, unless /D= says otherwise.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
Icon "${ROOT}/assets/cell-structure-windows.ico"
UninstallIcon "${ROOT}/assets/cell-structure-windows.ico"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1049 "ProductName" "${TITLE}"
VIAddVersionKey /LANG=1049 "CompanyName" "${VENDOR}"
VIAddVersionKey /LANG=1049 "FileDescription" "${TITLE}: установка"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "MIT License"

!include "LogicLib.nsh"
!include "WordFunc.nsh"
!include "MUI2.nsh"
!define MUI_ICON "${ROOT}/assets/cell-structure-windows.ico"
!define MUI_UNICON "${ROOT}/assets/cell-structure-windows.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

LangString Running ${LANG_RUSSIAN} "Программа «${TITLE}» сейчас запущена на этом компьютере, возможно, другим пользователем. Закройте «${TITLE}» везде и попробуйте ещё раз."
LangString Newer ${LANG_RUSSIAN} "Уже установлена более новая версия программы «${TITLE}» ($0). Чтобы установить эту версию, сначала удалите ту в «Приложениях и возможностях»."
LangString FromMsi ${LANG_RUSSIAN} "Программа «${TITLE}» уже установлена пакетом Windows Installer (.msi). Обновляйте её пакетом .msi новой версии или сначала удалите её в «Приложениях и возможностях»."
LangString NoRights ${LANG_RUSSIAN} "Не удалось закрыть папку «$INSTDIR» от изменений пользователями. Выберите папку в Program Files или на диске NTFS."

; The path of a file found in use, or empty.
Var Busy
; The folder of the version installed, or empty.
Var OldFolder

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

; What CELL_FILES does with each file (its path in the folder, that path's folder, the staged file).
!macro CHECK_NEW _file _folder _staged
    !insertmacro CHECK_FREE "$INSTDIR\${_file}"
!macroend
!macro RECORD _file _folder _staged
    WriteRegStr HKLM "${FILES_KEY}" "${_file}" ""
!macroend
!macro INSTALL _file _folder _staged
    SetOutPath "$INSTDIR\${_folder}"
    ; Written anew, so that it takes the folder's rights rather than keeping an old file's.
    Delete "$INSTDIR\${_file}"
    File "/oname=$INSTDIR\${_file}" "${INST_DIR}/${_staged}"
!macroend
; What FOR_EACH_RECORDED does with each file of the version installed.
!macro CHECK_OLD
    !insertmacro CHECK_FREE "$OldFolder\$R9"
!macroend
!macro REMOVE_OLD
    !insertmacro REMOVE "$OldFolder" "$R9"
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
    ${If} $Busy != ""
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" /SD IDCANCEL IDRETRY check
        SetErrorLevel ${EXIT_RUNNING}
        Quit
    ${EndIf}
FunctionEnd

; Outside Program Files the folder would keep the rights of the folder above, where every user may
; change files: it gets those of Program Files instead, or nothing is installed. Set on the folder
; alone, not passed down to what it holds already: the files this installs are written anew and
; take them, and a school's own file keeps its own. (A drive's root NSIS refuses itself.)
Function SecureFolder
    CreateDirectory "$INSTDIR"
    GetFullPathName $R0 "$INSTDIR"
    ${If} $R0 == ""
        StrCpy $R0 "$INSTDIR"
    ${EndIf}
    ${ForEach} $R3 1 2 + 1
        ${If} $R3 == 1
            StrCpy $R1 "$PROGRAMFILES64\"
        ${Else}
            StrCpy $R1 "$PROGRAMFILES32\"
        ${EndIf}
        StrLen $R4 $R1
        StrCpy $R2 $R0 $R4
        ${If} $R2 == $R1
            Return
        ${EndIf}
    ${Next}
    StrCpy $0 0
    System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${FOLDER_RIGHTS}", i 1, *p .r1, p 0) i .r2'
    ${If} $2 != 0
        ; OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION
        System::Call 'advapi32::SetFileSecurityW(w R0, i 5, p r1) i .r0'
        System::Call 'kernel32::LocalFree(p r1)'
    ${EndIf}
    ${If} $0 == 0
        RMDir "$R0"
        MessageBox MB_OK|MB_ICONSTOP "$(NoRights)" /SD IDOK
        SetErrorLevel ${EXIT_RIGHTS_FAILED}
        Quit
    ${EndIf}
FunctionEnd

Section
    ReadRegStr $OldFolder HKLM "${UNINSTALL_KEY}" "InstallLocation"
    Call CheckNotRunning
    Call SecureFolder
    ; From here on Apps and features no longer lists the version installed, whose files go now.
    DeleteRegValue HKLM "${UNINSTALL_KEY}" "DisplayName"
    ${If} $OldFolder != ""
        StrCpy $Busy ""
        !insertmacro FOR_EACH_RECORDED REMOVE_OLD
        ${If} $Busy != ""
            DetailPrint "$Busy"
            SetErrorLevel ${EXIT_REMOVE_FAILED}
            Abort
        ${EndIf}
        ; Left where this version goes: it has its rights already.
        ${If} $OldFolder != $INSTDIR
            RMDir "$OldFolder"
        ${EndIf}
    ${EndIf}
    ; This version's record before its files, so that a run stopped halfway leaves the next one
    ; every file it may have written to remove.
    DeleteRegKey HKLM "${FILES_KEY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    !insertmacro CELL_FILES RECORD
    WriteRegStr HKLM "${FILES_KEY}" "uninstall.exe" ""
    SetErrorLevel ${EXIT_WRITE_FAILED}
    !insertmacro CELL_FILES INSTALL
    ClearErrors
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ${If} ${Errors}
        Abort
    ${EndIf}
    CreateShortcut "$SMPROGRAMS\${TITLE}.lnk" "$INSTDIR\cell-structure.exe"
    ; The entry last: it names this version only once all of its files are in place.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\cell-structure.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    ; Run in place (_?=), the uninstaller is waited for and its exit code is the removal's.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${TITLE}"
    SetErrorLevel 0
SectionEnd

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
