#!/usr/bin/env bash
# Start-up of the console window, measured on the built program: N runs (5 unless given) of
# build/quelmo with the window host under an Xvfb of its own, each over a fresh simulated PC and a
# fresh home (data folder, web view storage and caches). Each run waits for the page's first-paint
# line in the log, closes the program and keeps the "abertura" figures; the medians are printed.
#
# The log's figures are real milliseconds from the start-up instant, whatever the simulated PC's
# clock factor; the bench also prints the real time from the process start to the window being on
# the screen (polled through X, 20 ms apart) and to each line reaching the log.
#
#   bash bench/abertura.sh [vezes]
#   QUELMO_BUILD=<build folder>  QUELMO_PC_MODELO=<template>  QUELMO_BENCH_PASTA=<folder kept for a look>
set -euo pipefail

raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELMO_BUILD:-$raiz/build}"
vezes="${1:-5}"
modelo="${QUELMO_PC_MODELO:-desktop-gamer}"
limite_s=90
TITULO="QUELMO — Console de Desempenho"

for b in quelmo quelmo-pc; do
  [ -x "$build/$b" ] || { echo "abertura: falta $build/$b (cmake --build build --target quelmo quelmo-pc)" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "abertura: falta o Xvfb (scripts/dependencias.sh)" >&2; exit 2; }

pasta="${QUELMO_BENCH_PASTA:-$(mktemp -d /tmp/quelmo-abertura.XXXXXX)}"
mkdir -p "$pasta"
[ -n "${QUELMO_BENCH_PASTA:-}" ] || apagar_pasta=1

xvfb_pid="" comp_pid="" quelmo_pid="" vigia_pid=""
encerrar() {
  [ -n "$quelmo_pid" ] && kill -KILL "$quelmo_pid" 2>/dev/null || true
  [ -n "$vigia_pid" ] && kill "$vigia_pid" 2>/dev/null || true
  [ -n "$comp_pid" ] && kill "$comp_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ -n "${apagar_pasta:-}" ]; then rm -rf "$pasta"; fi
}
trap encerrar EXIT

# The screen the window tests use; Xvfb picks a free display number itself.
Xvfb -displayfd 5 -screen 0 1600x1000x24 -nolisten tcp -noreset 5>"$pasta/display" 2>"$pasta/xvfb.err" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$pasta/display" ] && break; sleep 0.05; done
[ -s "$pasta/display" ] || { echo "abertura: o Xvfb não abriu uma tela" >&2; exit 2; }
export DISPLAY=":$(head -1 "$pasta/display")"
# Transparent windows are composited, as on a desktop and in the tests.
if command -v xcompmgr >/dev/null; then
  xcompmgr >/dev/null 2>&1 &
  comp_pid=$!
fi

