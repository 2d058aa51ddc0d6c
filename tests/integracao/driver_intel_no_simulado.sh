#!/usr/bin/env bash
# The Intel driver's cases (fixtures/drivers/casos_intel.txt) through the program's terminal host over
# the simulated PC, a machine of its own for each case: the reference that the stand-in library under
# Wine is held to (tests/windows/intel_no_wine.sh runs the same table).
# Use: driver_intel_no_simulado.sh <quelmo> <quelmo-pc> <tabela> [caso...]
set -uo pipefail
quelmo="$1" quelmo_pc="$2" tabela="$3"
shift 3
falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
trabalho="$(mktemp -d)"
trap 'rm -rf "$trabalho"' EXIT
source "$(dirname "$0")/../comum/casos_do_driver_intel.sh"

preparar_driver() {  # the simulated driver's state (HKLM\SIMULADO\Drivers\Intel) on a new machine
  local driver="$1" adaptadores="" limite="0:0" modo=0 falha="" v
  shift
  for v in "$@"; do
    case "$v" in
      adaptadores=*) adaptadores="${v#*=}" ;;
      2=*) limite="${v#*=}" ;;
      16=*) modo="${v#*=}" ;;
      falha=*) falha="${v#*=}" ;;
    esac
  done
  local carga=0
  case "$driver" in ausente) carga=1 ;; sem_get_set|inicio_falha) carga=2 ;; esac
  rm -rf "$trabalho/pc"
  "$quelmo_pc" criar "$trabalho/pc" --modelo desktop-gamer --relogio virtual:10 </dev/null >/dev/null || falhou "quelmo-pc criar"
  local e="${limite%%:*}" valor="${limite#*:}"
  local json="{\"carga\":$carga,\"adaptadores\":[${adaptadores}],\"recursos\":{\"2\":$(( (valor & 0xFFFFFFFF) << 32 | e )),\"16\":$modo}}"
  "$quelmo_pc" registro "$trabalho/pc" 'HKLM\SIMULADO\Drivers' Intel REG_SZ "$json" </dev/null >/dev/null ||
    falhou "quelmo-pc registro"
  if [ -n "$falha" ]; then
    "$quelmo_pc" falha "$trabalho/pc" intel.get_set_3d "$falha" $((0x4000FFFF)) </dev/null >/dev/null || falhou "quelmo-pc falha"
  fi
}

iniciar_quelmo() {
  QUELMO_PC="$trabalho/pc" QUELMO_CASCA=terminal QUELMO_PORTA_DO_CS2=$((20000 + RANDOM % 20000)) \
    "$quelmo" <"$1" >"$2" 2>&1 &
  quelmo_pid=$!
}

# The simulated driver's calls stay in the program's memory; the driver's own tests read them.
conferir_chamadas() { :; }

rodar_casos_intel "$tabela" "$trabalho" "$@"
[ "$falhas" = 0 ] && echo "driver Intel no PC simulado: tudo certo"
exit "$falhas"
