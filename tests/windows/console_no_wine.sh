#!/usr/bin/env bash
# quelmo.exe started with no argument and no host chosen, as Explorer starts it, in the Wine prefix,
# with a stand-in for msedge.exe registered under Edge's App Paths key (substituto_do_edge.cpp):
# - the app window is asked for with the run's address and secret, a profile under the data folder
#   and no first-run prompts, and the page answers at that address;
# - a second copy leaves at once and the first one's window comes back from the minimised state;
# - the tray's click opens the window, its "sair" ends the program with 0 and closes the window;
# - closing the window ends the program; a crash of Edge's process restarts it, once;
# - WebView2's real loader beside it answers that Wine has no runtime (0x80070002): the log says so and
#   the console goes to Edge's app window; without the loader beside it, the same with its own reason;
# - without Edge the program says so, with the address, and keeps serving it; a sign-out then marks
#   its session closed while it still runs; closing its text window, or a shutdown sent to it, ends
#   it through the exit sequence, its session closed normally.
# Use: console_no_wine.sh <wine.sh> <prefix> <quelmo.exe> <substituto_do_edge.exe>
set -uo pipefail
wine_sh="$1" prefixo="$2" quelmo="$3" substituto="$4"
falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
saidas="$(mktemp -d)"
trap 'rm -rf "$saidas"' EXIT
wine_em_arquivo() {  # as quelmo_no_wine.sh: output through a file, never a pipe
  local entrada="$1"; shift
  "$wine_sh" "$prefixo" "$@" <"$entrada" >"$saidas/saida" 2>&1
  tr -d '\r' <"$saidas/saida"
}
lote="$prefixo/drive_c/console_no_wine.bat"
em_lote() { printf '@echo off\r\n' >"$lote"; printf '%s\r\n' "$@" >>"$lote"; wine_em_arquivo /dev/null cmd /c 'C:\console_no_wine.bat'; }

CHAVE='SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\msedge.exe'
wine_em_arquivo /dev/null cmd /c rem >/dev/null
edge="$prefixo/drive_c/quelmo_edge"
rm -rf "$edge" "$prefixo"/drive_c/users/*/AppData/Roaming/brevane
mkdir -p "$edge"
cp "$substituto" "$edge/msedge.exe"
em_lote "reg delete \"HKCU\\$CHAVE\" /f >nul 2>nul" "reg add \"HKLM\\$CHAVE\" /ve /d \"C:\\quelmo_edge\\msedge.exe\" /f >nul"

# What is waited for is a state (a file's line, a process gone), with a generous deadline.
esperar() {  # esperar <o que> <comando...>
  local o_que="$1"; shift
  for _ in $(seq 1 480); do "$@" && return 0; sleep 0.25; done
  falhou "$o_que: não aconteceu em 120 s"
  return 1
}
contar() { local n; n="$(grep -c -- "$1" "$2" 2>/dev/null)"; echo "${n:-0}"; }  # lines that match, 0 without the file
inicios() { contar '^==$' "$edge/inicios.txt"; }
eventos() { contar " $1\$" "$edge/eventos.txt"; }
tem_inicios() { [ "$(inicios)" -ge "$1" ]; }
tem_eventos() { [ "$(eventos "$1")" -ge "$2" ]; }
# The arguments of the n-th start, one a line.
bloco() { awk -v n="$1" '/^==$/ { i++; next } i == n - 1' "$edge/inicios.txt" | tr -d '\r'; }
ajudar() { "$wine_sh" "$prefixo" "$edge/msedge.exe" "$@" </dev/null >/dev/null 2>&1 || falhou "substituto $*: a janela não estava lá"; }
acabou() { ! kill -0 "$1" 2>/dev/null; }
# quelmo.exe as Explorer starts it: no argument, nothing chosen by the environment.
abrir_quelmo() {  # abrir_quelmo <saída> [<quelmo.exe>]; its pid in $quelmo_pid
  env -u QUELMO_CASCA -u QUELMO_PORTA "$wine_sh" "$prefixo" "${2:-$quelmo}" </dev/null >"$1" 2>&1 &
  quelmo_pid=$!
}
fim_do_quelmo() {  # fim_do_quelmo <pid> <o que>: its exit code in $codigo
  codigo=
  if esperar "$2" acabou "$1"; then wait "$1"; codigo=$?; else kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; fi
}
linha() {  # linha <saída> <o que> <texto>
  grep -qF -- "$3" "$1" || { falhou "$2: sem «$3» na saída"; tr -d '\r' <"$1" | tail -n 30; }
}
pedir() { curl -s --noproxy '*' -o "$saidas/corpo" -w '%{http_code}' "$@"; }
WM_LBUTTONUP=514
SAIR=1  # the tray menu's second item

# ---- No WebView2 runtime under Wine: the window asked of Edge, its arguments, the page ----
sdk="$(sed -n 's/^QUELMO_WEBVIEW2_SDK:PATH=//p' "$(dirname "$quelmo")/CMakeCache.txt")"
cmp -s "$sdk/build/native/x64/WebView2Loader.dll" "$(dirname "$quelmo")/WebView2Loader.dll" ||
  falhou "o WebView2Loader.dll ao lado do quelmo.exe devia ser o do SDK ($sdk)"
abrir_quelmo "$saidas/q1"
q1=$quelmo_pid
if esperar "o pedido da janela do Edge" tem_inicios 1; then
  linha "$saidas/q1" "sem o runtime" 'console: sem WebView2 (CreateCoreWebView2EnvironmentWithOptions: o runtime do WebView2 não está instalado neste PC, código 0x80070002); a janela abre no Microsoft Edge'
  linha "$saidas/q1" "sem o runtime" 'Não consegui obter a janela para a devolução por fim de sessão: a janela do console é a do Microsoft Edge, de outro processo'
  endereco="$(grep -o 'http://127\.0\.0\.1:[0-9]*/?segredo=[0-9a-f]*' "$saidas/q1" | head -n 1)"
  argumentos="$(bloco 1)"
  [ -n "$endereco" ] && grep -qxF -- "--app=$endereco" <<<"$argumentos" ||
    falhou "--app devia ser o endereço com o segredo ($endereco): $argumentos"
  grep -qiE '^--user-data-dir=C:\\users\\[^\\]+\\AppData\\Roaming\\brevane\\perfil-do-edge$' <<<"$argumentos" ||
    falhou "o perfil devia ficar na pasta de dados: $argumentos"
  for a in --no-first-run --no-default-browser-check --disable-sync --disable-background-mode \
           --window-size=900,640 --window-position=62,64; do
    grep -qxF -- "$a" <<<"$argumentos" || falhou "sem $a: $argumentos"
  done
  [ -d "$(echo "$prefixo"/drive_c/users/*/AppData/Roaming/brevane/perfil-do-edge)" ] || falhou "a pasta do perfil não foi criada"
  # The app window's address: the secret sets the cookie and the console page follows.
  [ "$(pedir -c "$saidas/cookies" "$endereco")" = 303 ] || falhou "o endereço da janela devia mandar para /"
  [ "$(pedir -b "$saidas/cookies" "${endereco%%/\?*}/")" = 200 ] && grep -q '<title>QUELMO</title>' "$saidas/corpo" ||
    falhou "a página do console não veio no endereço da janela"
