; The Tolvik installer. makensis gets, from scripts/windows:
;   VERSION   the program's version
;   STAGE     the folder ready to run (programs, Qt's libraries and plugins, translations)
;   FILES     an include of File and Delete lines for every file of that folder
;   ICON      the program's icon
;   OUTFILE   the installer to write
; Installs for all users into Program Files (with administrator rights) or for the user
; alone into the user's own programs folder (without); /AllUsers or /CurrentUser choose in
; silent mode (/S), /NoBackup leaves the daily backup task out, /Import=FILE brings in the
; register of the program the shop used before. The uninstaller removes what it installed,
; the task too, and never the registers.
; Exit codes beside NSIS's own 1 (cancelled) and 2 (aborted): 3 installed without the daily
; backup, which the Task Scheduler refused; 4 installed, but the register asked for was not
; brought in (3 wins when both happen: the import's outcome is in its log as well); 5 the
; install for all users refused to a user without the rights.
; A 64-bit installer for the 64-bit program, which also runs where no 32-bit Windows layer is;
; Unicode throughout, so that the Russian texts, the version texts too, reach Windows whole.
Unicode true
Target amd64-unicode
; A warning here is a fault of the script: an unknown variable is an empty text at run time.
!pragma warning error all
SetCompressor /SOLID lzma

!define PRODUCT "Tolvik"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvik"
!define SETTINGS_KEY "Software\Tolvik"

; Highest: an administrator is asked for the rights once and may then choose either mode; an
; ordinary user is asked nothing and installs for himself.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallFolder"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!define MULTIUSER_INIT_TEXT_ALLUSERSNOTPOSSIBLE "Чтобы установить $(^Name) для всех пользователей компьютера, нужны права администратора."
!define MULTIUSER_INIT_FUNCTIONQUIT RefuseInstallMode
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include WordFunc.nsh
!include nsDialogs.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
Var FinishText ; what the finish page says, made by the last section
Page custom ImportPage ImportPageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "$FinishText"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartTolvik
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShow
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Программа Tolvik будет удалена с компьютера. Журнал base.dat в папке Tolvik в вашей папке пользователя и его резервные копии останутся на месте."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; The same texts in the uninstaller, which NSIS makes from the installer.
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка и удаление Tolvik"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "© 2026 The Tolvik developers"

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Tolvik" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !define INSTALLING
  !include "${FILES}"
  !undef INSTALLING
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallFolder" "$INSTDIR"
  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tolvik.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; In kilobytes, as «Приложения» shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The shortcuts start the launcher, which starts the program in %USERPROFILE%\Tolvik of the
; user who clicks them.
!define SHORTCUT_TEXT "Журнал квитанций ремонта в папке Tolvik в вашей папке пользователя"
Section "Ярлыки" SecShortcuts
  CreateShortCut "$SMPROGRAMS\Tolvik.lnk" "$INSTDIR\tolvik-launch.exe" "" "$INSTDIR\tolvik.exe" 0 \
    SW_SHOWNORMAL "" "${SHORTCUT_TEXT}"
  CreateShortCut "$DESKTOP\Tolvik.lnk" "$INSTDIR\tolvik-launch.exe" "" "$INSTDIR\tolvik.exe" 0 \
    SW_SHOWNORMAL "" "${SHORTCUT_TEXT}"
SectionEnd

; The twin of the Debian package's tolvik-backup.timer: a copy of %USERPROFILE%\Tolvik\base.dat
; into %USERPROFILE%\Tolvik\backups once a day, for the user who installs. A shop's computer
; is off at night: StartWhenAvailable makes the missed copy at the next logon. The task starts
; tolvik-backup.exe, a window program, so that no console window opens. On by default: the
; register is all the shop has, and the component page is where it is switched off.
!define BACKUP_DEFINITION "tolvik-backup.xml"

Var BackupTask
Var BackupRefused
!define BACKUP_REFUSED "Не удалось создать задание ежедневной резервной копии в планировщике Windows. Tolvik установлен; копию можно делать командой tolvik-register backup."

Function WriteXmlLine ; file handle in $R0, the line on the stack
  Exch $R1
  FileWriteUTF16LE $R0 "$R1$\r$\n"
  Pop $R1
FunctionEnd
!macro XmlLine text
  Push `${text}`
  Call WriteXmlLine
!macroend

Section "Копия каждый день" SecBackup
  ; DOMAIN\user names the task's user; the task's own name carries the user's name, since
  ; every user of the computer may have a task of his own.
  System::Call 'secur32::GetUserNameExW(i 2, w .r0, *i ${NSIS_MAX_STRLEN}) i .r1'
  System::Call 'advapi32::GetUserNameW(w .r2, *i ${NSIS_MAX_STRLEN}) i .r3'
  ${If} $1 == 0
  ${OrIf} $3 == 0
    ReadEnvStr $2 USERNAME
    ReadEnvStr $0 USERDOMAIN
    StrCpy $0 "$0\$2"
  ${EndIf}
  StrCpy $BackupTask "Резервная копия Tolvik ($2)"
  ${WordReplace} "$0" "&" "&amp;" "+" $0
  ${WordReplace} "$INSTDIR\tolvik-backup.exe" "&" "&amp;" "+" $1
  ${GetTime} "" "L" $4 $5 $6 $7 $8 $9 $R9

  ; Kept beside the programs: it is what was registered, to read or register again.
  FileOpen $R0 "$INSTDIR\${BACKUP_DEFINITION}" w
  FileWriteUTF16LE /BOM $R0 ""
  !insertmacro XmlLine '<?xml version="1.0" encoding="UTF-16"?>'
  !insertmacro XmlLine '<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">'
  !insertmacro XmlLine '  <RegistrationInfo>'
  !insertmacro XmlLine '    <Description>Раз в день копирует журнал Tolvik (base.dat в папке Tolvik в вашей папке пользователя) в папку Tolvik\backups в вашей папке пользователя</Description>'
  !insertmacro XmlLine '  </RegistrationInfo>'
  !insertmacro XmlLine '  <Triggers>'
  !insertmacro XmlLine '    <CalendarTrigger>'
  !insertmacro XmlLine '      <StartBoundary>$6-$5-$4T00:00:00</StartBoundary>'
  !insertmacro XmlLine '      <ScheduleByDay>'
  !insertmacro XmlLine '        <DaysInterval>1</DaysInterval>'
  !insertmacro XmlLine '      </ScheduleByDay>'
  !insertmacro XmlLine '    </CalendarTrigger>'
  !insertmacro XmlLine '  </Triggers>'
  !insertmacro XmlLine '  <Principals>'
  !insertmacro XmlLine '    <Principal id="Author">'
  !insertmacro XmlLine '      <UserId>$0</UserId>'
  !insertmacro XmlLine '      <LogonType>InteractiveToken</LogonType>'
  !insertmacro XmlLine '      <RunLevel>LeastPrivilege</RunLevel>'
  !insertmacro XmlLine '    </Principal>'
  !insertmacro XmlLine '  </Principals>'
  !insertmacro XmlLine '  <Settings>'
  !insertmacro XmlLine '    <StartWhenAvailable>true</StartWhenAvailable>'
  !insertmacro XmlLine '    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>'
  !insertmacro XmlLine '    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>'
  !insertmacro XmlLine '    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>'
  !insertmacro XmlLine '    <AllowStartOnDemand>true</AllowStartOnDemand>'
  !insertmacro XmlLine '    <Enabled>true</Enabled>'
  !insertmacro XmlLine '    <ExecutionTimeLimit>PT1H</ExecutionTimeLimit>'
  !insertmacro XmlLine '    <Priority>7</Priority>'
  !insertmacro XmlLine '  </Settings>'
  !insertmacro XmlLine '  <Actions Context="Author">'
  !insertmacro XmlLine '    <Exec>'
  !insertmacro XmlLine '      <Command>"$1"</Command>'
  !insertmacro XmlLine '    </Exec>'
  !insertmacro XmlLine '  </Actions>'
  !insertmacro XmlLine '</Task>'
  FileClose $R0

  nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Create /F /TN "$BackupTask" /XML "$INSTDIR\${BACKUP_DEFINITION}"'
  Pop $0
  ${If} $0 != 0
    Delete "$INSTDIR\${BACKUP_DEFINITION}"
    StrCpy $BackupRefused 1
    MessageBox MB_OK|MB_ICONEXCLAMATION "${BACKUP_REFUSED}" /SD IDOK
  ${Else}
    WriteRegStr SHCTX "${SETTINGS_KEY}" "BackupTask" "$BackupTask"
  ${EndIf}
SectionEnd

!macro REMOVE_BACKUP_TASK
  ReadRegStr $0 SHCTX "${SETTINGS_KEY}" "BackupTask"
  ${If} $0 != ""
    nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Delete /F /TN "$0"'
    Pop $1
    DeleteRegValue SHCTX "${SETTINGS_KEY}" "BackupTask"
  ${EndIf}
  Delete "$INSTDIR\${BACKUP_DEFINITION}"
!macroend

; Installed again without the backup, the task of an earlier install goes.
Section "-NoBackup"
  ${IfNot} ${SectionIsSelected} ${SecBackup}
    !insertmacro REMOVE_BACKUP_TASK
  ${EndIf}
SectionEnd

; The register of the program used before, and the report of the finish page: after every
; other section.
!include "import.nsh"

; Asked for all users without the rights for it, a silent install ends with "access denied"
; instead of success.
Function RefuseInstallMode
  SetErrorLevel 5
  Quit
FunctionEnd

Function .onInit
  SetRegView 64
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NoBackup" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecBackup}
  ${EndIf}
  Push $0
  Call ImportOption
  Pop $ImportFile
  ${If} $ImportFile != ""
    ; Named relative to the folder the installer was started in, which SetOutPath changes.
    Push $ImportFile
    Call FullPath
    Pop $ImportFile
  ${EndIf}
FunctionEnd

; The installer may run with the rights of an administrator; Explorer starts the program as
; the user of the desktop, without them, as the shortcuts do.
Function StartTolvik
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\tolvik-launch.exe"'
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "Программа Tolvik и всё, что ей нужно."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecShortcuts} "В меню «Пуск» и на рабочем столе: Tolvik с журналом в папке Tolvik в вашей папке пользователя."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecBackup} "Копия журнала раз в день в папку Tolvik\backups в вашей папке пользователя."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
  !insertmacro REMOVE_BACKUP_TASK
  Delete "$SMPROGRAMS\Tolvik.lnk"
  Delete "$DESKTOP\Tolvik.lnk"
  !include "${FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegKey SHCTX "${SETTINGS_KEY}"
SectionEnd
