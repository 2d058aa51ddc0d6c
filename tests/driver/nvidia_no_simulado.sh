#!/usr/bin/env bash
# The reference for tests/windows/nvidia_no_wine.sh: the same NVIDIA driver states
# (tests/comum/estados_do_driver_nvidia.sh) on the simulated PC's driver, the program run over that
# machine through its terminal host with the same commands, and the same answers. What the stand-in
# library tells apart by itself (no library, a library without its export) is the simulated load's
# outcome here (1 and 2).
# Use: nvidia_no_simulado.sh <folder of quelmo and quelmo-pc>
set -uo pipefail
binarios="$1"
# shellcheck source=../comum/estados_do_driver_nvidia.sh
source "$(dirname "$0")/../comum/estados_do_driver_nvidia.sh"
raiz="$(mktemp -d)"
trap 'rm -rf "$raiz"' EXIT

n=0
for caso in "${ESTADOS_DO_DRIVER_NVIDIA[@]}"; do
  IFS='|' read -r nome biblioteca driver esperado latencia textura limite _ _ <<<"$caso"
  case "$biblioteca" in
    -) carga='{"carga": 1}' ;;
    nvidia-sem-consulta) carga='{"carga": 2}' ;;
    *) carga='{}' ;;
  esac
  n=$((n + 1))
  pc="$raiz/pc$n"
  "$binarios/quelmo-pc" criar "$pc" --modelo desktop-gamer --relogio virtual:10 >"$raiz/criar" 2>&1 &&
    "$binarios/quelmo-pc" elevacao "$pc" sim >>"$raiz/criar" 2>&1 &&
    "$binarios/quelmo-pc" registro "$pc" 'HKLM\SIMULADO\Drivers' Nvidia REG_SZ "$(estado_do_caso "$driver" "$carga")" \
      >>"$raiz/criar" 2>&1 || { falhou "$nome: a máquina não ficou pronta: $(cat "$raiz/criar")"; continue; }
  saida="$(comandos_do_estado | QUELMO_PC="$pc" QUELMO_CASCA=terminal QUELMO_PORTA_DO_CS2=$((20000 + RANDOM % 20000)) \
           "$binarios/quelmo" 2>&1)"
  conferir_estado "$nome" "$saida" "$esperado" "$latencia" "$textura" "$limite"
done

[ "$falhas" = 0 ] && echo "nvidia no PC simulado: tudo certo"
exit "$falhas"
