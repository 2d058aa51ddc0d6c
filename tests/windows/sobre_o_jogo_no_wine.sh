#!/usr/bin/env bash
# quelmo.exe started as a player starts it (no argument, no Edge: the console at its address), with a
# stand-in game of known client size (jogo_substituto.cpp as rdr2.exe, a catalogue game with nothing
# against windows over it) and another program's window in front of it. Asked through the http host
# for the FPS card and the crosshair, the program draws them as its own windows: layered,
# click-through, topmost, never activated, outside the taskbar; the card 12 pixels inside the chosen
# corner of the game's client area, the crosshair at its centre; both hidden while another window is in
# front, shown while the game is, the crosshair hidden while aiming, both following the game when it
# moves; the foreground never taken. What each window shows is read from what it hands to
# UpdateLayeredWindow (Wine's null driver composes no screen), kept by espiao_da_camada.dll, which the
# stand-in loads into the running quelmo.exe: the card's box and its light text, the crosshair in its
# colour at the window's centre. Then a second start of the program at 150 % (Wine's system DPI, the
# scale every window reports here, set to 144 and put back): the card 330x156 device pixels, the
# crosshair's window still 220 with the crosshair in it half as large again.
# Use: sobre_o_jogo_no_wine.sh <wine.sh> <prefix> <quelmo.exe> <jogo_substituto.exe> <espiao_da_camada.dll>
set -uo pipefail
wine_sh="$1" prefixo="$2" quelmo="$3" substituto="$4" espiao="$5"
falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
saidas="$(mktemp -d)"
pids=()
dpi_antes=""
# Wine's one display scale: its system DPI, which the prefix keeps for every program (LogPixels).
definir_dpi() {
  "$wine_sh" "$prefixo" reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f </dev/null >/dev/null 2>&1
}
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; [ -n "$dpi_antes" ] && definir_dpi "$dpi_antes"; rm -rf "$saidas"' EXIT
# shellcheck source=comum_no_wine.sh
source "$(dirname "$0")/comum_no_wine.sh"
# What is waited for is a state, with a generous deadline.
esperar() {  # esperar <o que> <comando...>
  local o_que="$1"; shift
  for _ in $(seq 1 480); do "$@" && return 0; sleep 0.25; done
  falhou "$o_que: não aconteceu em 120 s"
  return 1
}

