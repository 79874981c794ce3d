; The register of the program the shop used before, brought in by the installer: the page
; «Журнал прежней программы», /Import=FILE of a silent install, and the report the finish
; page and the exit code give. The file is brought in by tolvik-register restore, so that
; its rules, warnings, lock, whole read and one-step replace hold here too, and only where
; the register of the installing user is missing or holds no whole record: a register with
; tickets is the shop's own and stays as it is. Nothing here fails the installation.

!define RECORD_SIZE 924
!define REGISTER_FOLDER "$PROFILE\Tolvik"
!define REGISTER "$PROFILE\Tolvik\base.dat"
!define IMPORT_LOG "$PROFILE\Tolvik\tolvik-import.log"
; What of restore's words the finish page shows; the log keeps all of them.
!define SHOWN_WORDS 320

Var ImportFile ; the full name of the file to bring in, or empty
Var ImportField
Var ImportDone ; 1 once the register holds the file's tickets
Var ImportReport

; The value of /Import= on the command line (on the stack), or empty. The value may be quoted
; on its own (/Import="C:\Old program\base.dat") or with its option ("/Import=C:\...").
Function ImportOption
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $4 ""
  StrLen $2 $0
  StrCpy $1 0
  ${Do}
    ${If} $1 >= $2
      ${Break}
    ${EndIf}
    StrCpy $3 $0 8 $1
    ${If} $3 == "/Import="
      ; Only where an option starts.
      StrCpy $5 " "
      ${If} $1 > 0
        IntOp $3 $1 - 1
        StrCpy $5 $0 1 $3
      ${EndIf}
      ${If} $5 == " "
      ${OrIf} $5 == '"'
        IntOp $1 $1 + 8
        ${If} $5 == " "
          StrCpy $3 $0 1 $1
          ${If} $3 == '"'
            StrCpy $5 '"'
            IntOp $1 $1 + 1
          ${EndIf}
        ${EndIf}
        ${Do}
          ${If} $1 >= $2
            ${Break}
          ${EndIf}
          StrCpy $3 $0 1 $1
          ${If} $3 == $5
            ${Break}
          ${EndIf}
          StrCpy $4 "$4$3"
          IntOp $1 $1 + 1
        ${Loop}
        ${Break}
      ${EndIf}
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
  StrCpy $0 $4
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; A file's name on the stack without the surrounding blanks and quotes a pasted name brings,
; nor a backslash at its end, which would end restore's quoted argument.
Function TrimName
  Exch $0
  Push $1
  ${Do}
    StrCpy $1 $0 1
    ${If} $1 == " "
    ${OrIf} $1 == '"'
      StrCpy $0 $0 "" 1
    ${Else}
      ${Break}
    ${EndIf}
  ${Loop}
  ${Do}
    StrCpy $1 $0 1 -1
    ${If} $1 == " "
    ${OrIf} $1 == '"'
    ${OrIf} $1 == "\"
      StrCpy $0 $0 -1
    ${Else}
      ${Break}
    ${EndIf}
  ${Loop}
  Pop $1
  Exch $0
FunctionEnd

