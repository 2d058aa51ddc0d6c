#!/usr/bin/env bash
# The tests' WebView2Loader.dll by itself, before any program leans on it: its export table is the
# SDK loader's; a host of the test's own (controle_do_webview2.exe --hospedar) drives it as a program
# would, and what the stand-in records and raises is read back: the host's options and user-data folder,
# the controller on the host's window with its bounds, the settings, the address, the handlers, the
# events the test raises (each kind of failure, a web message as JSON and as a string, a navigation's
# end and start, cancelled or not), WM_GETMINMAXINFO as the window answers it, and the host's faults it
# names (a call off the window thread, arguments released that were only lent, an unknown token).
# Use: substituto_do_webview2_no_wine.sh <wine.sh> <prefix> <controle_do_webview2.exe> <stand-in DLL> <SDK's DLL>
set -uo pipefail
wine_sh="$1" prefixo="$2" controle="$3" substituto="$4" original="$5"
falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
saidas="$(mktemp -d)"
hospedeiro_pid=
trap '[ -n "$hospedeiro_pid" ] && kill "$hospedeiro_pid" 2>/dev/null; rm -rf "$saidas"' EXIT

# ---- The exports: the same names as the SDK's loader ----
exportados() { x86_64-w64-mingw32-objdump -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p'; }
exportados "$original" >"$saidas/do_sdk"
exportados "$substituto" >"$saidas/do_substituto"
[ -s "$saidas/do_sdk" ] || falhou "sem a tabela de exportações do WebView2Loader.dll do SDK"
diff "$saidas/do_sdk" "$saidas/do_substituto" >/dev/null ||
  falhou "as exportações diferem das do SDK: $(diff "$saidas/do_sdk" "$saidas/do_substituto" | tr '\n' ' ')"

"$wine_sh" "$prefixo" cmd /c rem </dev/null >/dev/null 2>&1
pasta="$prefixo/drive_c/substituto_do_webview2"
rm -rf "$pasta"
mkdir -p "$pasta"
cp "$substituto" "$pasta/WebView2Loader.dll"
cp "$controle" "$pasta/controle.exe"
log="$pasta/substituto_do_webview2.log"

esperar() {  # esperar <o que> <comando...>: a state, with a generous deadline
  local o_que="$1"; shift
  for _ in $(seq 1 480); do "$@" && return 0; sleep 0.25; done
  falhou "$o_que: não aconteceu em 120 s"
  return 1
}
controlar() { "$wine_sh" "$prefixo" "$pasta/controle.exe" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
# The stand-in's lines without their process id.
no_log() { tr -d '\r' <"$log" 2>/dev/null | sed 's/^[0-9]* //' | grep -qxF -- "$1"; }
linhas() { tr -d '\r' <"$log" | sed 's/^[0-9]* //'; }
do_hospedeiro() { tr -d '\r' <"$saidas/hospedeiro" | grep -qxF -- "$1"; }

"$wine_sh" "$prefixo" "$pasta/controle.exe" --hospedar 'C:\substituto_do_webview2\WebView2Loader.dll' \
  'C:\substituto_do_webview2\dados' </dev/null >"$saidas/hospedeiro" 2>&1 &
hospedeiro_pid=$!
pronto() { do_hospedeiro pronto; }
esperar "o hospedeiro com o web view" pronto || { cat "$saidas/hospedeiro" "$log"; exit 1; }

# ---- The test's commands, each with its answer ----
janela="$(controlar --enviar janela)"
[ -n "$janela" ] && [ "$janela" != 0 ] || falhou "o comando janela devia dar a janela do controlador: «$janela»"
set -f  # the commands' brackets are no file patterns
while IFS='|' read -r comando resposta; do
  r="$(controlar --enviar $comando)"
  [ "$r" = "$resposta" ] || falhou "«$comando» respondeu «$r», devia «$resposta»"
done <<'FIM'
falha 1|0
falha 2|0
falha 6|0
falha 12|0
falha-sem-argumentos|0
falha 77|0
mensagem ["janela","minimizar"]|0
mensagem "caf\u00e9 \"x\" \\o/"|0
mensagem-de http://fora.test/ "x"|0
navegou 1 0|0
navegou 0 7|0
navegando http://fora.test/|1
navegando http://127.0.0.1:1/outra|0
voar|-1
FIM
set +f
# The default window answers its own smallest track size: 116 by 27 for Wine's.
min="$(controlar --enviar minmax)"
[ -n "$min" ] && [ "$min" -gt 0 ] || falhou "minmax devia responder o tamanho mínimo: «$min»"
controlar --tamanho 500 400 >/dev/null || falhou "o hospedeiro não mudou de tamanho"
controlar --enviar 'mensagem "sair"' >/dev/null
acabou() { ! kill -0 "$hospedeiro_pid" 2>/dev/null; }
esperar "o fim do hospedeiro" acabou
hospedeiro_pid=
controlar --estado >/dev/null && falhou "sem o hospedeiro, não devia haver janela do controlador"

# ---- What the stand-in recorded ----
j="$(printf '%x' "$janela" 2>/dev/null)"
while IFS= read -r linha; do
  no_log "$linha" || falhou "sem a linha «$linha» no registro do substituto"
done <<FIM
GetAvailableCoreWebView2BrowserVersionString pasta=(nula)
CompareBrowserVersions 100.0.1.2 100.0.1.10 -> -1
CompareBrowserVersions 131.0.2903.112 131.0.2903.112 -> 0
CompareBrowserVersions 99.1 100.0 -> -1
CompareBrowserVersions 2.0.0.0 1.9.9.9 -> 1
CreateCoreWebView2EnvironmentWithOptions pasta=(nula) dados=C:\substituto_do_webview2\dados opcoes=sim apartamento=STA
ICoreWebView2EnvironmentOptions.get_AdditionalBrowserArguments --disable-features=Teste
ICoreWebView2EnvironmentOptions.get_Language pt-BR
ICoreWebView2EnvironmentOptions.get_TargetCompatibleBrowserVersion 131.0.2903.40
ICoreWebView2EnvironmentOptions.get_AllowSingleSignOnUsingOSPrimaryAccount 0
ICoreWebView2EnvironmentOptions.get_ExclusiveUserDataFolderAccess 1
ICoreWebView2EnvironmentOptions3 ausente
ICoreWebView2Environment.CreateCoreWebView2Controller janela=$j classe=QuelmoHospedeiroDoTeste estilo=14cf0000
ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler.Invoke -> 00000000
ICoreWebView2CreateCoreWebView2ControllerCompletedHandler.Invoke -> 00000000
ICoreWebView2Settings.put_AreDevToolsEnabled 0
ICoreWebView2Settings.put_AreDefaultContextMenusEnabled 0
ICoreWebView2Settings.put_AreBrowserAcceleratorKeysEnabled 0
ICoreWebView2.QueryInterface ICoreWebView2_3 E_NOINTERFACE
ICoreWebView2.CapturePreview E_NOTIMPL
ICoreWebView2.add_ProcessFailed token=1
ICoreWebView2.add_WebMessageReceived token=2
ICoreWebView2.add_NavigationCompleted token=3
ICoreWebView2.add_NavigationStarting token=4
ICoreWebView2.remove_NavigationCompleted token=5
ERRO ICoreWebView2.remove_NavigationCompleted de um token que não existe: 9999
ICoreWebView2.Navigate http://127.0.0.1:1/?segredo=abc
ICoreWebView2.Reload
evento ProcessFailed tipo 1 -> 00000000
evento ProcessFailed tipo 2 -> 00000000
evento ProcessFailed tipo 6 -> 00000000
evento ProcessFailed tipo 12 -> 00000000
evento ProcessFailed sem argumentos -> 00000000
ERRO o manipulador de ProcessFailed liberou os argumentos que só recebeu emprestados
evento WebMessageReceived ["janela","minimizar"] -> 00000000
ICoreWebView2.PostWebMessageAsJson {"ok":null}
evento NavigationCompleted 1 0 -> 00000000
evento NavigationCompleted 0 7 -> 00000000
ICoreWebView2NavigationStartingEventArgs.put_Cancel 1
controle: comando desconhecido: voar
ICoreWebView2Controller.Close
FIM
linhas | grep -q '^ERRO Reload fora do fio da janela' || falhou "a chamada fora do fio da janela devia ficar no registro"
# The bounds follow the window: the first at its client area, the last after the new size.
linhas | grep -q '^ICoreWebView2Controller.put_Bounds 0 0 632 453 cliente=632x453' || falhou "os limites deviam ser a área do cliente"
linhas | grep -q '^ICoreWebView2Controller.put_Bounds 0 0 492 373 cliente=492x373' || falhou "os limites deviam seguir o novo tamanho"
[ "$(linhas | grep -c '^evento ProcessFailed tipo 1 ')" = 1 ] && [ "$(linhas | grep -c '^ICoreWebView2.Reload$')" = 1 ] ||
  falhou "só a falha do tipo 1 devia recarregar neste hospedeiro"
linhas | grep -qx "janela WM_GETMINMAXINFO minimo=$((min & 0xffff))x$((min >> 16)) maximo=[0-9]*x[0-9]*" ||
  falhou "o WM_GETMINMAXINFO devia ficar no registro com o que a janela respondeu"

# ---- What the host received ----
while IFS= read -r linha; do
  do_hospedeiro "$linha" || falhou "o hospedeiro não recebeu «$linha»"
done <<'FIM'
versão 00000000 131.0.2903.112
criar 00000000
ambiente 00000000
controlador 00000000
ICoreWebView2_3 80004002
CapturePreview 80004001
Reload fora do fio 8001010e
falha 1 de webview
falha 2 de webview
falha 6 de webview
falha 12 de webview
falha sem argumentos de webview
mensagem ["janela","minimizar"] texto (80070057) de http://127.0.0.1:1/?segredo=abc
mensagem "caf\u00e9 \"x\" \\o/" texto café "x" \o/ de http://127.0.0.1:1/?segredo=abc
mensagem "x" texto x de http://fora.test/
navegou 1 0
navegou 0 7
mensagem "sair" texto sair de http://127.0.0.1:1/outra
fim
FIM

[ "$falhas" = 0 ] && echo "substituto do WebView2 no Wine: tudo certo"
exit "$falhas"
