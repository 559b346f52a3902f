; Yazvil's setup program for Windows, made by makensis (scripts/release/windows.sh):
;   makensis -DVERSION=1.2.0 [-DNUMERIC_VERSION=1.2.0] -DPAYLOAD=<folder with yazvil.exe> -DOUTFILE=<setup.exe> setup.nsi
; It installs for the user running it, into %LOCALAPPDATA%\Programs\Yazvil,
; with no administrator rights; the learner's data (%LOCALAPPDATA%\com.inkvale.yazvil)
; is never touched, by the setup or by the uninstaller.
; Arguments, the same for a person and for the program's update service:
;   /S       silent: nothing shown, nothing asked (NSIS's own)
;   /P       passive: the progress shows, nothing is asked
;   /UPDATE  update the installed copy in place: wait (at most a minute) until
;            no copy of it runs, then replace its files
;   /R       start Yazvil when done, with the arguments after /ARGS
;   /ARGS    the rest of the command line, as given, is Yazvil's
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
; The tests make theirs quickly with -DCOMPRESSION=zlib.
!ifdef COMPRESSION
  SetCompressor ${COMPRESSION}
!else
  SetCompressor /SOLID lzma
!endif

!ifndef VERSION | PAYLOAD | OUTFILE
  !error "VERSION, PAYLOAD and OUTFILE must be defined"
!endif
!ifndef NUMERIC_VERSION
  !define NUMERIC_VERSION "${VERSION}"
!endif

!define PRODUCT "Yazvil"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\com.inkvale.yazvil"

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "StrFunc.nsh"
${StrStr}

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
ShowInstDetails nevershow
ShowUninstDetails nevershow
VIProductVersion "${NUMERIC_VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "LegalCopyright" "Inkvale"

Var Passive
Var Update
Var Restart
Var RunArgs

Page directory SkipWhenPassive
Page instfiles
UninstPage instfiles

; Reads the options before /ARGS; what follows " /ARGS " is passed on as it
; stands, so its quoting survives.
Function .onInit
  SetShellVarContext current
  ${GetParameters} $0
  StrCpy $RunArgs ""
  ${StrStr} $1 " $0" " /ARGS"
  ${If} $1 != ""
    StrLen $2 $1
    StrLen $3 " $0"
    IntOp $3 $3 - $2
    StrCpy $4 " $0" $3
    StrCpy $RunArgs $1 "" 7
    StrCpy $0 $4
  ${EndIf}
  StrCpy $0 "$0 "
  ${StrStr} $1 " $0" " /P "
  ${If} $1 != ""
    StrCpy $Passive 1
    SetAutoClose true
  ${EndIf}
  ${StrStr} $1 " $0" " /UPDATE "
  ${If} $1 != ""
    StrCpy $Update 1
  ${EndIf}
  ${StrStr} $1 " $0" " /R "
  ${If} $1 != ""
    StrCpy $Restart 1
  ${EndIf}
FunctionEnd

Function SkipWhenPassive
  ${If} $Passive == 1
    Abort
  ${EndIf}
FunctionEnd

; A running program cannot be replaced: wait until it has ended (the update
; service ends it right after starting this setup).
Function WaitForTheRunningCopy
  IfFileExists "$INSTDIR\yazvil.exe" 0 done
  StrCpy $5 0
  retry:
    ClearErrors
    FileOpen $6 "$INSTDIR\yazvil.exe" a
    IfErrors 0 free
    IntOp $5 $5 + 1
    IntCmp $5 120 0 0 gone
    Sleep 500
    Goto retry
  free:
    FileClose $6
    Goto done
  gone:
    MessageBox MB_ICONSTOP "${PRODUCT} is still running; close it and run the update again." /SD IDOK
    SetErrorLevel 2
    Quit
  done:
FunctionEnd

Section "Install"
  ${If} $Update == 1
    Call WaitForTheRunningCopy
  ${EndIf}
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "/oname=yazvil.exe" "${PAYLOAD}\yazvil.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\yazvil.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Inkvale"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\yazvil.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} $Restart == 1
    Exec '"$INSTDIR\yazvil.exe" $RunArgs'
  ${EndIf}
SectionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; The files the setup made, and nothing else: the folder goes only when it
; is empty, and the learner's data lives elsewhere.
Section "Uninstall"
  Delete "$INSTDIR\yazvil.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
