; The installer for Windows users: the window, the demo and the command-line
; program for the current user, without administrator rights, with Start-menu
; entries and an entry in "Apps & features" that removes it all again. A
; choice, off unless chosen, records one port as a Windows service: only that
; step asks for administrator rights (thermometer-cli --install-service, run
; elevated), and the uninstaller removes the service the same way.
; Built by scripts/package-windows.sh:
;   makensis -DVERSION=1.1.0 -DPROGRAMS=<folder of the .exe files>
;            -DRES=<res folder> -DOUTFILE=<setup.exe> installer.nsi
; /S installs or uninstalls silently; /SERVICEPORT=COM3 chooses the service
; for that port.

; A 64-bit installer for the 64-bit programs (and for Windows with no 32-bit
; subsystem).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "nsDialogs.nsh"
!include "Sections.nsh"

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
Page custom ServicePage ServicePageLeave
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
LangString SecService ${LANG_JAPANESE} "記録サービス (管理者)"
LangString SecService ${LANG_ENGLISH} "Recording service (administrator)"
LangString ServiceTitle ${LANG_JAPANESE} "記録サービス"
LangString ServiceTitle ${LANG_ENGLISH} "The recording service"
LangString ServiceSubtitle ${LANG_JAPANESE} "サービスが記録するポート"
LangString ServiceSubtitle ${LANG_ENGLISH} "The port the service records"
LangString ServiceText ${LANG_JAPANESE} "サービス thermometer-ポート はシステムとともに起動し、ログオンしなくても読み取り値を %ProgramData%\thermometer に記録します。インストールの最後に管理者の権限を求めます。ポート:"
LangString ServiceText ${LANG_ENGLISH} "The service thermometer-PORT starts with the system and keeps every reading in %ProgramData%\thermometer, with no one logged on. It asks for administrator rights at the end of the install. The port:"
LangString ServiceFailed ${LANG_JAPANESE} "サービスをインストールできませんでした。管理者としてコマンド プロンプトを開き、thermometer-cli --install-service ポート を実行してください。"
LangString ServiceFailed ${LANG_ENGLISH} "The service was not installed. Open a command prompt as administrator and run thermometer-cli --install-service PORT there."

Var ServicePort
Var ServicePortField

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

; The one step with administrator rights; whether it went is seen in the
; service's key, which every user may read.
Section /o "$(SecService)" SecService
  ExecShellWait "runas" "$INSTDIR\thermometer-cli.exe" '--install-service "$ServicePort"' SW_HIDE
  ClearErrors
  ReadRegStr $0 HKLM "SYSTEM\CurrentControlSet\Services\thermometer-$ServicePort" "ImagePath"
  ${If} ${Errors}
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(ServiceFailed)" /SD IDOK
  ${Else}
    DetailPrint "thermometer-$ServicePort: $0"
    WriteRegStr HKCU "${APP_KEY}" "ServicePort" "$ServicePort"
  ${EndIf}
SectionEnd

; Chosen from the system's language, with the choice shown at start.
Function .onInit
  !insertmacro MUI_LANGDLL_DISPLAY
  StrCpy $ServicePort "COM3"
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/SERVICEPORT=" $R1
  ${IfNot} ${Errors}
    StrCpy $ServicePort $R1
    !insertmacro SelectSection ${SecService}
  ${EndIf}
FunctionEnd

; Shown only when the service is chosen.
Function ServicePage
  ${IfNot} ${SectionIsSelected} ${SecService}
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "$(ServiceTitle)" "$(ServiceSubtitle)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 48u "$(ServiceText)"
  Pop $0
  ${NSD_CreateText} 0 52u 80u 12u "$ServicePort"
  Pop $ServicePortField
  nsDialogs::Show
FunctionEnd

Function ServicePageLeave
  ${NSD_GetText} $ServicePortField $ServicePort
FunctionEnd

Section "Uninstall"
  ; The service this install made, while its program is still here.
  ReadRegStr $0 HKCU "${APP_KEY}" "ServicePort"
  ${If} $0 != ""
    ExecShellWait "runas" "$INSTDIR\thermometer-cli.exe" '--remove-service "$0"' SW_HIDE
  ${EndIf}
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
