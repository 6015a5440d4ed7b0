; MERVO's Windows installer. package-windows.sh lays out the payload (stage-payload.py) and runs
;   makensis -DVERSION=2.0.0.1 -DPAYLOAD=<payload folder> -DOUTFILE=<setup.exe> mervo.nsi
; MERVO lives in the simulator's FSUIPC folder (Modules), so that folder is the install folder.
; Silent: MERVO-Setup-<version>.exe /S [/D=<FSUIPC folder>]; without /D it takes the previous
; installation's folder, else Prepar3D v5's, else v4's, and fails (exit code 2) without one.

; A 64-bit installer for a 64-bit program (and Wine without its 32-bit half runs it).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!ifndef VERSION | PAYLOAD | OUTFILE
  !error "give -DVERSION=..., -DPAYLOAD=... and -DOUTFILE=..."
!endif
!include "${PAYLOAD}\defines.nsh"

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\MERVO"
!define LIST_FILE "mervo-install.lst"
!define UNINSTALLER "mervo-uninstall.exe"

Name "MERVO ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "MERVO ${VERSION}"
InstallDir ""
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "MERVO"
VIAddVersionKey /LANG=1033 "FileDescription" "MERVO ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "MERVO"

!include MUI2.nsh
!include LogicLib.nsh
!include nsDialogs.nsh
!include x64.nsh

Var Sim5Folder
Var Sim4Folder
Var RadioSim5
Var RadioSim4
Var RadioOther

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "MERVO ${VERSION} goes into your simulator's FSUIPC folder (Modules), next to FSUIPC6.dll.$\r$\n$\r$\nYour configuration (mervo-cfg), your aircraft modules and your presets are kept as they are: setup adds only what is missing there, and it replaces only MERVO's own program files.$\r$\n$\r$\nClose MERVO before you go on."
!insertmacro MUI_PAGE_WELCOME
Page custom SimPageCreate SimPageLeave
!define MUI_DIRECTORYPAGE_TEXT_TOP "MERVO is installed in the simulator's FSUIPC folder (Modules), the folder that holds FSUIPC6.dll. MERVO's own files go there and into its sub-folders mervo and mervo-cfg."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "FSUIPC folder (Modules)"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "MERVO ${VERSION} is installed in $INSTDIR.$\r$\n$\r$\nStart it from the Start menu (MERVO), or let FSUIPC start it with the simulator."
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "MERVO's program files are removed from the folder below. Your configuration (mervo-cfg), your aircraft modules and your presets stay."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The FSUIPC folder of a Prepar3D version, from the install path it records in the registry;
; empty when that version is not installed.
!macro SimModulesFolder VERSION_KEY OUT
  ReadRegStr ${OUT} HKLM "SOFTWARE\Lockheed Martin\${VERSION_KEY}" "SetupPath"
  ${If} ${OUT} != ""
    ${Do}
      StrCpy $R9 ${OUT} 1 -1
      ${If} $R9 == "\"
        StrCpy ${OUT} ${OUT} -1
      ${Else}
        ${Break}
      ${EndIf}
    ${Loop}
    StrCpy ${OUT} "${OUT}\Modules"
  ${EndIf}
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "MERVO needs 64-bit Windows." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  SetRegView 64
  !insertmacro SimModulesFolder "Prepar3D v5" $Sim5Folder
  !insertmacro SimModulesFolder "Prepar3D v4" $Sim4Folder
  ${If} $INSTDIR == ""
    ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
    ${If} ${FileExists} "$0\mervo.exe"
      StrCpy $INSTDIR $0
    ${EndIf}
  ${EndIf}
  ${If} $INSTDIR == ""
    StrCpy $INSTDIR $Sim5Folder
  ${EndIf}
  ${If} $INSTDIR == ""
    StrCpy $INSTDIR $Sim4Folder
  ${EndIf}
  ${If} $INSTDIR == ""
  ${AndIf} ${Silent}
    ; Nowhere to go, and nobody to ask.
    SetErrorLevel 2
    Abort
  ${EndIf}
FunctionEnd

