; The installer for Windows users: the window, the demo and the command-line
; program for the current user, without administrator rights, with Start-menu
; entries and an entry in "Apps & features" that removes it all again.
; Built by scripts/package-windows.sh:
;   makensis -DVERSION=1.1.0 -DPROGRAMS=<folder of the .exe files>
;            -DRES=<res folder> -DOUTFILE=<setup.exe> installer.nsi
; /S installs or uninstalls silently.

; A 64-bit installer for the 64-bit programs (and for Windows with no 32-bit
; subsystem).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define APP_KEY "Software\DigitalThermometer"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\DigitalThermometer"
!define MENU_FOLDER "$SMPROGRAMS\デジタル温度計"
!define WINDOW_LINK "デジタル温度計.lnk"
!define DEMO_LINK "デジタル温度計 (デモ).lnk"
!define PUBLISHER "The thermometer developers"

Name "$(AppName)"
Caption "$(AppName) ${VERSION}"
OutFile "${OUTFILE}"
; The usual place of a user-level install: %LOCALAPPDATA%\Programs.
InstallDir "$LOCALAPPDATA\Programs\DigitalThermometer"
InstallDirRegKey HKCU "${APP_KEY}" "InstallDir"
BrandingText "$(AppName) ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Digital thermometer"
VIAddVersionKey /LANG=0 "FileDescription" "Digital thermometer setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

!define MUI_ICON "${RES}\thermometer.ico"
!define MUI_UNICON "${RES}\thermometer.ico"
!define MUI_ABORTWARNING
!define MUI_LANGDLL_REGISTRY_ROOT HKCU
!define MUI_LANGDLL_REGISTRY_KEY "${APP_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "Language"
!define MUI_FINISHPAGE_RUN "$INSTDIR\thermometer.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(RunNow)"

; No licence page: the project has not chosen a licence.
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the default where the system's language is neither.
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString AppName ${LANG_JAPANESE} "デジタル温度計"
LangString AppName ${LANG_ENGLISH} "Digital Thermometer"
LangString SecPrograms ${LANG_JAPANESE} "温度計とデモ"
LangString SecPrograms ${LANG_ENGLISH} "The thermometer and the demo"
LangString SecDesktop ${LANG_JAPANESE} "デスクトップのショートカット"
LangString SecDesktop ${LANG_ENGLISH} "Desktop shortcut"
LangString RunNow ${LANG_JAPANESE} "デジタル温度計を起動する"
LangString RunNow ${LANG_ENGLISH} "Start the digital thermometer"

; Chosen from the system's language, with the choice shown at start.
Function .onInit
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "!$(SecPrograms)" SecPrograms
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${PROGRAMS}\thermometer.exe"
  File "${PROGRAMS}\thermometer-demo.exe"
  File "${PROGRAMS}\thermometer-cli.exe"
  File "${PROGRAMS}\README.txt"
  File "${PROGRAMS}\README.md"
  File "${PROGRAMS}\NEWS.md"
  File /r "${PROGRAMS}\docs"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${MENU_FOLDER}\${WINDOW_LINK}" "$INSTDIR\thermometer.exe" "" "$INSTDIR\thermometer.exe" 0
  CreateShortcut "${MENU_FOLDER}\${DEMO_LINK}" "$INSTDIR\thermometer-demo.exe" "" "$INSTDIR\thermometer-demo.exe" 0

  WriteRegStr HKCU "${APP_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "$(AppName)"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\thermometer.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section /o "$(SecDesktop)" SecDesktop
  CreateShortcut "$DESKTOP\${WINDOW_LINK}" "$INSTDIR\thermometer.exe" "" "$INSTDIR\thermometer.exe" 0
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\thermometer.exe"
  Delete "$INSTDIR\thermometer-demo.exe"
  Delete "$INSTDIR\thermometer-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\NEWS.md"
  RMDir /r "$INSTDIR\docs"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: whatever the user put there stays.
  RMDir "$INSTDIR"

  Delete "${MENU_FOLDER}\${WINDOW_LINK}"
  Delete "${MENU_FOLDER}\${DEMO_LINK}"
  RMDir "${MENU_FOLDER}"
  Delete "$DESKTOP\${WINDOW_LINK}"

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${APP_KEY}"
  ; The entry the program's own option adds to start it at login.
  DeleteRegValue HKCU "Software\Microsoft\Windows\CurrentVersion\Run" "thermometer"
SectionEnd
