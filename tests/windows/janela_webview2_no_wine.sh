#!/usr/bin/env bash
# quelmo.exe started as a player starts it (no argument, no host chosen) in the Wine prefix, with the
# tests' WebView2Loader.dll beside it (substituto_do_webview2.cpp), which records what the program asks
# of the runtime and raises the runtime's events when controle_do_webview2.exe says:
# - the environment: the installed runtime, the user-data folder under the program's data folder, a
#   single-threaded apartment, the browser's texts in Portuguese, no debugging port; the controller on
#   the main window (its title, no native title bar, the first size centred on the monitor), its
#   bounds the client area, following a new size and the maximised window; the settings as the build
#   says; the address with the run's secret, where the page answers; no fault of the host's that the
#   stand-in names (a call off the window thread, arguments released that were only lent);
# - WM_GETMINMAXINFO: the inner area never below 900x640 (the window's own frame of 4 px around it);
# - the page's commands: minimise, maximise, restore, drag, close; a command from a document of
#   another origin does nothing; the page's question of the window's state answered by the window;
# - a second copy leaves and brings the minimised window forward;
# - each ProcessFailed kind: 1-3 reload three times in the run, then only log; 4 and up only log; 0
#   restarts with the code 2147483647, each restart counted as an unclean end: after two in a row the
#   next start is in safe mode, where it only logs; a failure right after the web view came up, before
#   the program's set-up, is not lost;
# - closing the window while a game is in play hides it and keeps the program in the tray, "Abrir o
#   QUELMO" shows it again; the tray's "Sair" ends the program with 0 and leaves no window or process;
# - the page's close with no game ends the program through the exit sequence, and so does the window's
#   close that comes before the program's set-up;
# - the end of the Windows session, sent to the main window, marks the session closed while it runs.
# Use: janela_webview2_no_wine.sh <wine.sh> <prefix> <quelmo.exe> <stand-in DLL> <controle_do_webview2.exe>
#        <jogo_substituto.exe> <1 for a released build, else 0>
set -uo pipefail
wine_sh="$1" prefixo="$2" quelmo="$3" substituto="$4" controle="$5" jogo="$6" oficial="${7:-0}"
falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
saidas="$(mktemp -d)"
pids=()
pasta="$prefixo/drive_c/quelmo_webview2"
sobras() { "$wine_sh" "$prefixo" "$pasta/controle.exe" --encerrar quelmo.exe </dev/null >/dev/null 2>&1; }
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; sobras; rm -rf "$saidas"' EXIT

