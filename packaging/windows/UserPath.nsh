; The one entry that the installer adds to a PATH text and the uninstaller takes out again,
; leaving every other character of the text as the user had it: empty entries, a trailing ";"
; and the letter case of the rest. Included by installer.nsi; UserPathCheck.nsi checks it.
;
; The rule: the entry is added at the end, after a ";" (in front of a trailing ";", so that
; the user's ";" stays the last character); the uninstaller takes out the last entry equal to
; it (letter case aside, with or without a trailing "\") together with the ";" before it, or,
; when it is the first entry, the ";" after it.

!include LogicLib.nsh

; $0: the PATH text, $1: the entry; $0 becomes the text with the entry added.
!macro WithPathEntry un
  Function ${un}WithPathEntry
    Push $2
    ${If} $0 == ""
      StrCpy $0 $1
    ${Else}
      StrCpy $2 $0 1 -1
      ${If} $2 == ";"
        StrCpy $0 "$0$1;"
      ${Else}
        StrCpy $0 "$0;$1"
      ${EndIf}
    ${EndIf}
    Pop $2
  FunctionEnd
!macroend

; $0: the PATH text, $1: the entry; $0 becomes the text without the last entry equal to it
; and its ";" (unchanged when there is none).
!macro WithoutPathEntry un
  Function ${un}WithoutPathEntry
    Push $2 ; where the last matching entry starts, or -1
    Push $3 ; its length
    Push $4 ; where the current entry starts
    Push $5 ; where it ends (its ";" or the end of the text)
    Push $6 ; a character, then the current entry
    Push $7 ; the text's length
    Push $8 ; the current entry's length
    StrLen $7 $0
    StrCpy $2 -1
    StrCpy $3 0
    StrCpy $4 0
    ${Do}
      StrCpy $5 $4
      ${Do}
        ${IfThen} $5 >= $7 ${|} ${ExitDo} ${|}
        StrCpy $6 $0 1 $5
        ${IfThen} $6 == ";" ${|} ${ExitDo} ${|}
        IntOp $5 $5 + 1
      ${Loop}
      IntOp $8 $5 - $4
      ${If} $8 > 0
        StrCpy $6 $0 $8 $4
        ; StrCmp, under ==, ignores letter case, as Windows does in paths.
        ${If} $6 == $1
        ${OrIf} $6 == "$1\"
          StrCpy $2 $4
          StrCpy $3 $8
        ${EndIf}
      ${EndIf}
      ${IfThen} $5 >= $7 ${|} ${ExitDo} ${|}
      IntOp $4 $5 + 1
    ${Loop}
    ${If} $2 > 0
      ; Its ";" is the one before it.
      IntOp $4 $2 - 1
      IntOp $5 $2 + $3
      ${If} $4 > 0
        StrCpy $6 $0 $4
      ${Else}
        StrCpy $6 ""
      ${EndIf}
      StrCpy $8 $0 "" $5
      StrCpy $0 "$6$8"
    ${ElseIf} $2 = 0
      ; The first entry: the ";" after it goes, if there is one.
      IntOp $5 $3 + 1
      ${If} $5 < $7
        StrCpy $0 $0 "" $5
      ${Else}
        StrCpy $0 ""
      ${EndIf}
    ${EndIf}
    Pop $8
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
  FunctionEnd
!macroend
