; The Windows installer and its uninstaller, built by scripts/pacote_windows.sh with Debian's makensis
; from the same folder the zip holds. Defines given there:
;   DA_CONSTRUCAO  the build's facts (cmake/windows_instalador.cmake: versions, icon, the data folder's
;                  and the result file's names, the undo-everything start's switches and exit codes)
;   ARQUIVOS       the folder's files, as the macros INSTALAR_ARQUIVOS and APAGAR_ARQUIVOS, and its
;                  size, TAMANHO_KB
;   SAIDA          the installer to write
; Per user, no administrator rights: only the undo-everything start asks for them, for itself.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "${DA_CONSTRUCAO}"
!include "${ARQUIVOS}"
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define NOME_COMPLETO "QUELMO — Console de Desempenho"
!define PROGRAMA "quelmo.exe"
!define DESINSTALADOR "desinstalar.exe"
!define ATALHO "$SMPROGRAMS\QUELMO.lnk"
!define CHAVE_DE_DESINSTALACAO "Software\Microsoft\Windows\CurrentVersion\Uninstall\QUELMO"
; Microsoft's WebView2 runtime, as its own documentation says to find it: the client key of its updater,
; per machine (64-bit Windows keeps it in the 32-bit view) or per user, with a version in "pv".
!define CLIENTE_DO_WEBVIEW2 "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define PAGINA_DO_WEBVIEW2 "https://developer.microsoft.com/pt-br/microsoft-edge/webview2/"
; The silent uninstaller's switch that removes the data folder too.
!define APAGAR_DADOS "/APAGARDADOS"

Name "${NOME_COMPLETO}"
OutFile "${SAIDA}"
InstallDir "$LOCALAPPDATA\Programs\QUELMO"
InstallDirRegKey HKCU "${CHAVE_DE_DESINSTALACAO}" "InstallLocation"
BrandingText "${NOME_COMPLETO} ${VERSAO_EXIBIDA}"

VIProductVersion "${VERSAO_DO_ARQUIVO}.0"
VIFileVersion "${VERSAO_DO_ARQUIVO}.0"
VIAddVersionKey /LANG=1046 "ProductName" "${NOME_COMPLETO}"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalador do ${NOME_COMPLETO}"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSAO_DO_ARQUIVO}"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSAO_DO_ARQUIVO}"
VIAddVersionKey /LANG=1046 "LegalCopyright" "QUELMO"

!define MUI_ICON "${ICONE}"
!define MUI_UNICON "${ICONE}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAMA}"
!define MUI_FINISHPAGE_RUN_TEXT "Abrir o QUELMO agora"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Antes de remover o programa, o QUELMO desfaz tudo o que mudou neste PC: o Windows vai pedir a permissão de administrador para isso."
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

Var codigo
Var pasta_de_dados

Section "QUELMO" SEC_PROGRAMA
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro INSTALAR_ARQUIVOS
  WriteUninstaller "$INSTDIR\${DESINSTALADOR}"
  SetOutPath "$INSTDIR"
  CreateShortcut "${ATALHO}" "$INSTDIR\${PROGRAMA}" "" "$INSTDIR\${PROGRAMA}" 0 SW_SHOWNORMAL "" "${NOME_COMPLETO}"
  WriteRegStr HKCU "${CHAVE_DE_DESINSTALACAO}" "DisplayName" "${NOME_COMPLETO}"
  WriteRegStr HKCU "${CHAVE_DE_DESINSTALACAO}" "DisplayVersion" "${VERSAO_EXIBIDA}"
  WriteRegStr HKCU "${CHAVE_DE_DESINSTALACAO}" "Publisher" "QUELMO"
  WriteRegStr HKCU "${CHAVE_DE_DESINSTALACAO}" "DisplayIcon" "$INSTDIR\${PROGRAMA},0"
  WriteRegStr HKCU "${CHAVE_DE_DESINSTALACAO}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${CHAVE_DE_DESINSTALACAO}" "UninstallString" '"$INSTDIR\${DESINSTALADOR}"'
  WriteRegStr HKCU "${CHAVE_DE_DESINSTALACAO}" "QuietUninstallString" '"$INSTDIR\${DESINSTALADOR}" /S'
  WriteRegDWORD HKCU "${CHAVE_DE_DESINSTALACAO}" "EstimatedSize" ${TAMANHO_KB}
  WriteRegDWORD HKCU "${CHAVE_DE_DESINSTALACAO}" "NoModify" 1
  WriteRegDWORD HKCU "${CHAVE_DE_DESINSTALACAO}" "NoRepair" 1
  Call OferecerWebView2
SectionEnd

