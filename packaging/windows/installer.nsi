; The Windows installer: for the current user, without administrator rights, under
; %LOCALAPPDATA%\Programs. Made by packaging/windows/MakeInstaller.cmake, which passes
;   VERSION      the program's version (two to four numbers)
;   OUTFILE      the installer to write
;   FILES        an include file with the install and uninstall lines of every program file
;   ICON         the programs' icon
;   HAVE_WINDOW  defined when the window is in the install folder
; The user's data (web profile, cookie file, cache) lies outside the install folder, in
; %APPDATA%\Vorlena and %LOCALAPPDATA%\Vorlena: an upgrade never touches it, and uninstalling
; removes it only when its box is ticked.

!ifndef VERSION | OUTFILE | FILES | ICON
  !error "VERSION, OUTFILE, FILES and ICON must be defined (see MakeInstaller.cmake)"
!endif

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include WinMessages.nsh
!include WinVer.nsh

!define PRODUCT "Vorlena商品类目查询"
!define PUBLISHER "Vorlena"
!define WINDOW_EXE "Vorlena商品类目查询.exe"
!define CLI_EXE "vorlena-lookup.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorlena"
!define ENVIRONMENT_KEY "Environment"
!define /math PATH_LIMIT ${NSIS_MAX_STRLEN} - 1

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vorlena"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIFileVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!ifdef HAVE_WINDOW
  !define MUI_FINISHPAGE_RUN "$INSTDIR\${WINDOW_EXE}"
  !define MUI_FINISHPAGE_RUN_TEXT "启动 ${PRODUCT}"
!endif
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
; Uninstalling takes no space: the page would say "所需空间: 0.0 KB".
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.HideSpaceRequired
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

Var OldInstallFolder

