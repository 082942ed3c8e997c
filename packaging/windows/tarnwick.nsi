; The Windows installer: per machine, into Program Files, with a Start menu
; entry, an uninstaller under Add/Remove Programs and an optional step that
; binds the devices to WinUSB. Built by scripts/windows/installer.sh, which
; defines VERSION, BIN_DIR, FIRMWARE_DIR, INF, MODELS (the build's
; tarnwick-models.nsh), OUT_FILE and, for a signed driver package, CATALOG.
; /S installs (and uninstalls) silently.
; 64-bit, as the programs are: Windows' own registry and System32 view.
Target amd64-unicode
!include LogicLib.nsh
!include StrFunc.nsh
!include WinVer.nsh
!ifdef CATALOG
  ${StrLoc}
!endif

!include "${MODELS}"
!define NAME "Tarnwick"
!define PUBLISHER "Ostrel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick"

; SIGN (scripts/windows/sign.sh) signs the uninstaller as it is written and
; the installer once it is built.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"'
  !finalize '"${SIGN}" "%1"'
!endif

Name "${TITLE}"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
; An upgrade goes where the last install went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
; Sharp text at any DPI and themed controls, on the Windows the programs need.
ManifestDPIAware true
ManifestSupportedOS {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}
XPStyle on
; A file that cannot be written ends the install: no old program beside new firmware.
AllowSkipFiles off
ShowInstDetails show
ShowUninstDetails show
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${TITLE}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${TITLE} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; A program that runs holds its file: writing over it would fail half way.
!macro RunningProgram RESULT
  StrCpy ${RESULT} ""
  ${If} ${FileExists} "$INSTDIR\tarnwick.exe"
    ClearErrors
    FileOpen $9 "$INSTDIR\tarnwick.exe" a
    ${If} ${Errors}
      StrCpy ${RESULT} "tarnwick.exe"
    ${Else}
      FileClose $9
    ${EndIf}
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\tarnwick-console.exe"
  ${AndIf} ${RESULT} == ""
    ClearErrors
    FileOpen $9 "$INSTDIR\tarnwick-console.exe" a
    ${If} ${Errors}
      StrCpy ${RESULT} "tarnwick-console.exe"
    ${Else}
      FileClose $9
    ${EndIf}
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\tarnwick-flash.exe"
  ${AndIf} ${RESULT} == ""
    ClearErrors
    FileOpen $9 "$INSTDIR\tarnwick-flash.exe" a
    ${If} ${Errors}
      StrCpy ${RESULT} "tarnwick-flash.exe"
    ${Else}
      FileClose $9
    ${EndIf}
  ${EndIf}
!macroend

; Silent: the default answer, Cancel, ends with a non-zero exit code.
!macro WaitForRunningPrograms
  ${Do}
    !insertmacro RunningProgram $0
    ${If} $0 == ""
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$0 is running from $INSTDIR. Close it \
      (an update under way: let it finish first), then choose Retry." /SD IDCANCEL IDRETRY +2
    Abort
  ${Loop}
!macroend

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ${IfNot} ${AtLeastBuild} 14393
    MessageBox MB_OK|MB_ICONSTOP "${TITLE} needs Windows 10 (version 1607) or later." /SD IDOK
    Abort
  ${EndIf}
  !insertmacro WaitForRunningPrograms
FunctionEnd

; pnputil's 3010: the driver is in, Windows needs a restart to use it.
Function .onInstSuccess
  ${If} ${RebootFlag}
    SetErrorLevel 3010
    MessageBox MB_YESNO|MB_ICONQUESTION "Windows needs a restart to finish installing the \
      update driver. Restart now?" /SD IDNO IDNO +2
    Reboot
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro WaitForRunningPrograms
FunctionEnd

