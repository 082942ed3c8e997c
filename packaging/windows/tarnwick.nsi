; The Windows installer: per machine, into Program Files, with a Start menu
; entry, an uninstaller under Add/Remove Programs and an optional step that
; binds the devices to WinUSB. Built by scripts/windows/installer.sh, which
; defines VERSION, BIN_DIR, FIRMWARE_DIR, INF, OUT_FILE and, for a signed
; driver package, CATALOG. /S installs (and uninstalls) silently.
; 64-bit, as the programs are: Windows' own registry and System32 view.
Target amd64-unicode
!include LogicLib.nsh

!define NAME "Tarnwick"
!define TITLE "Ostrel Kestrin, Lorvo, Tamble Updater"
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
RequestExecutionLevel admin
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

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "!${TITLE}" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${BIN_DIR}\tarnwick.exe"
  File "${BIN_DIR}\tarnwick-console.exe"
  File "${BIN_DIR}\tarnwick-flash.exe"
  File "${BIN_DIR}\libcybtldr.dll"
  ; The updater reads the firmware from its own folder, under these names.
  File "${FIRMWARE_DIR}\Lorvo.cyacd"
  File "${FIRMWARE_DIR}\Tamble.cyacd"
  File "${FIRMWARE_DIR}\Kestrin.cyacd"
  SetOutPath "$INSTDIR\driver"
  File "${INF}"
!ifdef CATALOG
  File "/oname=tarnwick-winusb.cat" "${CATALOG}"
!endif
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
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
  nsExec::ExecToLog \
    '"$SYSDIR\pnputil.exe" /add-driver "$INSTDIR\driver\tarnwick-winusb.inf" /install'
  Pop $0
  ${If} $0 != 0
    DetailPrint "pnputil ended with $0: the driver was not installed."
  ${EndIf}
!else
  DetailPrint "The driver package is not signed: the driver step is skipped."
  MessageBox MB_OK|MB_ICONINFORMATION "The update driver was not installed: this package \
    carries no signed driver catalogue. Bind the devices to WinUSB as the README describes; \
    the INF is in $INSTDIR\driver." /SD IDOK
!endif
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${TITLE}.lnk"
  Delete "$INSTDIR\tarnwick.exe"
  Delete "$INSTDIR\tarnwick-console.exe"
  Delete "$INSTDIR\tarnwick-flash.exe"
  Delete "$INSTDIR\libcybtldr.dll"
  Delete "$INSTDIR\Lorvo.cyacd"
  Delete "$INSTDIR\Tamble.cyacd"
  Delete "$INSTDIR\Kestrin.cyacd"
  Delete "$INSTDIR\driver\tarnwick-winusb.inf"
  Delete "$INSTDIR\driver\tarnwick-winusb.cat"
  RMDir "$INSTDIR\driver"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