; The full name of a file named on the stack, trimmed as TrimName does.
Function FullPath
  Call TrimName
  Exch $0
  Push $1
  Push $2
  ${If} $0 != ""
    System::Call 'kernel32::GetFullPathNameW(w r0, i ${NSIS_MAX_STRLEN}, w .r1, p 0) i .r2'
    ${If} $2 > 0
    ${AndIf} $2 < ${NSIS_MAX_STRLEN}
      StrCpy $0 $1
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The size of the file named on the stack: empty when there is none, "many" from 4 GB on.
Function SizeOfFile
  Exch $0
  Push $1
  Push $2
  Push $3
  ; WIN32_FILE_ATTRIBUTE_DATA: attributes, three times, the size's high and low halves.
  System::Call '*(i, i, i, i, i, i, i, i, i) p .r1'
  System::Call 'kernel32::GetFileAttributesExW(w r0, i 0, p r1) i .r2'
  ${If} $2 == 0
    StrCpy $0 ""
  ${Else}
    System::Call '*$1(i, i, i, i, i, i, i, i .r2, i .r3)'
    ${If} $2 != 0
      StrCpy $0 "many"
    ${Else}
      ; The low half as an unsigned number.
      System::Int64Op $3 & 0xFFFFFFFF
      Pop $0
    ${EndIf}
  ${EndIf}
  System::Free $1
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Whether two files hold the same bytes: "same", "differ", or "unreadable" when either
; cannot be read. The two names on the stack, the second on top.
Function SameBytes
  Exch $1
  Exch
  Exch $0
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  Push $9
  StrCpy $9 "unreadable"
  ; GENERIC_READ, shared for reading, writing and deleting, OPEN_EXISTING.
  System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 7, p 0, i 3, i 0, p 0) p .r2'
  System::Call 'kernel32::CreateFileW(w r1, i 0x80000000, i 7, p 0, i 3, i 0, p 0) p .r3'
  ${If} $2 P<> -1
  ${AndIf} $3 P<> -1
    System::Call 'kernel32::GetFileSizeEx(p r2, *l .r6) i .r8'
    System::Call 'kernel32::GetFileSizeEx(p r3, *l .r7) i .r4'
    ${If} $8 != 0
    ${AndIf} $4 != 0
      StrCpy $9 "differ"
      ${If} $6 == $7
        System::Alloc 65536
        Pop $4
        System::Alloc 65536
        Pop $5
        ${Do}
          StrCpy $9 "unreadable"
          System::Call 'kernel32::ReadFile(p r2, p r4, i 65536, *i .r6, p 0) i .r8'
          ${If} $8 == 0
            ${Break}
          ${EndIf}
          System::Call 'kernel32::ReadFile(p r3, p r5, i 65536, *i .r7, p 0) i .r8'
          ${If} $8 == 0
            ${Break}
          ${EndIf}
          StrCpy $9 "differ"
          ${If} $6 != $7
            ${Break}
          ${EndIf}
          ${If} $6 == 0
            StrCpy $9 "same"
            ${Break}
          ${EndIf}
          System::Call 'ntdll::RtlCompareMemory(p r4, p r5, p r6) p .r8'
          ${If} $8 != $6
            ${Break}
          ${EndIf}
        ${Loop}
        System::Free $4
        System::Free $5
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $2 P<> -1
    System::Call 'kernel32::CloseHandle(p r2)'
  ${EndIf}
  ${If} $3 P<> -1
    System::Call 'kernel32::CloseHandle(p r3)'
  ${EndIf}
  StrCpy $0 $9
  Pop $9
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Writes the text on the stack, in UTF-8, to the open file whose handle is in $R0.
Function WriteUtf8
  Exch $0
  Push $1
  Push $2
  Push $3
  System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p 0, i 0, p 0, p 0) i .r1'
  ${If} $1 > 1
    System::Alloc $1
    Pop $2
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p r2, i r1, p 0, p 0) i .r1'
    IntOp $1 $1 - 1
    System::Call 'kernel32::WriteFile(p R0, p r2, i r1, *i .r3, p 0) i'
    System::Free $2
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Copies the bytes of the file named on the stack to the open file whose handle is in $R0.
Function WriteFileBytes
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 7, p 0, i 3, i 0, p 0) p .r1'
  ${If} $1 P<> -1
    System::Alloc 65536
    Pop $2
    ${Do}
      System::Call 'kernel32::ReadFile(p r1, p r2, i 65536, *i .r3, p 0) i .r4'
      ${If} $4 == 0
      ${OrIf} $3 == 0
        ${Break}
      ${EndIf}
      System::Call 'kernel32::WriteFile(p R0, p r2, i r3, *i .r4, p 0) i'
    ${Loop}
    System::Free $2
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The start of a UTF-8 text file named on the stack, as text; empty when it cannot be read.
Function ReadUtf8Start
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 7, p 0, i 3, i 0, p 0) p .r1'
  StrCpy $0 ""
  ${If} $1 P<> -1
    System::Alloc 4100
    Pop $2
    System::Call 'kernel32::ReadFile(p r1, p r2, i 4096, *i .r3, p 0) i .r4'
    System::Call 'kernel32::CloseHandle(p r1)'
    ${If} $4 != 0
    ${AndIf} $3 > 0
      System::Call 'kernel32::MultiByteToWideChar(i 65001, i 0, p r2, i r3, p 0, i 0) i .r4'
      IntOp $5 $4 + 1
      IntOp $5 $5 * 2
      System::Alloc $5
      Pop $5
      System::Call 'kernel32::MultiByteToWideChar(i 65001, i 0, p r2, i r3, p r5, i r4) i'
      System::Call 'kernel32::lstrcpynW(w .r0, p r5, i ${NSIS_MAX_STRLEN}) p'
      System::Free $5
    ${EndIf}
    System::Free $2
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Runs tolvik-register restore FILE REGISTER in the register's folder, its report (standard
; output and error) into the file $PLUGINSDIR\restore.txt, and leaves its exit status on the
; stack, or -1 where it could not be started. No console window opens.
Function RunRestore
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  StrCpy $7 -1
  ; GENERIC_WRITE, shared for reading, CREATE_ALWAYS; a handle the program inherits.
  System::Call 'kernel32::CreateFileW(w "$PLUGINSDIR\restore.txt", i 0x40000000, i 1, p 0, i 2, i 0x80, p 0) p .r1'
  ${If} $1 P<> -1
    System::Call 'kernel32::SetHandleInformation(p r1, i 1, i 1) i'
    ; STARTUPINFOW with STARTF_USESTDHANDLES: the report's file for both streams, no input.
    System::Call '*(i 104, i 0, p 0, p 0, p 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0x100, &i2 0, &i2 0, i 0, p 0, p 0, p r1, p r1) p .r2'
    System::Call '*(p 0, p 0, i 0, i 0) p .r3'
    ; "--" ends the options: a file named like one is still a file.
    StrCpy $0 '"$INSTDIR\tolvik-register.exe" restore -- "$ImportFile" "${REGISTER}"'
    ; CREATE_NO_WINDOW: a console program, started without a console window.
    System::Call 'kernel32::CreateProcessW(p 0, w r0, p 0, p 0, i 1, i 0x08000000, p 0, w "${REGISTER_FOLDER}", p r2, p r3) i .r4'
    ${If} $4 != 0
      System::Call '*$3(p .r5, p .r6, i, i)'
      System::Call 'kernel32::WaitForSingleObject(p r5, i -1) i'
      System::Call 'kernel32::GetExitCodeProcess(p r5, *i .r7) i .r4'
      ${If} $4 == 0
        StrCpy $7 -1
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p r5)'
      System::Call 'kernel32::CloseHandle(p r6)'
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r1)'
    System::Free $2
    System::Free $3
  ${EndIf}
  StrCpy $0 $7
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