Section "!${TITLE}" SecProgram
  SectionIn RO
  ClearErrors
  SetOutPath "$INSTDIR"
  File "${BIN_DIR}\tarnwick.exe"
  File "${BIN_DIR}\tarnwick-console.exe"
  File "${BIN_DIR}\tarnwick-flash.exe"
  ; The programs carry the library inside; the DLL, its import library and
  ; its headers are for other programs.
  File "${BIN_DIR}\libcybtldr.dll"
  SetOutPath "$INSTDIR\lib"
  File "${LIB_DIR}\libcybtldr.dll.a"
  SetOutPath "$INSTDIR\include\tarnwick"
  File "${INCLUDE_DIR}\cybtldr.h"
  File "${INCLUDE_DIR}\cybtldr.hpp"
  SetOutPath "$INSTDIR"
  ; The updater reads the firmware from its own folder, under these names.
  !insertmacro TarnwickFirmwareFiles
  SetOutPath "$INSTDIR\driver"
  File "${INF}"
!ifdef CATALOG
  File "/oname=tarnwick-winusb.cat" "${CATALOG}"
!endif
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    Abort "A file could not be written into $INSTDIR: the install is not complete."
  ${EndIf}
  CreateShortcut "$SMPROGRAMS\${TITLE}.lnk" "$INSTDIR\tarnwick.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${TITLE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarnwick.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The installer runs elevated, so pnputil does too. Windows refuses an
; unsigned driver package: then the step only says so.
Section "Bind the devices to WinUSB (update driver)" SecDriver
!ifdef CATALOG
  nsExec::ExecToStack \
    '"$SYSDIR\pnputil.exe" /add-driver "$INSTDIR\driver\tarnwick-winusb.inf" /install'
  Pop $0
  Pop $1
  DetailPrint $1
  ; 259: staged, no such device plugged in now (it binds when one is).
  ${If} $0 == 3010
    SetRebootFlag true
  ${ElseIf} $0 != 0
  ${AndIf} $0 != 259
    DetailPrint "pnputil ended with $0: the driver was not installed."
    MessageBox MB_OK|MB_ICONEXCLAMATION "The update driver was not installed (pnputil ended \
      with $0). Bind the devices to WinUSB as the README describes." /SD IDOK
  ${EndIf}
  ; pnputil names the package it added (oemN.inf); uninstall removes that one.
  ${StrLoc} $2 $1 "oem" ">"
  ${If} $2 != ""
    StrCpy $3 $1 "" $2
    ${StrLoc} $4 $3 ".inf" ">"
    ${If} $4 != ""
      IntOp $4 $4 + 4
      StrCpy $3 $3 $4
      WriteRegStr HKLM "${UNINSTALL_KEY}" "DriverPackage" $3
    ${EndIf}
  ${EndIf}
!else
  DetailPrint "The driver package is not signed: the driver step is skipped."
  MessageBox MB_OK|MB_ICONINFORMATION "The update driver was not installed: this package \
    carries no signed driver catalogue. Bind the devices to WinUSB as the README describes; \
    the INF is in $INSTDIR\driver." /SD IDOK
!endif
SectionEnd

Section "Uninstall"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DriverPackage"
  ${If} $0 != ""
    nsExec::ExecToLog '"$SYSDIR\pnputil.exe" /delete-driver "$0" /uninstall'
    Pop $1
    DetailPrint "pnputil /delete-driver $0 ended with $1."
  ${EndIf}
  Delete "$SMPROGRAMS\${TITLE}.lnk"
  Delete "$INSTDIR\tarnwick.exe"
  Delete "$INSTDIR\tarnwick-console.exe"
  Delete "$INSTDIR\tarnwick-flash.exe"
  Delete "$INSTDIR\libcybtldr.dll"
  Delete "$INSTDIR\lib\libcybtldr.dll.a"
  RMDir "$INSTDIR\lib"
  Delete "$INSTDIR\include\tarnwick\cybtldr.h"
  Delete "$INSTDIR\include\tarnwick\cybtldr.hpp"
  RMDir "$INSTDIR\include\tarnwick"
  RMDir "$INSTDIR\include"
  !insertmacro TarnwickDeleteFirmwareFiles
  Delete "$INSTDIR\driver\tarnwick-winusb.inf"
  Delete "$INSTDIR\driver\tarnwick-winusb.cat"
  RMDir "$INSTDIR\driver"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