; $0: 1 when a version of the runtime is registered.
Function TemWebView2
  StrCpy $0 0
  ${ForEach} $1 0 2 + 1
    ${If} $1 == 0
      ReadRegStr $2 HKLM "SOFTWARE\WOW6432Node\${CLIENTE_DO_WEBVIEW2}" "pv"
    ${ElseIf} $1 == 1
      ReadRegStr $2 HKLM "SOFTWARE\${CLIENTE_DO_WEBVIEW2}" "pv"
    ${Else}
      ReadRegStr $2 HKCU "Software\${CLIENTE_DO_WEBVIEW2}" "pv"
    ${EndIf}
    ${If} $2 != ""
    ${AndIf} $2 != "0.0.0.0"
      StrCpy $0 1
    ${EndIf}
  ${Next}
FunctionEnd

; Offered, never fetched: the player downloads it from Microsoft's own page.
Function OferecerWebView2
  Call TemWebView2
  ${If} $0 == 1
    DetailPrint "O WebView2 da Microsoft já está neste PC: o console abre na janela própria do QUELMO."
    Return
  ${EndIf}
  DetailPrint "O WebView2 da Microsoft não está neste PC: sem ele, o console abre numa janela do Microsoft Edge."
  MessageBox MB_YESNO|MB_ICONINFORMATION "O console do QUELMO abre numa janela própria, que usa o WebView2 da Microsoft, e ele não está neste PC. Sem ele, o console abre numa janela do Microsoft Edge.$\r$\n$\r$\nQuer abrir a página oficial da Microsoft para baixá-lo? Lá, escolha o $\"Evergreen Bootstrapper$\" e instale-o; depois, abra o QUELMO de novo." /SD IDNO IDNO fim
  ExecShell "open" "${PAGINA_DO_WEBVIEW2}"
  fim:
FunctionEnd

; ---- The uninstaller ----

Section "un.QUELMO (o programa e a entrada no menu Iniciar)" UNSEC_PROGRAMA
  SectionIn RO
  Call un.DesfazerTudo
  !insertmacro APAGAR_ARQUIVOS
  Delete "$INSTDIR\${DESINSTALADOR}"
  RMDir "$INSTDIR"
  Delete "${ATALHO}"
  DeleteRegKey HKCU "${CHAVE_DE_DESINSTALACAO}"
SectionEnd

Section /o "un.Seus dados (histórico de mudanças, medições, preferências) em %APPDATA%\${PASTA_DE_DADOS}" UNSEC_DADOS
  ; Without them the values found before each change are gone: they go only once everything came back.
  ${If} $codigo != ${CODIGO_TUDO_VOLTOU}
    DetailPrint "Seus dados ficaram em $pasta_de_dados: nem tudo voltou, e sem eles o QUELMO não sabe mais os valores de antes."
    MessageBox MB_OK|MB_ICONINFORMATION "Seus dados ficaram em $pasta_de_dados, porque nem tudo o que o QUELMO mudou voltou: sem eles, ele não sabe mais os valores de antes de cada mudança." /SD IDOK
    Return
  ${EndIf}
  RMDir /r "$pasta_de_dados"
  DetailPrint "Seus dados em $pasta_de_dados foram apagados."
SectionEnd

Function un.onInit
  StrCpy $pasta_de_dados "$APPDATA\${PASTA_DE_DADOS}"
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "${APAGAR_DADOS}" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${UNSEC_DADOS} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

; What each way the undo-everything start ends means, for the player; $0 the code, the text in $1.
Function un.SignificadoDoCodigo
  ${Select} $0
    ${Case} ${CODIGO_TUDO_VOLTOU}
      StrCpy $1 "Tudo o que o QUELMO mudou neste PC voltou ao que era."
    ${Case} ${CODIGO_ALGO_NAO_VOLTOU}
      StrCpy $1 "O QUELMO desfez o que pôde, mas parte do que ele mudou não voltou ao que era (a mensagem dele disse o quê)."
    ${Case} ${CODIGO_SEM_ADMINISTRADOR}
      StrCpy $1 "O QUELMO não desfez nada: ele precisa rodar como administrador, e a permissão não veio."
    ${Case} ${CODIGO_PROGRAMA_ABERTO}
      StrCpy $1 "O QUELMO não desfez nada: ele ainda está aberto. Feche-o (clique com o botão direito no mascote perto do relógio e escolha $\"Sair$\") e desinstale de novo."
    ${Case} ${CODIGO_OUTRA_CONTA}
      StrCpy $1 "O QUELMO não desfez nada: a permissão de administrador veio de outra conta do Windows, e o que ele mudou está nesta conta. Desinstale com esta conta tendo a permissão de administrador."
    ${Case} ${CODIGO_RECUSADO}
      StrCpy $1 "O QUELMO não desfez nada: ele não pôde começar (uma mudança ficou pela metade, o diário de mudanças não pôde ser lido, ou uma prova ou o teste da travada está rodando; a mensagem dele disse qual). Abra o QUELMO, resolva isso e desinstale de novo."
    ${CaseElse}
      StrCpy $1 "O QUELMO terminou com o código $0, que não é um resultado dele: ele pode ter fechado no meio, e não se sabe o que voltou."
  ${EndSelect}
