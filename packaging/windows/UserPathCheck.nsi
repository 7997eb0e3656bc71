; Checks the PATH edit of UserPath.nsh on sample texts: a program that writes one line per case
; ("PASS …" or "FAIL …: got …") into the file named by /REPORT=FILE (user-path-check.txt beside
; it by default) and exits 1 when a case failed. Made and run under Wine by
; scripts/test-windows.sh:
;   makensis -INPUTCHARSET UTF8 -DOUTFILE=UserPathCheck.exe packaging/windows/UserPathCheck.nsi

!ifndef OUTFILE
  !error "OUTFILE must be defined"
!endif

Unicode true
Target amd64-unicode
RequestExecutionLevel user
SilentInstall silent
OutFile "${OUTFILE}"
Name "UserPathCheck"

!include FileFunc.nsh
!include UserPath.nsh
!insertmacro WithPathEntry ""
!insertmacro WithoutPathEntry ""

!define ENTRY "C:\users\u\AppData\Local\Programs\Vorlena"

Var Report
Var Failed

; One case: `before` with the entry added (when `added` is not "-") and then taken out again,
; which must give `added` and `after`.
!macro Case name before added after
  StrCpy $1 "${ENTRY}"
  StrCpy $0 "${before}"
  ${If} "${added}" != "-"
    Call WithPathEntry
    StrCmpS $0 "${added}" +3
    FileWrite $Report "FAIL ${name}: added, got [$0]$\r$\n"
    StrCpy $Failed 1
  ${EndIf}
  Call WithoutPathEntry
  StrCmpS $0 "${after}" +4
  FileWrite $Report "FAIL ${name}: taken out, got [$0]$\r$\n"
  StrCpy $Failed 1
  Goto +2
  FileWrite $Report "PASS ${name}$\r$\n"
!macroend

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REPORT=" $Report
  ${If} ${Errors}
    StrCpy $Report "$EXEDIR\user-path-check.txt"
  ${EndIf}
  FileOpen $Report $Report w
  StrCpy $Failed 0
  !insertmacro Case "the user's entries" "C:\Tools;%USERPROFILE%\bin" "C:\Tools;%USERPROFILE%\bin;${ENTRY}" "C:\Tools;%USERPROFILE%\bin"
  !insertmacro Case "a trailing ;" "C:\Tools;" "C:\Tools;${ENTRY};" "C:\Tools;"
  !insertmacro Case "no PATH" "" "${ENTRY}" ""
  !insertmacro Case "only ;" ";" ";${ENTRY};" ";"
  !insertmacro Case "an empty entry inside" "C:\a;;C:\b" "C:\a;;C:\b;${ENTRY}" "C:\a;;C:\b"
  !insertmacro Case "moved first by the user" "${ENTRY};C:\a" "-" "C:\a"
  !insertmacro Case "between two, other letter case and a \" "C:\a;C:\USERS\U\appdata\local\programs\vorlena\;C:\b" "-" "C:\a;C:\b"
  !insertmacro Case "twice: the last one" "${ENTRY};C:\a;${ENTRY}" "-" "${ENTRY};C:\a"
  !insertmacro Case "not there" "C:\a;C:\b;" "-" "C:\a;C:\b;"
  !insertmacro Case "a longer entry alike" "C:\a;${ENTRY}2;C:\b" "-" "C:\a;${ENTRY}2;C:\b"
  FileClose $Report
  SetErrorLevel $Failed
  Quit
FunctionEnd

Section
SectionEnd