wine_em_arquivo() {  # as quelmo_no_wine.sh: output through a file, never a pipe
  "$wine_sh" "$prefixo" "$@" </dev/null >"$saidas/saida" 2>&1
  tr -d '\r' <"$saidas/saida"
}
wine_em_arquivo cmd /c rem >/dev/null
rm -rf "$pasta" "$prefixo"/drive_c/users/*/AppData/Roaming/brevane
mkdir -p "$pasta"
cp "$quelmo" "$pasta/quelmo.exe"
cp "$substituto" "$pasta/WebView2Loader.dll"
cp "$controle" "$pasta/controle.exe"
cp "$jogo" "$pasta/rdr2.exe"
cp "$jogo" "$pasta/notas.exe"
# No Edge: a program that fell back to it would open nothing here.
printf '@echo off\r\nreg delete "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe" /f >nul 2>nul\r\n' \
  >"$prefixo/drive_c/janela_webview2.bat"
wine_em_arquivo cmd /c 'C:\janela_webview2.bat' >/dev/null
registro="$pasta/substituto_do_webview2.log"

TITULO='QUELMO — Console de Desempenho'
WM_COMMAND=273
PRIMEIRO_ITEM=1000  # the tray menu's items: "abrir", then "sair"
# A page's command to its window, as the page's script posts it.
pedido_da_janela() { printf '["janela","%s"]' "$1"; }

# What is waited for is a state (a line, a window's state, a process gone), with a generous deadline.
esperar() {  # esperar <o que> <comando...>
  local o_que="$1"; shift
  for _ in $(seq 1 480); do "$@" && return 0; sleep 0.25; done
  falhou "$o_que: não aconteceu em 120 s"
  return 1
}
controlar() { "$wine_sh" "$prefixo" "$pasta/controle.exe" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
enviar() { controlar --enviar "$@"; }
# The stand-in's lines of one process (its id as the stand-in wrote it), without the id.
do_processo() { tr -d '\r' 2>/dev/null <"$registro" | awk -v p="$1" '$1 == p { sub(/^[0-9]+ /, ""); print }'; }
# The ids of the processes that reached the stand-in, in order.
processos() { tr -d '\r' 2>/dev/null <"$registro" | awk '$2 == "==" && $3 == "processo" { print $1 }'; }
navegou() { do_processo "$1" | grep -q '^ICoreWebView2.Navigate '; }
contar_no() { local n; n="$(do_processo "$1" | grep -c -- "$2")"; echo "${n:-0}"; }
# A field of the main window's state (controle --estado): visivel, minimizada, maximizada, x, y,
# largura, altura, cliente, frente, estilo.
ver() { controlar --estado >"$saidas/estado"; }
campo() { awk -v k="$1" '{ for (i = 1; i < NF; i++) if ($i == k) { print $(i + 1); exit } }' "$saidas/estado"; }
estado_e() { ver; [ "$(campo "$1")" = "$2" ]; }  # estado_e <field> <value>
quelmo_log() { tr -d '\r' 2>/dev/null <"$(echo "$prefixo"/drive_c/users/*/AppData/Roaming/brevane)/quelmo.log"; }
contar_no_log() { local n; n="$(quelmo_log | grep -cF -- "$1")"; echo "${n:-0}"; }
tem_no_log() { [ "$(contar_no_log "$1")" -ge "$2" ]; }  # tem_no_log <text> <at least>
linha() {  # linha <o que> <texto>: in the program's log
  quelmo_log | grep -qF -- "$2" || { falhou "$1: sem «$2» no log"; quelmo_log | tail -n 20; }
}
acabou() { ! kill -0 "$1" 2>/dev/null; }
abrir_quelmo() {  # abrir_quelmo <saída>: as Explorer starts it; its pid in $quelmo_pid
  env -u QUELMO_CASCA -u QUELMO_PORTA "$wine_sh" "$prefixo" "$pasta/quelmo.exe" </dev/null >"$1" 2>&1 &
  quelmo_pid=$!
  pids+=("$quelmo_pid")
}
fim_do_quelmo() {  # fim_do_quelmo <pid> <o que>: its exit code in $codigo
  codigo=
  if esperar "$2" acabou "$1"; then wait "$1"; codigo=$?; else kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; fi
}
# The last value a setting was given, or WebView2's default (on) when the program never set it.
ajuste() { do_processo "$1" | sed -n "s/^ICoreWebView2Settings.put_$2 //p" | tail -n 1 | grep . || echo 1; }
# The bounds last given equal the client area at that moment, and that area is the window's now.
limites_no_cliente() {  # limites_no_cliente <process>
  local ultimo
  ultimo="$(do_processo "$1" | grep -E '^ICoreWebView2Controller.(put_Bounds|SetBoundsAndZoomFactor) ' | tail -n 1)"
  ver
  [[ "$ultimo" =~ \ 0\ 0\ ([0-9]+)\ ([0-9]+).*\ cliente=([0-9]+x[0-9]+)$ ]] &&
    [ "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}" = "${BASH_REMATCH[3]}" ] && [ "${BASH_REMATCH[3]}" = "$(campo cliente)" ]
}
sem_erros_do_hospedeiro() {  # the faults the stand-in names: off-thread calls, over-releases, after Close
  local erros
  erros="$(do_processo "$1" | grep '^ERRO ')"
  [ -z "$erros" ] || falhou "$2: o substituto viu falhas do programa: $erros"
}