!macro CALL_1 function argument result
  Push `${argument}`
  Call ${function}
  Pop ${result}
!macroend

; Whether the register of the installing user holds tickets: 1 from one whole record on.
Function RegisterHasTickets
  Push $0
  !insertmacro CALL_1 SizeOfFile "${REGISTER}" $0
  ${If} $0 == "many"
    StrCpy $0 1
  ${ElseIf} $0 == ""
    StrCpy $0 0
  ${Else}
    ; In 64 bits: a size from 2 GB on is no negative number here.
    System::Int64Op $0 < ${RECORD_SIZE}
    Pop $0
    IntOp $0 1 - $0
  ${EndIf}
  Exch $0
FunctionEnd

; --- the page -------------------------------------------------------------------------------

Function ImportPage
  !insertmacro MUI_HEADER_TEXT "Журнал прежней программы" "Журнал base.dat, с которого Tolvik начнёт работу"
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 18u "Если у вас уже есть журнал base.dat, укажите его, и Tolvik начнёт с него"
  Pop $0
  ${NSD_CreateText} 0 20u -62u 13u "$ImportFile"
  Pop $ImportField
  ${NSD_CreateBrowseButton} -58u 19u 58u 15u "Обзор..."
  Pop $0
  ${NSD_OnClick} $0 ImportBrowse
  ${NSD_CreateLabel} 0 42u 100% 28u "Tolvik запишет его в свой журнал ${REGISTER}; сам файл останется как есть. Оставьте поле пустым, чтобы начать с пустого журнала."
  Pop $0
  ${NSD_CreateLabel} 0 74u 100% 20u "Прежде чем продолжить, закройте прежнюю программу: пока она открыта, её журнал может быть записан не до конца."
  Pop $0
  Call RegisterHasTickets
  Pop $1
  ${If} $1 == 1
    ${NSD_CreateLabel} 0 100u 100% 28u "В журнале ${REGISTER} уже есть квитанции: установка оставит его как есть и указанный журнал в него не перенесёт."
    Pop $0
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ImportBrowse
  Pop $0
  ${NSD_GetText} $ImportField $1
  nsDialogs::SelectFileDialog open "$1" "Журнал (*.dat)|*.dat|Все файлы (*.*)|*.*"
  Pop $1
  ${If} $1 != ""
  ${AndIf} $1 != "error"
    ${NSD_SetText} $ImportField $1
  ${EndIf}