; The simulators found, to choose from; shown only when the registry names at least one.
Function SimPageCreate
  ${If} $Sim5Folder == ""
  ${AndIf} $Sim4Folder == ""
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Simulator" "Choose the simulator whose FSUIPC folder gets MERVO."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "These simulators are installed. MERVO goes into the FSUIPC folder (Modules) of the one you choose; the next page shows the folder and lets you change it."
  Pop $0
  StrCpy $RadioSim5 ""
  StrCpy $RadioSim4 ""
  StrCpy $1 30
  ${If} $Sim5Folder != ""
    ${NSD_CreateRadioButton} 0 $1u 100% 12u "Prepar3D v5:  $Sim5Folder"
    Pop $RadioSim5
    IntOp $1 $1 + 16
  ${EndIf}
  ${If} $Sim4Folder != ""
    ${NSD_CreateRadioButton} 0 $1u 100% 12u "Prepar3D v4:  $Sim4Folder"
    Pop $RadioSim4
    IntOp $1 $1 + 16
  ${EndIf}
  ${NSD_CreateRadioButton} 0 $1u 100% 12u "Another folder (choose it on the next page)"
  Pop $RadioOther
  ${If} $INSTDIR == $Sim5Folder
    ${NSD_Check} $RadioSim5
  ${ElseIf} $INSTDIR == $Sim4Folder
    ${NSD_Check} $RadioSim4
  ${Else}
    ${NSD_Check} $RadioOther
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function SimPageLeave
  ${If} $RadioSim5 != ""
    ${NSD_GetState} $RadioSim5 $0
    ${If} $0 == ${BST_CHECKED}
      StrCpy $INSTDIR $Sim5Folder
    ${EndIf}
  ${EndIf}
  ${If} $RadioSim4 != ""
    ${NSD_GetState} $RadioSim4 $0
    ${If} $0 == ${BST_CHECKED}
      StrCpy $INSTDIR $Sim4Folder
    ${EndIf}
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  ${IfNot} ${FileExists} "$INSTDIR\FSUIPC6.dll"
    MessageBox MB_YESNO|MB_ICONEXCLAMATION "There is no FSUIPC 6 (FSUIPC6.dll) in$\r$\n$INSTDIR$\r$\n$\r$\nMERVO works from the simulator's FSUIPC folder (Modules). Install it here all the same?" /SD IDYES IDYES +2
    Abort
  ${EndIf}
FunctionEnd

; $0 = a path from the list; $1 = 1 when it may be removed ($2 to $7 are used). The list is a plain file in the
; user's folder, so it is not trusted to name only our files: a path must be relative, use "\"
; only, hold no drive or stream colon, wild card or short-name "~", no folder name that is
; empty, starts with "." or " " or ends with "." or " " (Windows would drop those and reach
; another folder), and lie outside the user's configuration, modules and presets.
!macro RejectIfContains HAY NEEDLE
  System::Call 'shlwapi::StrStrW(w ${HAY}, w "${NEEDLE}") p .r6'
  ${If} $6 != 0
    Return
  ${EndIf}
!macroend
!macro RejectIfStartsWith HAY PREFIX
  StrLen $7 "${PREFIX}"
  StrCpy $6 ${HAY} $7
  ${If} $6 == "${PREFIX}"
    Return
  ${EndIf}
!macroend
!macro IsSafeListedPath UN
Function ${UN}IsSafeListedPath
  StrCpy $1 0
  StrLen $3 $0
  ${If} $3 == 0
    Return
  ${EndIf}
  System::Call 'shlwapi::StrCSpnW(w r0, w "/:*?~<>|") i .r4'
  ${If} $4 != $3
    Return
  ${EndIf}
  ; Bounded by separators, so that the first and last names are checked like the others.
  StrCpy $2 "\$0\"
  !insertmacro RejectIfContains r2 "\\"
  !insertmacro RejectIfContains r2 "\."
  !insertmacro RejectIfContains r2 ".\"
  !insertmacro RejectIfContains r2 "\ "
  !insertmacro RejectIfContains r2 " \"
  ; StrCmp ignores case, as Windows does.
  !insertmacro RejectIfStartsWith $2 "\mervo-cfg\"
  !insertmacro RejectIfStartsWith $2 "\mervo\aircrafts\"
  !insertmacro RejectIfStartsWith $2 "\mervo\data\presets\"
  StrCpy $1 1