agora_ms() { local t=$EPOCHREALTIME; echo $(( ${t%.*} * 1000 + 10#${t#*.} / 1000 )); }

mediana() { sort -n | awk '{v[NR] = $1} END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -a pedida abertura pagina parede_na_tela parede_pedida parede_pintura
falhas=0

for ((i = 1; i <= vezes; i++)); do
  corrida="$pasta/corrida-$i"
  rm -rf "$corrida"
  mkdir -p "$corrida/casa"
  "$build/quelmo-pc" criar "$corrida/pc" --modelo "$modelo" >/dev/null

  inicio=$(agora_ms)
  # The window on the screen, as X sees it: mapped and viewable, found by its exact title.
  vigia_pid=""
  if command -v xdotool >/dev/null; then
    (while :; do
      if xdotool search --onlyvisible --name "^$TITULO\$" >/dev/null 2>&1; then agora_ms >"$corrida/na_tela"; break; fi
      sleep 0.02
    done) &
    vigia_pid=$!
  fi
  env -u WAYLAND_DISPLAY QUELMO_CASCA=janela QUELMO_PC="$corrida/pc" HOME="$corrida/casa" \
    XDG_DATA_HOME="$corrida/casa/dados" XDG_CACHE_HOME="$corrida/casa/cache" XDG_CONFIG_HOME="$corrida/casa/config" \
    "$build/quelmo" </dev/null >"$corrida/saida.txt" 2>&1 &
  quelmo_pid=$!

  log="" t_pedida="" t_pintura="" linha_pedida="" linha_pintura=""
  while :; do
    if [ -z "$log" ]; then
      for f in "$corrida"/pc/disco/C/Users/*/AppData/Roaming/brevane/quelmo.log; do [ -f "$f" ] && log="$f"; done
    fi
    if [ -n "$log" ]; then
      if [ -z "$t_pedida" ] && linha_pedida=$(grep -m1 'abertura: janela pedida em' "$log"); then t_pedida=$(agora_ms); fi
      if [ -z "$t_pintura" ] && linha_pintura=$(grep -m1 'abertura: [0-9]* ms (página' "$log"); then t_pintura=$(agora_ms); fi
    fi
    [ -n "$t_pintura" ] && break
    if ! kill -0 "$quelmo_pid" 2>/dev/null || (( $(agora_ms) - inicio > limite_s * 1000 )); then break; fi
    sleep 0.01
  done

  kill -TERM "$quelmo_pid" 2>/dev/null || true
  for _ in $(seq 200); do kill -0 "$quelmo_pid" 2>/dev/null || break; sleep 0.05; done
  kill -KILL "$quelmo_pid" 2>/dev/null || true
  wait "$quelmo_pid" 2>/dev/null || true
  quelmo_pid=""
  [ -n "$vigia_pid" ] && { kill "$vigia_pid" 2>/dev/null || true; wait "$vigia_pid" 2>/dev/null || true; }

  if [ -z "$t_pintura" ] || [ -z "$t_pedida" ]; then
    echo "corrida $i: sem a linha da primeira pintura em ${limite_s} s (saída em $corrida/saida.txt)" >&2
    falhas=$((falhas + 1))
    continue
  fi
  p=$(grep -o 'janela pedida em [0-9]*' <<<"$linha_pedida" | grep -o '[0-9]*$')
  a=$(grep -o 'abertura: [0-9]* ms' <<<"$linha_pintura" | grep -o '[0-9]*' | head -1)
  g=$(grep -o 'página: [0-9]* ms' <<<"$linha_pintura" | grep -o '[0-9]*')
  pedida+=("$p") abertura+=("$a") pagina+=("$g")
  parede_pedida+=("$((t_pedida - inicio))") parede_pintura+=("$((t_pintura - inicio))")
  na_tela="-"
  if [ -s "$corrida/na_tela" ]; then
    na_tela=$(($(cat "$corrida/na_tela") - inicio))
    parede_na_tela+=("$na_tela")
  fi
  printf 'corrida %d: janela pedida em %s ms, abertura %s ms, página %s ms; do início do processo: janela na tela %s ms, janela pedida %d ms, primeira pintura %d ms\n' \
    "$i" "$p" "$a" "$g" "$na_tela" "$((t_pedida - inicio))" "$((t_pintura - inicio))"
done

if ((${#abertura[@]} == 0)); then
  echo "abertura: nenhuma corrida chegou à primeira pintura" >&2
  exit 1
fi
m() { printf '%s\n' "$@" | mediana; }
echo
echo "medianas de ${#abertura[@]} corrida(s), modelo $modelo, carga $(cut -d' ' -f1-3 /proc/loadavg):"
echo "  no log, em tempo real desde o instante de abertura:"
echo "    abertura: janela pedida em        $(m "${pedida[@]}") ms"
echo "    abertura (primeira pintura)        $(m "${abertura[@]}") ms"
echo "    página: navegação → primeiro desenho $(m "${pagina[@]}") ms (relógio da página)"
echo "  em tempo real, desde o início do processo:"
((${#parede_na_tela[@]})) && echo "    janela na tela (X)                 $(m "${parede_na_tela[@]}") ms"
echo "    janela pedida (linha no log)       $(m "${parede_pedida[@]}") ms"
echo "    primeira pintura (linha no log)    $(m "${parede_pintura[@]}") ms"
((falhas == 0)) || { echo "$falhas corrida(s) sem primeira pintura" >&2; exit 1; }
