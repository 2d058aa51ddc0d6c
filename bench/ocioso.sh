#!/usr/bin/env bash
# The console window's cost while nothing happens, beside its yardstick in the same run: the window
# host (build/quelmo with QUELMO_CASCA=janela over a fresh simulated PC and a fresh home, the welcome
# tour open as on a first start) and a bare WebKit window showing one static page (build/janela_nua),
# each under an Xvfb of its own with a compositor, as the window tests run. Each waits `assentar`
# seconds for start-up and the ambient motion to settle, then sums the CPU time of its whole process
# tree (the program and WebKit's processes) over `janela` seconds; printed as % of one core.
# The console runs twice: over a machine whose clock runs in real time, as a player's PC does, and
# over the simulated machine's default clock (ten times real time), where every periodic task of the
# program wakes ten times as often.
#
#   bash bench/ocioso.sh [janela_s=60] [assentar_s=90]
#   QUELMO_BUILD=<build folder>
set -euo pipefail

raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELMO_BUILD:-$raiz/build}"
janela_s="${1:-60}"
assentar_s="${2:-90}"
for b in quelmo quelmo-pc janela_nua; do
  [ -x "$build/$b" ] || { echo "ocioso: falta $build/$b (cmake --build build --target quelmo quelmo-pc janela_nua)" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "ocioso: falta o Xvfb (scripts/dependencias.sh)" >&2; exit 2; }

pasta="$(mktemp -d /tmp/quelmo-ocioso.XXXXXX)"
xvfb_pid="" comp_pid="" alvo_pid=""
encerrar() {
  [ -n "$alvo_pid" ] && kill -KILL -- "-$alvo_pid" 2>/dev/null || true
  [ -n "$comp_pid" ] && kill "$comp_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$pasta"
}
trap encerrar EXIT

# The pids of a process and all its descendants.
arvore() {
  local novos="$1" todos="$1"
  while [ -n "$novos" ]; do
    novos=$(for p in $novos; do cat /proc/"$p"/task/*/children 2>/dev/null; done | tr '\n' ' ')
    todos="$todos $novos"
  done
  echo $todos
}
# User and system ticks of a process, 0 once it is gone.
ticks() { awk '{print $14 + $15}' /proc/"$1"/stat 2>/dev/null || echo 0; }

# medir <nome> <comando…>: the comand's tree CPU over the window, as % of one core (one line).
medir() {
  local nome="$1"; shift
  Xvfb -displayfd 5 -screen 0 1600x1000x24 -nolisten tcp -noreset 5>"$pasta/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$pasta/display" ] && break; sleep 0.05; done
  [ -s "$pasta/display" ] || { echo "ocioso: o Xvfb não abriu uma tela" >&2; exit 2; }
  export DISPLAY=":$(head -1 "$pasta/display")"
  if command -v xcompmgr >/dev/null; then xcompmgr >/dev/null 2>&1 & comp_pid=$!; fi
  setsid env -u WAYLAND_DISPLAY "$@" >"$pasta/$nome.log" 2>&1 &
  alvo_pid=$!
  sleep "$assentar_s"
  declare -A antes=()
  local p
  for p in $(arvore "$alvo_pid"); do antes[$p]=$(ticks "$p"); done
  local t0=$EPOCHREALTIME
  sleep "$janela_s"
  local t1=$EPOCHREALTIME soma=0 linha=""
  for p in $(arvore "$alvo_pid"); do
    local d=$(( $(ticks "$p") - ${antes[$p]:-0} ))
    soma=$((soma + d))
    linha="$linha $(cat /proc/"$p"/comm 2>/dev/null || echo '?')=$d"
  done
  local hz; hz=$(getconf CLK_TCK)
  awk -v n="$nome" -v s="$soma" -v hz="$hz" -v a="$t0" -v b="$t1" -v l="$linha" \
    'BEGIN { printf "%-14s %6.2f %% de um núcleo em %.0f s  (ticks:%s)\n", n, s / hz / (b - a) * 100, b - a, l }'
  kill -TERM -- "-$alvo_pid" 2>/dev/null || true
  sleep 1
  kill -KILL -- "-$alvo_pid" 2>/dev/null || true
  alvo_pid=""
  kill "$comp_pid" "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  comp_pid="" xvfb_pid=""
}

echo "carga da máquina: $(cut -d' ' -f1-3 /proc/loadavg); janela de ${janela_s} s depois de ${assentar_s} s"
for fator in 1 10; do
  "$build/quelmo-pc" criar "$pasta/pc$fator" --relogio "$fator" >/dev/null
  mkdir -p "$pasta/casa$fator"
  medir "console_${fator}x" env HOME="$pasta/casa$fator" QUELMO_PC="$pasta/pc$fator" QUELMO_CASCA=janela "$build/quelmo"
done
medir janela_nua "$build/janela_nua"
echo "carga da máquina: $(cut -d' ' -f1-3 /proc/loadavg)"