# =============== First run: the window, its commands, the failures, the tray ===============
abrir_quelmo "$saidas/q1"
q1=$quelmo_pid
# The first run's checks are of the window as set up (its first size, shown): they wait for the set-up's
# start-up line. The later runs send their commands as soon as the web view has navigated.
iniciados() { contar_no_log 'QUELMO — Console de Desempenho iniciado'; }
primeiro() { [ -n "$(processos | head -n 1)" ] && navegou "$(processos | head -n 1)" && [ "$(iniciados)" -ge 1 ]; }
esperar "o web view navegando" primeiro || { tr -d '\r' <"$saidas/q1" | tail -n 30; cat "$registro"; exit 1; }
p1="$(processos | head -n 1)"
do_processo "$p1" >"$saidas/p1"

# ---- The environment ----
grep -qE '^CreateCoreWebView2EnvironmentWithOptions pasta=\(nula\) dados=C:\\users\\[^\\]+\\AppData\\Roaming\\brevane\\[^ ]+ opcoes=(sim|nao) apartamento=STA$' "$saidas/p1" ||
  falhou "o ambiente devia usar o runtime instalado, uma pasta de dados na do programa e um apartamento STA: $(grep '^CreateCoreWebView2Environment' "$saidas/p1")"
[ "$(grep -c '^CreateCoreWebView2Environment' "$saidas/p1")" = 1 ] || falhou "um ambiente só devia ser criado"
grep -qx 'ICoreWebView2EnvironmentOptions.get_Language pt-BR' "$saidas/p1" ||
  falhou "o navegador devia falar português: $(grep get_Language "$saidas/p1")"
! grep -qi 'remote-debugging' "$saidas/p1" || falhou "o programa não deve abrir porta de depuração: $(grep -i remote-debugging "$saidas/p1")"

# ---- The controller on the main window, its first size and bounds ----
janela_hex="$(printf '%x' "$(enviar janela)")"
grep -q "^ICoreWebView2Environment.CreateCoreWebView2Controller janela=$janela_hex " "$saidas/p1" ||
  falhou "o controlador devia ficar na janela principal: $(grep CreateCoreWebView2Controller "$saidas/p1")"
ver
grep -qF "titulo $TITULO" "$saidas/estado" || falhou "a janela principal devia ter o título «$TITULO»: $(cat "$saidas/estado")"
[ $((0x$(campo estilo) & 0xC00000)) != $((0xC00000)) ] || falhou "a janela principal não devia ter barra de título nativa: $(campo estilo)"
# Wine's one display, 1024x768 at 96 dpi: an inner 900x640 (the minimum over 66 % and 75 %) in the
# window's resizing frame of 4 px, centred.
[ "$(campo cliente) $(campo largura) $(campo altura) $(campo x) $(campo y)" = "900x640 908 648 58 60" ] ||
  falhou "o primeiro tamanho devia ser 900x640 por dentro, 908x648 em 58,60: $(cat "$saidas/estado")"
limites_no_cliente "$p1" || falhou "os limites do web view deviam ser a área do cliente: $(grep -E 'put_Bounds|SetBounds' "$saidas/p1" | tail -n 1), $(campo cliente)"
! grep -qx 'ICoreWebView2Controller.put_IsVisible 0' <(grep put_IsVisible "$saidas/p1" | tail -n 1) ||
  falhou "o web view devia ficar visível"

# ---- The settings, as the build says ----
# setting | in a test build | in a released one
while IFS='|' read -r a teste oficial_; do
  esperado=$teste
  [ "$oficial" = 1 ] && esperado=$oficial_
  [ "$(ajuste "$p1" "$a")" = "$esperado" ] || falhou "$a devia ser $esperado nesta construção (oficial=$oficial): $(ajuste "$p1" "$a")"
done <<'FIM'
IsScriptEnabled|1|1
IsWebMessageEnabled|1|1
AreDevToolsEnabled|1|0
AreDefaultContextMenusEnabled|0|0
AreBrowserAcceleratorKeysEnabled|0|0
IsZoomControlEnabled|0|0
IsStatusBarEnabled|0|0
FIM