FunctionEnd

; Runs quelmo.exe's undo-everything start with administrator rights and waits for it; leaves its
; outcome in $codigo ("" when it could not run) and, when not everything came back, asks the player
; whether to go on (a silent uninstall stops, leaving everything in place).
Function un.DesfazerTudo
  StrCpy $codigo ""
  ; Every change is written down in the data folder first: without it there is nothing to undo.
  ${IfNot} ${FileExists} "$pasta_de_dados\*.*"
    DetailPrint "O QUELMO não tem dados neste PC ($pasta_de_dados): nada a desfazer."
    StrCpy $codigo ${CODIGO_TUDO_VOLTOU}
    Return
  ${EndIf}
  ${IfNot} ${FileExists} "$INSTDIR\${PROGRAMA}"
    StrCpy $1 "O $INSTDIR\${PROGRAMA} não está mais lá: não dá para desfazer por aqui o que o QUELMO mudou."
    Goto perguntar
  ${EndIf}
  ; A result left by an earlier run must not be read as this one's.
  Delete "$pasta_de_dados\${ARQUIVO_DO_RESULTADO}"
  DetailPrint "Desfazendo o que o QUELMO mudou neste PC..."
  ; ExecWait cannot ask for elevation: ShellExecuteExW with "runas", SEE_MASK_NOCLOSEPROCESS, and the
  ; process's own exit code. SHELLEXECUTEINFOW on x64, its two paddings written out.
  ; A backslash before the closing quote would escape it: doubled.
  StrCpy $R4 "$APPDATA"
  StrCpy $R5 $R4 1 -1
  ${If} $R5 == "\"
    StrCpy $R4 "$R4\"
  ${EndIf}
  StrCpy $R1 '${ARG_RESTAURAR_TUDO} ${ARG_DADOS} "$R4"'
  StrCpy $R2 "$INSTDIR\${PROGRAMA}"
  StrCpy $R3 "$INSTDIR"
  System::Call '*(i 112, i 0x40, p $HWNDPARENT, w "runas", w R2, w R1, w R3, i 1, i 0, p 0, p 0, p 0, p 0, i 0, i 0, p 0, p 0) p .r9'
  System::Call 'shell32::ShellExecuteExW(p r9) i .r2 ?e'
  Pop $3
  System::Call '*$9(i, i, p, p, p, p, p, i, i, p, p, p, p, i, i, p, p .r4)'
  System::Free $9
  ${If} $2 == 0
    ${If} $3 == 1223
      StrCpy $1 "O QUELMO não desfez nada: a permissão de administrador não foi dada."
    ${Else}
      StrCpy $1 "Não consegui abrir o QUELMO para desfazer o que ele mudou (erro $3 do Windows)."
    ${EndIf}
    Goto perguntar
  ${EndIf}
  StrCpy $5 0
  ${If} $4 <> 0
    System::Call 'kernel32::WaitForSingleObject(p r4, i -1)'
    System::Call 'kernel32::GetExitCodeProcess(p r4, *i .r6) i .r5'
    System::Call 'kernel32::CloseHandle(p r4)'
  ${EndIf}
  ; The program also leaves its code's digit in the result file: that is the answer when the code
  ; itself could not be read.
  StrCpy $7 ""
  ClearErrors
  FileOpen $8 "$pasta_de_dados\${ARQUIVO_DO_RESULTADO}" r
  ${IfNot} ${Errors}
    FileReadByte $8 $7
    FileClose $8
    ${If} $7 != ""
      IntOp $7 $7 - 48
    ${EndIf}
  ${EndIf}
  ${If} $5 <> 0
    StrCpy $codigo $6
  ${ElseIf} $7 != ""
    StrCpy $codigo $7
  ${Else}
    StrCpy $1 "O QUELMO rodou, mas não consegui saber o que voltou."
    Goto perguntar
  ${EndIf}
  StrCpy $0 $codigo
  Call un.SignificadoDoCodigo
  DetailPrint "$1 (código $codigo)"
  ${If} $codigo == ${CODIGO_TUDO_VOLTOU}
    Return
  ${EndIf}
  perguntar:
  DetailPrint "$1"
  MessageBox MB_YESNO|MB_ICONEXCLAMATION "$1$\r$\n$\r$\nSeus dados ficam em $pasta_de_dados, com os valores de antes de cada mudança.$\r$\n$\r$\nRemover o programa mesmo assim? Com $\"Não$\", nada é removido e você pode tentar de novo." /SD IDNO IDYES seguir
  Abort "A desinstalação parou: nada foi removido."
  seguir:
FunctionEnd