fi

# ---- A second copy: it leaves, and the first one's window comes back ----
ajudar --minimizar
esperar "a janela minimizada" tem_eventos minimizada 1
env -u QUELMO_CASCA "$wine_sh" "$prefixo" "$quelmo" </dev/null >"$saidas/q2" 2>&1
[ $? = 0 ] || falhou "a segunda cópia devia sair com 0"
! grep -q 'segredo=' "$saidas/q2" || falhou "a segunda cópia não devia abrir o console"
esperar "a janela trazida de volta pela segunda cópia" tem_eventos restaurada 1
[ "$(inicios)" = 1 ] || falhou "com a janela aberta, a segunda cópia devia trazê-la, não abrir outra"

# ---- The tray: a click shows the window, "sair" ends the program and the window ----
if grep -q 'bandeja: ' "$saidas/q1"; then
  echo "PULADO: o ícone na área de notificação: $(grep -m1 'bandeja: ' "$saidas/q1" | tr -d '\r')"
fi
ajudar --minimizar
esperar "a janela minimizada de novo" tem_eventos minimizada 2
ajudar --bandeja $WM_LBUTTONUP
esperar "a janela aberta pelo clique na bandeja" tem_eventos restaurada 2
ajudar --menu $SAIR
fim_do_quelmo "$q1" "o fim pelo item sair da bandeja"
[ "$codigo" = 0 ] || falhou "sair pela bandeja devia dar o código 0, deu $codigo"
linha "$saidas/q1" sair 'fechando: saída pedida (código Some(0))'
esperar "a janela fechada com o programa" tem_eventos fechada 1

# ---- Closing the window ends the program ----
abrir_quelmo "$saidas/q3"
q3=$quelmo_pid
esperar "a janela da segunda abertura" tem_inicios 2 && ajudar --fechar
fim_do_quelmo "$q3" "o fim pelo fechamento da janela"
[ "$codigo" = 0 ] || falhou "fechar a janela devia dar o código 0, deu $codigo"
linha "$saidas/q3" fechar 'fechando: a janela main pediu para fechar'
linha "$saidas/q3" fechar 'fechando: saída pedida (código None)'