# ---- The address with the secret, where the page answers ----
endereco="$(sed -n 's/^ICoreWebView2.Navigate //p' "$saidas/p1" | head -n 1)"
[[ "$endereco" =~ ^http://127\.0\.0\.1:[0-9]+/\?segredo=[0-9a-f]+$ ]] || falhou "o endereço devia trazer o segredo: «$endereco»"
origem="${endereco%%/\?*}"
pedir() { curl -s --noproxy '*' -o "$saidas/corpo" -w '%{http_code}' "$@"; }
[ "$(pedir -c "$saidas/cookies" "$endereco")" = 303 ] || falhou "o endereço do web view devia mandar para /"
[ "$(pedir -b "$saidas/cookies" "$origem/")" = 200 ] && grep -q '<title>QUELMO</title>' "$saidas/corpo" ||
  falhou "a página do console não veio no endereço do web view"

# ---- Never below 900x640 inside its frame ----
enviar minmax >/dev/null
do_processo "$p1" | grep -qx 'janela WM_GETMINMAXINFO minimo=908x648 maximo=[0-9]*x[0-9]*' ||
  falhou "o WM_GETMINMAXINFO devia dar 908x648 (900x640 e a moldura): $(do_processo "$p1" | grep WM_GETMINMAXINFO | tail -n 1)"

# ---- A new size: the bounds follow ----
controlar --tamanho 1000 700 >/dev/null
esperar "o novo tamanho" estado_e largura 1000
esperar "os limites no novo tamanho" limites_no_cliente "$p1"

# ---- The page's commands ----
set -f  # the messages' brackets are no file patterns
enviar mensagem-de http://fora.test/ "$(pedido_da_janela minimizar)" >/dev/null
enviar janela >/dev/null  # the loop has run past whatever the command queued
ver
[ "$(campo minimizada)" = 0 ] || falhou "um documento de outra origem não devia minimizar a janela"
enviar mensagem "$(pedido_da_janela minimizar)" >/dev/null
esperar "a janela minimizada pela página" estado_e minimizada 1

# ---- A second copy: it leaves, and brings the window forward ----
# Its code as Windows hands it to a parent (start /wait): Wine may end a process's Unix side by a
# signal after the process has left with its code, and the shell would read that signal instead.
printf '@echo off\r\nstart "" /wait C:\\quelmo_webview2\\quelmo.exe\r\nexit /b %%errorlevel%%\r\n' \
  >"$prefixo/drive_c/segunda_copia.bat"
env -u QUELMO_CASCA "$wine_sh" "$prefixo" cmd /c 'C:\segunda_copia.bat' </dev/null >"$saidas/q2" 2>&1
segunda=$?
[ "$segunda" = 0 ] || falhou "a segunda cópia devia sair com 0, saiu com $segunda: $(tr -d '\r' <"$saidas/q2" | tail -n 5)"
esperar "a janela trazida pela segunda cópia" estado_e minimizada 0
esperar "a janela na frente" estado_e frente 1
ambientes=0
for p in $(processos); do ambientes=$((ambientes + $(contar_no "$p" '^CreateCoreWebView2Environment'))); done
[ "$ambientes" = 1 ] ||
  falhou "a segunda cópia não devia criar outro web view"

# The page's question of the window's state: the window answers with what it is (controle --estado).
estado_respondido() {  # estado_respondido <o que>
  local antes resposta
  antes="$(contar_no "$p1" '^ICoreWebView2.PostWebMessageAsJson \["janela","estado",')"
  enviar mensagem "$(pedido_da_janela estado)" >/dev/null
  resposta="$(do_processo "$p1" | grep '^ICoreWebView2.PostWebMessageAsJson \["janela","estado",' | sed -n "$((antes + 1))p")"
  ver
  local maximizada=false focada=false
  [ "$(campo maximizada)" = 1 ] && maximizada=true
  [ "$(campo frente)" = 1 ] && focada=true
  local esperada="ICoreWebView2.PostWebMessageAsJson [\"janela\",\"estado\",{\"maximizada\":$maximizada,\"focada\":$focada,\"largura\":$(campo cliente | cut -dx -f1),\"altura\":$(campo cliente | cut -dx -f2),\"escala\":1.0}]"
  [ "$resposta" = "$esperada" ] || falhou "$1: a página devia saber da janela «$esperada», soube «$resposta»"
}
enviar mensagem "$(pedido_da_janela alternar_maximizar)" >/dev/null
esperar "a janela maximizada pela página" estado_e maximizada 1
esperar "os limites na janela maximizada" limites_no_cliente "$p1"
estado_respondido "maximizada"
enviar mensagem "$(pedido_da_janela alternar_maximizar)" >/dev/null
esperar "a janela restaurada pela página" estado_e maximizada 0
ver
[ "$(campo largura) $(campo altura)" = "1000 700" ] || falhou "restaurada, a janela devia voltar a 1000x700: $(cat "$saidas/estado")"
esperar "os limites na janela restaurada" limites_no_cliente "$p1"
estado_respondido "restaurada"
ver
x0="$(campo x)" y0="$(campo y)"
arrastada="$(controlar --arrastar 40 30 "$(pedido_da_janela arrastar)")"
[ "$arrastada" = "x $((x0 + 40)) y $((y0 + 30))" ] || falhou "arrastada pela página, a janela devia ir para $((x0 + 40)),$((y0 + 30)): «$arrastada»"
# The web view places its popups by the window: it must be told the window moved.
do_processo "$p1" | grep -qx 'ICoreWebView2Controller.NotifyParentWindowPositionChanged' ||
  falhou "o web view devia saber que a janela mudou de lugar"
set +f

# ---- The web view's failures ----
# The program handles them one at a time, each one's reload done before the next one's line: when a
# failure's line is there, the reloads are at least the previous one's count and at most its own; the
# last row only closes the count of the one before it.
recargas() { contar_no "$p1" '^ICoreWebView2.Reload$'; }
anterior=0
# kind | reaction | reloads in the run after it
while IFS='|' read -r tipo reacao depois; do
  antes="$(contar_no_log "WebView2: processo falhou (tipo $tipo); reação: $reacao")"
  enviar falha "$tipo" >/dev/null
  esperar "a falha do tipo $tipo no log" tem_no_log "WebView2: processo falhou (tipo $tipo); reação: $reacao" $((antes + 1))
  do_processo "$p1" | grep "^evento ProcessFailed tipo $tipo " | tail -n 1 | grep -q ' -> 00000000$' ||
    falhou "o manipulador da falha do tipo $tipo devia responder S_OK"
  r="$(recargas)"
  [ "$r" -ge "$anterior" ] && [ "$r" -le "$depois" ] ||
    falhou "com a falha do tipo $tipo as recargas deviam ir de $anterior a $depois, estão em $r"
  anterior=$depois
done <<'FIM'
1|Recarregar|1
2|Recarregar|2
3|Recarregar|3
1|Recarregar|3
4|SoAnotar|3
5|SoAnotar|3
6|SoAnotar|3
7|SoAnotar|3
8|SoAnotar|3
9|SoAnotar|3
10|SoAnotar|3
11|SoAnotar|3
FIM
kill -0 "$q1" 2>/dev/null || falhou "nenhuma dessas falhas devia fechar o programa"

# ---- The close refused while a game is in play, the tray's "Abrir" and "Sair" ----
# The game, then another program's window in front of it (as sobre_o_jogo_no_wine.sh: the game is
# found by its window, behind).
frente_e() { [ "$("$wine_sh" "$prefixo" "$pasta/notas.exe" --ver </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/^frente //p')" = "$1" ]; }
"$wine_sh" "$prefixo" "$pasta/rdr2.exe" --jogo 800 600 </dev/null >/dev/null 2>&1 &
jogo_pid=$!
pids+=("$jogo_pid")
esperar "a janela do jogo na frente" frente_e Jogo_do_teste
"$wine_sh" "$prefixo" "$pasta/notas.exe" --outra </dev/null >/dev/null 2>&1 &
outra_pid=$!
pids+=("$outra_pid")
esperar "a outra janela na frente" frente_e Outra_janela
invocar() {  # invocar <comando> <argumentos JSON>: the answer in $saidas/corpo
  curl -s --noproxy '*' -o "$saidas/corpo" -b "$saidas/cookies" -H "Origin: $origem" -X POST -d "$2" \
    "$origem/__quelmo/invocar/$1"
}
jogo_achado() { invocar jogo_aberto '{}'; grep -q '"executavel":"rdr2.exe"' "$saidas/corpo"; }
esperar "o jogo achado pela vigia" jogo_achado ||
  { echo "jogo_aberto: $(cat "$saidas/corpo")"; "$wine_sh" "$prefixo" "$pasta/notas.exe" --ver </dev/null 2>&1 | tr -d '\r';
    controlar --processo rdr2.exe && echo "rdr2.exe rodando"; }
if jogo_achado; then
  enviar mensagem "$(pedido_da_janela fechar)" >/dev/null
  esperar "a janela escondida com o jogo aberto" estado_e visivel 0
  esperar "a linha da bandeja" tem_no_log 'janela fechada com o jogo aberto: o QUELMO fica na bandeja até o jogo fechar' 1
  linha "fechar com o jogo" 'fechando: a janela main pediu para fechar'
  kill -0 "$q1" 2>/dev/null || falhou "com o jogo aberto, fechar a janela não devia fechar o programa"
  controlar --postar $WM_COMMAND $PRIMEIRO_ITEM 0 >/dev/null
  esperar "a janela aberta pela bandeja" estado_e visivel 1
fi
kill "$jogo_pid" "$outra_pid" 2>/dev/null
wait "$jogo_pid" "$outra_pid" 2>/dev/null
sem_erros_do_hospedeiro "$p1" "primeira abertura"
controlar --postar $WM_COMMAND $((PRIMEIRO_ITEM + 1)) 0 >/dev/null
fim_do_quelmo "$q1" "o fim pelo item sair da bandeja"
[ "$codigo" = 0 ] || falhou "sair pela bandeja devia dar o código 0, deu $codigo"
linha sair 'fechando: saída pedida (código Some(0))'
[ "$(controlar --achar "$TITULO")" = 0 ] || falhou "depois de sair não devia sobrar a janela principal"
controlar --processo quelmo.exe && falhou "depois de sair não devia sobrar processo do quelmo.exe"

# =============== Browser-process failures in a row: each one restarts, until safe mode ===============
# Each failure comes inside the run's first Navigate (the stand-in's ao_navegar.txt), before the program's
# set-up has put its handler on and before its core exists: it must not be lost. Each restart leaves its
# run's record open, and the copy it starts counts it: two restarts in a row, and the third start is in
# safe mode.
sessao="$(echo "$prefixo"/drive_c/users/*/AppData/Roaming/brevane)/sessao.json"
sem_quelmo() { ! controlar --processo quelmo.exe; }
novo_processo() { [ "$(processos | wc -l)" -gt "$1" ] && navegou "$(processos | tail -n 1)"; }  # <processes before>
reiniciou() { [ "$(contar_no_log 'fechando: saída pedida (código Some(2147483647))')" -ge "$1" ]; }
ao_navegar() { printf '%s\n' "$@" >"$pasta/ao_navegar.txt"; }  # one command for each next run's start
n_antes="$(processos | wc -l)"
ao_navegar 'falha 0' 'falha 0'
abrir_quelmo "$saidas/q3"
q3=$quelmo_pid
seguidos=0
for volta in 1 2; do
  esperar "o web view da abertura $volta das que falham" novo_processo "$n_antes" || break
  p="$(processos | tail -n 1)"
  n_antes="$(processos | wc -l)"
  do_processo "$p" | grep -qx 'ao navegar: falha 0 -> 0' || falhou "a abertura $volta devia ver a falha ao navegar: $(do_processo "$p" | grep 'ao navegar')"
  esperar "o reinício $volta pela falha do navegador" reiniciou "$volta" || break
  if [ "$volta" = 1 ]; then
    fim_do_quelmo "$q3" "o fim para reiniciar"
    # The restart's code, 2147483647, as Wine hands a process's code to the host: its low byte.
    [ "$codigo" = 255 ] || falhou "a falha do navegador devia sair com o código do reinício, deu $codigo"
  fi
  linha "reinício $volta" 'WebView2: processo falhou (tipo 0); reação: Reabrir'
  sem_erros_do_hospedeiro "$p" "abertura $volta das que falham"
  seguidos=$volta
done

# =============== Safe mode: a browser-process failure only logged; the session's end ===============
if [ "$seguidos" = 2 ] && esperar "o web view no modo seguro" novo_processo "$n_antes"; then
  p5="$(processos | tail -n 1)"
  linha "modo seguro" 'modo seguro: 2 sessões seguidas terminaram sem fechar normalmente'
  # With or without its arguments, the failure is only logged: the same window stays.
  reabrir="$(contar_no_log 'WebView2: processo falhou (tipo 0); reação: Reabrir')"
  enviar falha 0 >/dev/null
  enviar falha-sem-argumentos >/dev/null
  esperar "as falhas do navegador no modo seguro" tem_no_log 'WebView2: processo falhou (tipo 0); reação: Reabrir' $((reabrir + 2))
  # The session's end sent after them has come through the same window: no restart was asked before it.
  grep -q '"fechou_normalmente":false' "$sessao" || falhou "aberta, a sessão devia estar por fechar: $(cat "$sessao")"
  controlar --fim-da-sessao 1 >/dev/null || falhou "a janela principal não respondeu ao fim da sessão"
  sessao_fechada() { grep -q '"fechou_normalmente":true' "$sessao"; }
  esperar "a sessão marcada fechada pelo fim da sessão do Windows" sessao_fechada
  [ "$(contar_no_log 'fechando: saída pedida (código Some(2147483647))')" = 2 ] && [ "$(processos | wc -l)" = "$((n_antes + 1))" ] &&
    ! sem_quelmo || falhou "no modo seguro a falha do navegador não devia reiniciar"
  sem_erros_do_hospedeiro "$p5" "modo seguro"
  controlar --postar $WM_COMMAND $((PRIMEIRO_ITEM + 1)) 0 >/dev/null
  esperar "o fim do modo seguro pelo item sair" sem_quelmo
  linha "sair no modo seguro" 'fechando: saída pedida (código Some(0))'
else
  falhou "duas falhas do navegador seguidas deviam levar ao modo seguro: $(quelmo_log | grep -E 'sessão anterior|modo seguro' | tail -n 3)"
fi

# =============== The window's close before the set-up; the page's close ===============
# Closed by its button inside the first Navigate, before the core exists; then a run closed by the page
# as soon as its web view is up. With no game, each ends through the exit sequence with nothing left.
fechar_assim() {  # fechar_assim <how> <command as the run comes up|"">; the page's close when it is empty
  local n_antes; n_antes="$(processos | wc -l)"
  if [ -n "$2" ]; then ao_navegar "$2"; else : >"$pasta/ao_navegar.txt"; fi
  local saidas_antes; saidas_antes="$(contar_no_log 'fechando: saída pedida (código None)')"
  abrir_quelmo "$saidas/q_$1"
  local q=$quelmo_pid
  esperar "o web view da abertura fechada $1" novo_processo "$n_antes" || return
  local p; p="$(processos | tail -n 1)"
  if [ -z "$2" ]; then set -f; enviar mensagem "$(pedido_da_janela fechar)" >/dev/null; set +f; fi
  fim_do_quelmo "$q" "o fim pelo fechar $1"
  [ "$codigo" = 0 ] || falhou "fechar $1 devia dar o código 0, deu $codigo"
  [ "$(contar_no_log 'fechando: saída pedida (código None)')" -gt "$saidas_antes" ] || falhou "fechar $1: sem a saída pedida (código None) no log"
  linha "fechar $1" 'fechando: o laço da janela terminou, gravando a sessão'
  [ "$(controlar --achar "$TITULO")" = 0 ] || falhou "depois de fechar $1 não devia sobrar a janela principal"
  sem_erros_do_hospedeiro "$p" "fechar $1"
}
fechar_assim "pelo botão antes da preparação" fechar
fechar_assim "pela página" ""

[ "$falhas" = 0 ] && echo "janela do WebView2 do quelmo.exe no Wine: tudo certo"
exit "$falhas"