FunctionEnd
!macroend
!insertmacro IsSafeListedPath ""
!insertmacro IsSafeListedPath "un."

; Removes what the installed list names: its files, then its folders where they are empty.
!macro RemoveListed UN
Function ${UN}RemoveListed
  ClearErrors
  FileOpen $R5 "$INSTDIR\${LIST_FILE}" r
  ${If} ${Errors}
    Return
  ${EndIf}
  ${Do}
    ClearErrors
    FileRead $R5 $R6
    ${If} ${Errors}
      ${Break}
    ${EndIf}
    ${Do}
      StrCpy $R7 $R6 1 -1
      ${If} $R7 == "$\r"
      ${OrIf} $R7 == "$\n"
        StrCpy $R6 $R6 -1
      ${Else}
        ${Break}
      ${EndIf}
    ${Loop}
    StrCpy $R7 $R6 2
    StrCpy $0 $R6 "" 2
    Call ${UN}IsSafeListedPath
    ${If} $1 == 1
      ${If} $R7 == "F "
        Delete "$INSTDIR\$0"
      ${ElseIf} $R7 == "D "
        RMDir "$INSTDIR\$0"
      ${EndIf}
    ${EndIf}
  ${Loop}
  FileClose $R5
FunctionEnd
!macroend
!insertmacro RemoveListed ""
!insertmacro RemoveListed "un."

; A running MERVO holds mervo.exe open; replacing or removing files under it would leave a
; mixed installation.
!macro WaitUntilClosed UN
Function ${UN}WaitUntilClosed
  ${DoWhile} ${FileExists} "$INSTDIR\mervo.exe"
    ClearErrors
    FileOpen $0 "$INSTDIR\mervo.exe" a
    ${IfNot} ${Errors}
      FileClose $0
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "MERVO is running from$\r$\n$INSTDIR$\r$\n$\r$\nClose it, then choose Retry." /SD IDCANCEL IDRETRY +3
    SetErrorLevel 3
    Quit
  ${Loop}
FunctionEnd
!macroend
!insertmacro WaitUntilClosed ""
!insertmacro WaitUntilClosed "un."

Section "MERVO" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  Call WaitUntilClosed
  ; The previous version's program files go first, so that none it had and this one dropped
  ; stays behind. What the user made or changed is never in that list.
  DetailPrint "Removing the previous version's program files"
  Call RemoveListed

  SetOverwrite on
  !include "${PAYLOAD}\program.nsh"
  File "/oname=$INSTDIR\${LIST_FILE}" "${PAYLOAD}\${LIST_FILE}"

  ; Seed files: only where none of that name exists yet.
  SetOverwrite off
  !include "${PAYLOAD}\seed.nsh"
  SetOverwrite on

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The shortcut's working folder is $OUTDIR: MERVO takes the folder it starts in as its home.
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\MERVO"
  CreateShortCut "$SMPROGRAMS\MERVO\MERVO.lnk" "$INSTDIR\mervo.exe"
  CreateShortCut "$SMPROGRAMS\MERVO\Uninstall MERVO.lnk" "$INSTDIR\${UNINSTALLER}"

  SetRegView 64
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "MERVO"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "MERVO"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\mervo.exe"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" ${PROGRAM_KB}
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  Call un.WaitUntilClosed
  Call un.RemoveListed
  Delete "$INSTDIR\${LIST_FILE}"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; The Start menu entry and the Programs entry belong to the installation last made, which
  ; may be another simulator's.
  ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    SetShellVarContext all
    Delete "$SMPROGRAMS\MERVO\MERVO.lnk"
    Delete "$SMPROGRAMS\MERVO\Uninstall MERVO.lnk"
    RMDir "$SMPROGRAMS\MERVO"
    DeleteRegKey HKLM "${UNINST_KEY}"
  ${EndIf}
SectionEnd