FunctionEnd

Function ImportPageLeave
  ${NSD_GetText} $ImportField $0
  !insertmacro CALL_1 TrimName $0 $0
  ; A name typed here is the file's whole name: relative to what, the page cannot say.
  StrCpy $2 $0 2 1
  StrCpy $3 $0 2
  !insertmacro CALL_1 FullPath $0 $0
  ${WordReplace} $0 '"' "" "+" $1
  ${If} $0 == ""
    StrCpy $ImportFile ""
  ${ElseIf} $2 != ":\"
  ${AndIf} $3 != "\\"
    MessageBox MB_OK|MB_ICONEXCLAMATION "Укажите полное имя файла журнала, например C:\Tolvik\base.dat, или выберите его кнопкой «Обзор...»."
    Abort
  ${ElseIf} $1 != $0
    MessageBox MB_OK|MB_ICONEXCLAMATION "«$0» — не имя файла. Укажите файл журнала base.dat или оставьте поле пустым."
    Abort
  ${ElseIf} ${FileExists} "$0\*.*"
    MessageBox MB_OK|MB_ICONEXCLAMATION "«$0» — папка. Укажите в ней файл журнала base.dat."
    Abort
  ${ElseIfNot} ${FileExists} "$0"
    MessageBox MB_OK|MB_ICONEXCLAMATION "Файл «$0» не найден. Укажите файл журнала base.dat или оставьте поле пустым."
    Abort
  ${Else}
    StrCpy $ImportFile $0
  ${EndIf}
FunctionEnd

; --- bringing it in -------------------------------------------------------------------------