wine_em_arquivo /dev/null cmd /c rem >/dev/null
pasta="$prefixo/drive_c/quelmo_jogo"
rm -rf "$pasta" "$prefixo"/drive_c/users/*/AppData/Roaming/brevane
mkdir -p "$pasta"
cp "$substituto" "$pasta/rdr2.exe"
cp "$substituto" "$pasta/notas.exe"
cp "$espiao" "$pasta/espiao_da_camada.dll"
# No Edge: the console stays at its address, and no window of Edge's takes the foreground.
printf '@echo off\r\nreg delete "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe" /f >nul 2>nul\r\n' \
  >"$prefixo/drive_c/sobre_o_jogo.bat"
wine_em_arquivo /dev/null cmd /c 'C:\sobre_o_jogo.bat' >/dev/null

ajudar() { "$wine_sh" "$prefixo" "$pasta/notas.exe" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
ver() { ajudar --ver >"$saidas/ver"; }
campo() { awk -v k="$1" -v n="$2" '$1 == k { print $n; exit }' "$saidas/ver"; }  # campo <kind> <field>
sobre() { awk -v t="$1" -v n="$2" '$1 == "sobre" && $2 == t { print $n; exit }' "$saidas/ver"; }
frente_e() { ver; [ "$(campo frente 2)" = "$1" ]; }

# The game, then another program's window in front of it: a window in front is judged by the
# foreground rules, so the game is found by its window, behind.
"$wine_sh" "$prefixo" "$pasta/rdr2.exe" --jogo 800 600 </dev/null >/dev/null 2>&1 &
pids+=($!)
esperar "a janela do jogo" frente_e Jogo_do_teste
"$wine_sh" "$prefixo" "$pasta/notas.exe" --outra </dev/null >/dev/null 2>&1 &
pids+=($!)
esperar "a outra janela na frente" frente_e Outra_janela

env -u QUELMO_CASCA -u QUELMO_PORTA "$wine_sh" "$prefixo" "$quelmo" </dev/null >"$saidas/quelmo" 2>&1 &
quelmo_pid=$!
pids+=($quelmo_pid)
tem_endereco() { grep -q 'segredo=' "$saidas/quelmo"; }
esperar "o endereço do console" tem_endereco || { tr -d '\r' <"$saidas/quelmo" | tail -n 20; exit 1; }
entrar_no_console "$saidas/quelmo"
responde() {  # responde <comando> <argumentos> <texto>
  invocar "$1" "$2"
  grep -qF -- "$3" "$saidas/corpo" || { falhou "$1: respondeu $(cat "$saidas/corpo")"; return 1; }
}
jogo_achado() { invocar jogo_aberto '{}'; grep -q '"executavel":"rdr2.exe"' "$saidas/corpo"; }
esperar "o jogo achado pela vigia" jogo_achado || { tr -d '\r' <"$saidas/quelmo" | tail -n 20; exit 1; }
# Before any window over the game hands a picture.
ajudar --espiar 'C:\quelmo_jogo\espiao_da_camada.dll' || { falhou "o espião não entrou no quelmo.exe"; exit 1; }

responde overlay_gravar '{"modo":"Detalhado","canto":"SuperiorDireito"}' '"ok":{"config":{"modo":"Detalhado","canto":"SuperiorDireito"'
responde overlay_ligar '{"confirmado":false}' '"ligado":true'
responde mira_ligar '{"mira":{"estilo":"cruz","cor":"#00ff88","tamanho":10,"espessura":2,"abertura":3,"opacidade":1,"contorno":true,"esconder_ao_mirar":true},"confirmado":false}' \
  '"ligada":true'

# Each window's place follows the game's client area; what it shows follows the foreground.
CARTAO=FPS_do_QUELMO MIRA=Mira_do_QUELMO
ESTILO_DO_POPUP=$((0x80000000))
ESTENDIDO=$((0x80000 | 0x20 | 0x8 | 0x8000000 | 0x80))  # layered, transparent, topmost, no-activate, tool window
canto=SuperiorDireito cl=220 ca=104  # the card's corner and size (Detalhado)
pct=100  # the display scale
no_lugar() {  # the two windows where the game's client area puts them, each shown as $1 says
  ver
  local gx gy gl ga x y
  gx="$(campo jogo 2)" gy="$(campo jogo 3)" gl="$(campo jogo 4)" ga="$(campo jogo 5)"
  [ -n "$gx" ] && [ -n "$(sobre $CARTAO 2)" ] && [ -n "$(sobre $MIRA 2)" ] || return 1
  case $canto in
    Superior*) y=$((gy + 12)) ;;
    *) y=$((gy + ga - ca - 12)) ;;
  esac
  case $canto in
    *Esquerdo) x=$((gx + 12)) ;;
    *) x=$((gx + gl - cl - 12)) ;;
  esac
  [ "$(sobre $CARTAO 5) $(sobre $CARTAO 6) $(sobre $CARTAO 7) $(sobre $CARTAO 8)" = "$x $y $cl $ca" ] || return 1
  [ "$(sobre $MIRA 5) $(sobre $MIRA 6) $(sobre $MIRA 7) $(sobre $MIRA 8)" = \
    "$((gx + gl / 2 - 110)) $((gy + ga / 2 - 110)) 220 220" ] || return 1
  [ "$(sobre $CARTAO 9) $(sobre $MIRA 9)" = "$1 $1" ]
}
estilos() {
  for t in $CARTAO $MIRA; do
    local e=$((0x$(sobre $t 3))) x=$((0x$(sobre $t 4)))
    [ $((e & ESTILO_DO_POPUP)) = $ESTILO_DO_POPUP ] && [ $((e & 0x00C00000)) = 0 ] ||
      falhou "$t: o estilo devia ser WS_POPUP sem moldura: $(sobre $t 3)"
    [ $((x & ESTENDIDO)) = $ESTENDIDO ] || falhou "$t: o estilo estendido devia ter $(printf %x $ESTENDIDO): $(sobre $t 4)"
  done
}
mostrar_ver() { echo "visto:"; cat "$saidas/ver"; }

# What a window last showed: "largura altura cobertos da_cor x0 y0 x1 y1" (jogo_substituto --pixels).
pixels() { ajudar --pixels "$@" >"$saidas/pixels" && read -r l a cob cor x0 y0 x1 y1 <"$saidas/pixels"; }
# The crosshair: its colour, a small share of its window, centred on it.
mira_desenhada() {
  pixels "Mira do QUELMO" "#00ff88" 40 || return 1
  [ "$l $a" = "220 220" ] && [ "$cor" -ge 20 ] && [ $((cob * 20)) -lt $((l * a)) ] &&
    [ $((x0 + x1 - l)) -ge -2 ] && [ $((x0 + x1 - l)) -le 2 ] && [ $((y0 + y1 - a)) -ge -2 ] && [ $((y0 + y1 - a)) -le 2 ]
}
# The detailed card: its box over the whole window but the rounded corners, light text from the first
# line (past the mascot) down to the lines under it, none of it past the box's padding on the right
# (all in logical units times the scale):
# the note (this test build measures nothing) wraps where the font GDI draws with says, which here is
# wider than the layout's estimate.
detalhado_desenhado() {
  pixels "FPS do QUELMO" "#ffffff" 110 || return 1
  [ "$l $a" = "$cl $ca" ] && [ $((cob * 100)) -ge $((l * a * 98)) ] && [ "$cor" -ge 60 ] &&
    [ "$x1" -ge $((60 * pct / 100)) ] && [ "$y1" -ge $((60 * pct / 100)) ] && [ "$x1" -lt $((l - 13 * pct / 100)) ]
}
# The compact card: no box, its line of text.
minimo_desenhado() {
  pixels "FPS do QUELMO" "#ececec" 110 || return 1
  [ "$l $a" = "118 32" ] && [ $((cob * 2)) -lt $((l * a)) ] && [ "$cor" -ge 15 ]
}
mostrar_pixels() { echo "pixels: $(cat "$saidas/pixels" 2>/dev/null)"; }

esperar "as janelas no lugar, escondidas com a outra janela na frente" no_lugar 0 || mostrar_ver
estilos
[ "$(campo frente 2)" = Outra_janela ] || falhou "a frente devia continuar na outra janela: $(campo frente 2)"

ajudar --frente "Jogo do teste"
esperar "as janelas mostradas com o jogo na frente" no_lugar 1 || mostrar_ver
[ "$(campo frente 2)" = Jogo_do_teste ] || falhou "mostradas, a frente devia continuar no jogo: $(campo frente 2)"
esperar "o cartão detalhado desenhado" detalhado_desenhado || mostrar_pixels
esperar "a mira desenhada" mira_desenhada || mostrar_pixels
mira_larga=$((x1 - x0 + 1)) mira_alta=$((y1 - y0 + 1))

# Aiming (the right button held) hides the crosshair only.
mirando() { ver; [ "$(sobre $CARTAO 9) $(sobre $MIRA 9)" = "1 $1" ]; }
ajudar --botao-direito 1
esperar "a mira escondida enquanto se mira" mirando 0 || mostrar_ver
ajudar --botao-direito 0
esperar "a mira de volta ao soltar o botão" mirando 1 || mostrar_ver

ajudar --mover 140 90
esperar "as janelas seguindo o jogo movido" no_lugar 1 || mostrar_ver
[ "$(campo jogo 2) $(campo jogo 3)" != "60 40" ] || falhou "o jogo não se moveu: $(campo jogo 2) $(campo jogo 3)"

# Another corner and the other mode's size, taken by the open card.
canto=InferiorEsquerdo cl=118 ca=32
responde overlay_gravar '{"modo":"Minimo","canto":"InferiorEsquerdo"}' '"ligado":true'
esperar "o cartão mínimo no canto de baixo à esquerda" no_lugar 1 || mostrar_ver
esperar "o cartão mínimo desenhado" minimo_desenhado || mostrar_pixels

ajudar --frente "Outra janela"
esperar "as janelas escondidas com a outra janela de volta na frente" no_lugar 0 || mostrar_ver
ajudar --frente "Jogo do teste"
esperar "as janelas mostradas de novo com o jogo na frente" no_lugar 1 || mostrar_ver

# The card's switch off closes its window; the crosshair's stays open through the program's end.
responde overlay_gravar '{"modo":"Desligado","canto":"SuperiorDireito"}' '"ligado":false'
sem_cartao() { ver; [ -z "$(sobre $CARTAO 2)" ] && [ -n "$(sobre $MIRA 2)" ]; }
esperar "o cartão fechado, a mira ainda aberta" sem_cartao || mostrar_ver
ajudar --sair-do-quelmo || falhou "a janela escondida do console não estava lá"
acabou() { ! kill -0 "$quelmo_pid" 2>/dev/null; }
if esperar "o fim do quelmo.exe pelo Sair da bandeja" acabou; then
  wait "$quelmo_pid"
  codigo=$?
  [ "$codigo" = 0 ] || falhou "sair pela bandeja devia dar o código 0, deu $codigo"
fi
sem_janelas() { ver; ! grep -q '^sobre ' "$saidas/ver"; }
esperar "nenhuma janela sobre o jogo depois do fim" sem_janelas || mostrar_ver

# ---- At 150 % ----
linha_do_dpi="$(wine_em_arquivo /dev/null reg query 'HKCC\Software\Fonts' /v LogPixels | grep -i 'LogPixels')"
dpi_antes="$(printf '%d' "$(awk '{ print $3 }' <<<"$linha_do_dpi")" 2>/dev/null)"
[ -n "$dpi_antes" ] && [ "$dpi_antes" -gt 0 ] || dpi_antes=96
definir_dpi 144
rm -f "$pasta"/camada_*.bgra
# As in the first start: the game found behind another window, then brought to the front.
ajudar --frente "Outra janela"
esperar "a 150 %, a outra janela na frente" frente_e Outra_janela
env -u QUELMO_CASCA -u QUELMO_PORTA "$wine_sh" "$prefixo" "$quelmo" </dev/null >"$saidas/quelmo" 2>&1 &
quelmo_pid=$!
pids+=($quelmo_pid)
esperar "a 150 %, o endereço do console" tem_endereco || { tr -d '\r' <"$saidas/quelmo" | tail -n 20; exit 1; }
entrar_no_console "$saidas/quelmo"
esperar "a 150 %, o jogo achado pela vigia" jogo_achado || exit 1
ajudar --espiar 'C:\quelmo_jogo\espiao_da_camada.dll' || { falhou "a 150 %, o espião não entrou no quelmo.exe"; exit 1; }
responde overlay_gravar '{"modo":"Detalhado","canto":"SuperiorDireito"}' '"ok":{"config":{"modo":"Detalhado","canto":"SuperiorDireito"'
responde overlay_ligar '{"confirmado":false}' '"ligado":true'
responde mira_ligar '{"mira":{"estilo":"cruz","cor":"#00ff88","tamanho":10,"espessura":2,"abertura":3,"opacidade":1,"contorno":true,"esconder_ao_mirar":true},"confirmado":false}' \
  '"ligada":true'
ajudar --frente "Jogo do teste"
canto=SuperiorDireito cl=330 ca=156 pct=150
esperar "a 150 %, o cartão de 330x156 e a mira de 220 no lugar" no_lugar 1 || mostrar_ver
esperar "a 150 %, o cartão detalhado desenhado" detalhado_desenhado || mostrar_pixels
# The crosshair half as large again in its window of the same size, within a pixel of rounding each side.
mira_a_150() {
  mira_desenhada || return 1
  local dl=$((x1 - x0 + 1 - mira_larga * 3 / 2)) da=$((y1 - y0 + 1 - mira_alta * 3 / 2))
  [ "$dl" -ge -2 ] && [ "$dl" -le 2 ] && [ "$da" -ge -2 ] && [ "$da" -le 2 ]
}
esperar "a 150 %, a mira uma vez e meia maior" mira_a_150 || { mostrar_pixels; echo "a 100 %: ${mira_larga}x${mira_alta}"; }
ajudar --sair-do-quelmo || falhou "a 150 %, a janela escondida do console não estava lá"
esperar "a 150 %, o fim do quelmo.exe" acabou && wait "$quelmo_pid"
definir_dpi "$dpi_antes"
dpi_antes=""

[ "$falhas" = 0 ] && echo "janelas sobre o jogo no Wine: tudo certo"
exit "$falhas"