; --- The user's PATH (HKCU\Environment\Path). NSIS strings hold NSIS_MAX_STRLEN characters:
; a longer PATH is left as it is (cutting it would lose the user's entries), and said so.

; Reads the user's PATH into $0 and sets $1 to "ok", or to "long" when it is there but does
; not fit in an NSIS string (ReadRegStr then fails and gives nothing).
!macro ReadUserPath un
  Function ${un}ReadUserPath
    Push $2
    Push $3
    StrCpy $0 ""
    StrCpy $1 "ok"
    StrCpy $2 0
    ${Do}
      EnumRegValue $3 HKCU "${ENVIRONMENT_KEY}" $2
      ${IfThen} $3 == "" ${|} ${ExitDo} ${|}
      ${If} $3 == "Path"
        ClearErrors
        ReadRegStr $0 HKCU "${ENVIRONMENT_KEY}" "Path"
        StrLen $3 $0
        ${If} ${Errors}
        ${OrIf} $3 >= ${PATH_LIMIT}
          StrCpy $0 ""
          StrCpy $1 "long"
        ${EndIf}
        ${ExitDo}
      ${EndIf}
      IntOp $2 $2 + 1
    ${Loop}
    Pop $3
    Pop $2
  FunctionEnd
!macroend
!insertmacro ReadUserPath ""
!insertmacro ReadUserPath "un."

; The one entry added and taken out again, the rest of the PATH as the user had it.
!include UserPath.nsh
!insertmacro WithPathEntry ""
!insertmacro WithoutPathEntry ""
!insertmacro WithoutPathEntry "un."

!macro TellEnvironmentChanged
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
!macroend

Function AddInstallFolderToPath
  Call ReadUserPath
  StrLen $2 "$0;$INSTDIR;"
  ${If} $1 != "ok"
  ${OrIf} $2 >= ${PATH_LIMIT}
    DetailPrint "PATH 过长，未加入 $INSTDIR"
    MessageBox MB_OK|MB_ICONEXCLAMATION "用户的 PATH 过长，安装程序无法安全地修改它。请手动将 $INSTDIR 加入 PATH。" /SD IDOK
    Return
  ${EndIf}
  ; An entry the user made is the user's: it stays, and the uninstaller leaves it.
  StrCpy $1 "$INSTDIR"
  StrCpy $3 $0
  Call WithoutPathEntry
  ${If} $0 != $3
    DetailPrint "PATH 中已有 $INSTDIR"
    Return
  ${EndIf}
  Call WithPathEntry
  WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "AddedToPath" 1
  !insertmacro TellEnvironmentChanged
FunctionEnd

Function un.RemoveInstallFolderFromPath
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "AddedToPath"
  ${If} $0 <> 1
    Return
  ${EndIf}
  Call un.ReadUserPath
  ${If} $1 != "ok"
    DetailPrint "PATH 过长，未从中删除 $INSTDIR"
    Return
  ${EndIf}
  ${If} $0 == ""
    Return
  ${EndIf}
  StrCpy $1 "$INSTDIR"
  Call un.WithoutPathEntry
  ${If} $0 == ""
    DeleteRegValue HKCU "${ENVIRONMENT_KEY}" "Path"
  ${Else}
    WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" $0
  ${EndIf}
  !insertmacro TellEnvironmentChanged
FunctionEnd

; --- Installing.


Section "程序文件" SectionProgram
  SectionIn RO
  ; An older version goes first, by its own uninstaller, which keeps the user's data.
  ${If} $OldInstallFolder != ""
  ${AndIf} ${FileExists} "$OldInstallFolder\${UNINSTALLER}"
    DetailPrint "卸载旧版本：$OldInstallFolder"
    InitPluginsDir
    CopyFiles /SILENT "$OldInstallFolder\${UNINSTALLER}" "$PLUGINSDIR\old-${UNINSTALLER}"
    ExecWait '"$PLUGINSDIR\old-${UNINSTALLER}" /S _?=$OldInstallFolder'
    Delete "$OldInstallFolder\${UNINSTALLER}"
    RMDir "$OldInstallFolder"
  ${EndIf}

  SetOutPath "$INSTDIR"
  !define INSTALL_FILES
  !include "${FILES}"
  !undef INSTALL_FILES
  File "/oname=vorlena.ico" "${ICON}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  !ifdef HAVE_WINDOW
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${WINDOW_EXE}" "" "$INSTDIR\vorlena.ico"
  !endif

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vorlena.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  DeleteRegValue HKCU "${UNINSTALL_KEY}" "AddedToPath"
SectionEnd

!ifdef HAVE_WINDOW
Section "桌面快捷方式" SectionDesktop
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\${WINDOW_EXE}" "" "$INSTDIR\vorlena.ico"
SectionEnd
!endif

Section /o "将命令行工具 vorlena-lookup 加入 PATH" SectionPath
  Call AddInstallFolderToPath
SectionEnd

Section "-Size"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function .onInit
  ; Qt 6 runs on Windows 10 1809 and later.
  ${IfNot} ${AtLeastWin10}
  ${OrIfNot} ${AtLeastBuild} 17763
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} 需要 Windows 10（1809）或更高版本。" /SD IDOK
    SetErrorLevel 1654 ; ERROR_INSTALL_REJECTED
    Quit
  ${EndIf}
  ReadRegStr $OldInstallFolder HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ; The PATH box starts as the last installation left it; /ADDTOPATH ticks it.
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "AddedToPath"
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/ADDTOPATH" $2
  ${IfNot} ${Errors}
  ${OrIf} $0 = 1
    !insertmacro SelectSection ${SectionPath}
  ${EndIf}
FunctionEnd

; --- Uninstalling.


Section "un.程序文件" SectionUninstallProgram
  SectionIn RO
  Call un.RemoveInstallFolderFromPath
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  ; Only the files this installer put there: the folder may hold the user's own.
  !define UNINSTALL_FILES
  !include "${FILES}"
  !undef UNINSTALL_FILES
  Delete "$INSTDIR\vorlena.ico"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.删除用户数据（登录信息、Cookie 文件和缓存）" SectionRemoveUserData
  RMDir /r "$APPDATA\Vorlena\Vorlena"
  RMDir "$APPDATA\Vorlena"
  RMDir /r "$LOCALAPPDATA\Vorlena\Vorlena"
  RMDir "$LOCALAPPDATA\Vorlena"
SectionEnd

Function un.HideSpaceRequired
  ShowWindow $mui.ComponentsPage.SpaceRequired ${SW_HIDE}
FunctionEnd

Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEUSERDATA" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SectionRemoveUserData}
  ${EndIf}
FunctionEnd