# ---- A crash of Edge's process restarts the program, which opens the window again ----
log="$(echo "$prefixo"/drive_c/users/*/AppData/Roaming/brevane)/quelmo.log"
abrir_quelmo "$saidas/q4"
q4=$quelmo_pid
esperar "a janela da terceira abertura" tem_inicios 3 && ajudar --quebrar
fim_do_quelmo "$q4" "o fim para reiniciar"
# The restart's code, 2147483647, as Wine hands a process's code to the host: its low byte.
[ "$codigo" = 255 ] || falhou "a quebra do Edge devia sair com o código do reinício, deu $codigo"
linha "$saidas/q4" quebra 'WebView2: processo falhou (tipo 0); reação: Reabrir'
# The copy's output goes nowhere: its log tells when it has closed.
fechados() { contar 'fechando: o laço da janela terminou' "$log"; }
antes="$(fechados)"
if esperar "a janela aberta pela cópia reiniciada" tem_inicios 4; then
  ajudar --fechar
  mais_um() { [ "$(fechados)" -gt "$antes" ]; }
  esperar "o fim da cópia reiniciada" mais_um
fi

# ---- Without Edge (and this copy without the loader beside it): the text with the address, which
# still answers ----
em_lote "reg delete \"HKLM\\$CHAVE\" /f >nul 2>nul"
sem_carregador="$prefixo/drive_c/quelmo_sem_carregador"
rm -rf "$sem_carregador" && mkdir -p "$sem_carregador" && cp "$quelmo" "$sem_carregador/quelmo.exe"
abrir_quelmo "$saidas/q5" "$sem_carregador/quelmo.exe"
q5=$quelmo_pid
sem_edge() { grep -q 'O Microsoft Edge não foi encontrado neste PC' "$saidas/q5"; }
if esperar "o aviso sem o Edge" sem_edge; then
  endereco="$(grep -o 'http://127\.0\.0\.1:[0-9]*/?segredo=[0-9a-f]*' "$saidas/q5" | head -n 1)"
  grep 'não foi encontrado' "$saidas/q5" | grep -qF "$endereco" || falhou "o aviso sem o Edge devia trazer o endereço"
  [ "$(pedir "$endereco")" = 303 ] || falhou "sem o Edge, o endereço devia responder"
  linha "$saidas/q5" "sem o carregador" 'console: sem WebView2 (o WebView2Loader.dll ao lado do programa não abriu: o arquivo não está ao lado do quelmo.exe, código 0x8007007e)'
fi
sessao="$(echo "$prefixo"/drive_c/users/*/AppData/Roaming/brevane)/sessao.json"
grep -q '"fechou_normalmente":false' "$sessao" || falhou "aberto, a sessão devia estar por fechar: $(cat "$sessao")"
ajudar --fim-da-sessao
sessao_fechada() { grep -q '"fechou_normalmente":true' "$sessao"; }
esperar "a sessão marcada fechada pelo fim da sessão do Windows" sessao_fechada
ajudar --menu $SAIR
fim_do_quelmo "$q5" "o fim sem o Edge"
[ "$codigo" = 0 ] || falhou "sem o Edge, sair pela bandeja devia dar o código 0, deu $codigo"

# ---- Without Edge, the text window closed (or a sign-out, a shutdown, sent to it): the normal exit ----
# Wine's console window ends its processes when closed without telling them, so the event comes as
# Windows delivers it. Twice a close in a row, then a shutdown: each ends through the exit sequence,
# the session closed normally, and the next start finds no crash (two would switch safe mode on).
for evento in 2 2 6; do
  abrir_quelmo "$saidas/q6"
  q6=$quelmo_pid
  sem_edge_6() { grep -q 'O Microsoft Edge não foi encontrado neste PC' "$saidas/q6"; }
  esperar "o aviso sem o Edge (evento $evento)" sem_edge_6 || continue
  ! grep -q 'não fechou normalmente' "$saidas/q6" || falhou "evento $evento: a sessão anterior devia ter fechado normalmente"
  ! grep -q '^.*modo seguro: ' "$saidas/q6" || falhou "evento $evento: o modo seguro não devia ligar"
  grep -q '"fechou_normalmente":false' "$sessao" || falhou "evento $evento: aberto, a sessão devia estar por fechar"
  ajudar --evento-do-console "$evento"
  fim_do_quelmo "$q6" "o fim pelo evento $evento do console"
  [ "$codigo" = 0 ] || falhou "o evento $evento do console devia terminar com o código 0, deu $codigo"
  linha "$saidas/q6" "evento $evento" 'fechando: saída pedida (código None)'
  linha "$saidas/q6" "evento $evento" 'fechando: o laço da janela terminou, gravando a sessão'
  grep -q '"fechou_normalmente":true' "$sessao" || falhou "evento $evento: a sessão devia ficar fechada normalmente: $(cat "$sessao")"
done

[ "$falhas" = 0 ] && echo "console do quelmo.exe no Wine: tudo certo"
exit "$falhas"