; Sets $ImportDone, $ImportReport for the finish page and the log's text; writes the log.
Function ImportRegister
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $R0
  InitPluginsDir
  StrCpy $ImportDone 0
  StrCpy $2 "" ; restore's words
  StrCpy $3 "" ; how to bring the file in later
  StrCpy $5 "" ; whether restore ran
  StrCpy $4 '"$INSTDIR\tolvik-register.exe" restore "$ImportFile" "${REGISTER}"'
  CreateDirectory "${REGISTER_FOLDER}"
  ${WordReplace} $ImportFile '"' "" "+" $1
  !insertmacro CALL_1 SizeOfFile "${REGISTER}" $0
  ${If} $1 != $ImportFile
    StrCpy $1 "Журнал «$ImportFile» не перенесён: это не имя файла."
  ${ElseIf} $0 == ""
    StrCpy $1 "restore"
  ${Else}
    Push $ImportFile
    Push "${REGISTER}"
    Call SameBytes
    Pop $1
    Call RegisterHasTickets
    Pop $0
    ${If} $1 == "same"
      StrCpy $ImportDone 1
      StrCpy $1 "Журнал «$ImportFile» уже перенесён: журнал Tolvik ${REGISTER} совпадает с ним, ничего не изменено."
    ${ElseIf} $0 == 1
      StrCpy $1 "В журнале Tolvik ${REGISTER} уже есть квитанции, поэтому он оставлен как есть, а журнал «$ImportFile» не перенесён; чтобы заменить им журнал Tolvik, закройте Tolvik и выполните в командной строке $4 (текущий журнал сохранится среди копий)."
    ${Else}
      ; Kept to tell afterwards whether a refusal left the register as it was.
      System::Call 'kernel32::CopyFileW(w "${REGISTER}", w "$PLUGINSDIR\register-before.dat", i 0) i'
      StrCpy $1 "restore"
    ${EndIf}
  ${EndIf}

  ${If} $1 == "restore"
    StrCpy $5 1
    Call RunRestore
    Pop $0
    !insertmacro CALL_1 ReadUtf8Start "$PLUGINSDIR\restore.txt" $2
    ${If} $0 == 0
      StrCpy $ImportDone 1
      StrCpy $1 "Журнал «$ImportFile» перенесён: Tolvik начнёт с него."
    ${Else}
      StrCpy $3 "Чтобы перенести его позже, закройте Tolvik и выполните в командной строке $4"
      ${If} $0 == -1
        StrCpy $2 "Не удалось запустить tolvik-register.exe."
      ${EndIf}
      StrCpy $1 "Журнал «$ImportFile» не перенесён"
      !insertmacro CALL_1 SizeOfFile "${REGISTER}" $0
      ${If} ${FileExists} "$PLUGINSDIR\register-before.dat"
        Push "$PLUGINSDIR\register-before.dat"
        Push "${REGISTER}"
        Call SameBytes
        Pop $0
        ${If} $0 == "same"
          StrCpy $1 "$1, журнал Tolvik не изменён"
        ${EndIf}
      ${ElseIf} $0 == ""
        StrCpy $1 "$1, журнал Tolvik не изменён"
      ${EndIf}
      StrCpy $1 "$1."
    ${EndIf}
  ${EndIf}

  ; The log: the outcome, restore's own words as it wrote them, how to do it later.
  System::Call 'kernel32::CreateFileW(w "${IMPORT_LOG}", i 0x40000000, i 1, p 0, i 2, i 0x80, p 0) p .R0'
  ${If} $R0 P<> -1
    Push "${U+FEFF}$1$\r$\n"
    Call WriteUtf8
    ${If} $5 == 1
      Push "$PLUGINSDIR\restore.txt"
      Call WriteFileBytes
    ${EndIf}
    ${If} $3 != ""
      Push "$3$\r$\n"
      Call WriteUtf8
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p R0)'
  ${EndIf}
  DetailPrint $1

  ; The finish page: the outcome, the start of restore's words, how to do it later.
  StrCpy $ImportReport $1
  ${If} $2 != ""
    ; Without the program's name before each line and the line end after the last.
    ${WordReplace} $2 "tolvik-register: " "" "+" $2
    ${WordReplace} $2 "$\r$\n" "$\n" "+" $2
    ${Do}
      StrCpy $0 $2 1 -1
      ${If} $0 != "$\n"
        ${Break}
      ${EndIf}
      StrCpy $2 $2 -1
    ${Loop}
    StrLen $0 $2
    StrCpy $2 $2 ${SHOWN_WORDS}
    ${If} $0 > ${SHOWN_WORDS}
      StrCpy $2 "$2… (полностью — в ${IMPORT_LOG})"
    ${EndIf}
    ${WordReplace} $2 "$\n" "$\r$\n" "+" $2
    StrCpy $ImportReport "$ImportReport$\r$\n$2"
  ${EndIf}
  ${If} $3 != ""
    StrCpy $ImportReport "$ImportReport$\r$\n$3"
  ${EndIf}
  Pop $R0
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Section "-Import"
  ${If} $ImportFile != ""
    Call ImportRegister
  ${EndIf}
SectionEnd

; What happened, for the finish page, and the exit code that says it.
Section "-Report"
  StrCpy $FinishText "Tolvik ${VERSION} установлен на ваш компьютер."
  ${If} $BackupRefused == 1
    StrCpy $FinishText "$FinishText$\r$\n$\r$\n${BACKUP_REFUSED}"
  ${EndIf}
  ${If} $ImportFile != ""
    StrCpy $FinishText "$FinishText$\r$\n$\r$\n$ImportReport"
  ${EndIf}
  ${If} $BackupRefused == 1
    SetErrorLevel 3
  ${ElseIf} $ImportFile != ""
  ${AndIf} $ImportDone != 1
    SetErrorLevel 4
  ${EndIf}
SectionEnd

; The finish page's text gets the room down to the run box, which moves to the page's foot.
Function FinishPageShow
  System::Call '*(i 120, i 45, i 315, i 172) p .r0'
  System::Call 'user32::MapDialogRect(p $mui.FinishPage, p r0) i'
  System::Call '*$0(i .r1, i .r2, i .r3, i .r4)'
  System::Free $0
  IntOp $3 $3 - $1
  IntOp $5 $4 - $2
  IntOp $5 $5 - 4
  System::Call 'user32::SetWindowPos(p $mui.FinishPage.Text, p 0, i 0, i 0, i r3, i r5, i 0x16) i'
  System::Call 'user32::SetWindowPos(p $mui.FinishPage.Run, p 0, i r1, i r4, i 0, i 0, i 0x15) i'
FunctionEnd
