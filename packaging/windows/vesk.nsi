; The Windows installer of Vesk: vesk.exe and vesk-cli.exe into the user's own
; programs folder, a Start-menu entry, the .vsk file type and an uninstaller,
; all for the current user (no administrator rights asked).
;
;   makensis -DVERSION=1.23 -DBUILD=path/to/build-windows -DOUTFILE=vesk-1.23-setup.exe vesk.nsi
;
; packaging/windows/make-installer.sh gives these from the build folder.

!ifndef VERSION | BUILD | OUTFILE
  !error "give VERSION, BUILD and OUTFILE with -D (packaging/windows/make-installer.sh does)"
!endif

Unicode true
; 64-bit stubs and plug-ins: vesk.exe is a 64-bit program, and a 32-bit
; installer on a 64-bit-only Wine ends at once with nothing installed.
Target amd64-unicode
SetCompressor /SOLID lzma
; The files' times are not stored: the same build gives the same installer.
SetDateSave off

!include "LogicLib.nsh"

!define APP "Vesk"
!define TYPE_ID "Vesk.Document"
!define TYPE_NAME "Vesk Archive"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vesk"
!define SETTINGS_KEY "Software\Orvane Software\Vesk"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Vesk"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "1.2.3.0"
VIAddVersionKey /LANG=1033 "ProductName" "Vesk Version ${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Vesk ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "Orvane Software"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Orvane Software"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Vesk"
  SetOutPath "$INSTDIR"
  File "/oname=vesk.exe" "${BUILD}/shell/vesk.exe"
  File "/oname=vesk-cli.exe" "${BUILD}/cli/vesk-cli.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Vesk.lnk" "$INSTDIR\vesk.exe" "" "$INSTDIR\vesk.exe" 0

  ; The file type as vesk.exe registers it at every start, for this user.
  WriteRegStr HKCU "Software\Classes\.vsk" "" "${TYPE_ID}"
  WriteRegStr HKCU "Software\Classes\.vsk\ShellNew" "NullFile" ""
  WriteRegStr HKCU "Software\Classes\${TYPE_ID}" "" "${TYPE_NAME}"
  WriteRegStr HKCU "Software\Classes\${TYPE_ID}\DefaultIcon" "" "$INSTDIR\vesk.exe,1"
  WriteRegStr HKCU "Software\Classes\${TYPE_ID}\shell\open\command" "" \
    "$\"$INSTDIR\vesk.exe$\" --from-desktop $\"%1$\""

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Vesk"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Orvane Software"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\vesk.exe$\",0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  ; SHCNE_ASSOCCHANGED: Explorer shows the new type's icon at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\vesk.exe"
  Delete "$INSTDIR\vesk-cli.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Vesk.lnk"

  ; The file type only while it is still ours.
  ReadRegStr $0 HKCU "Software\Classes\.vsk" ""
  ${If} $0 == "${TYPE_ID}"
    DeleteRegKey HKCU "Software\Classes\.vsk"
  ${EndIf}
  DeleteRegKey HKCU "Software\Classes\${TYPE_ID}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ; The settings, and the settings file of the builds that kept them in one.
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Orvane Software"
  Delete "$APPDATA\Orvane Software\Vesk.ini"
  RMDir "$APPDATA\Orvane Software"

  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
