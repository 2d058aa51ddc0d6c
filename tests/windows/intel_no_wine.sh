#!/usr/bin/env bash
# quelmo.exe under Wine, started as a player starts it, its terminal host driven one command at a time,
# over the stand-in ControlLib.dll in the prefix's System32: the cases of fixtures/drivers/casos_intel.txt
# (the simulated PC's answers are the same, tests/integracao/driver_intel_no_simulado.sh) with every
# record the stand-in got compared byte for byte, then a call that never returns.
# Use: intel_no_wine.sh <wine.sh> <prefix> <quelmo.exe> <ControlLib inteira> <ControlLib sem get/set> <tabela>
set -uo pipefail
wine_sh="$1" prefixo="$2" quelmo="$3" inteira="$4" sem_get_set="$5" tabela="$6"
falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
trabalho="$(mktemp -d)"
sistema="$prefixo/drive_c/windows/system32"
intel="$prefixo/drive_c/quelmo_intel"
ao_lado="$(dirname "$quelmo")/ControlLib.dll"
limpar() {
  rm -f "$sistema/ControlLib.dll" "$ao_lado"
  rm -rf "$intel" "$prefixo"/drive_c/users/*/AppData/Roaming/brevane "$trabalho"
}
trap limpar EXIT
source "$(dirname "$0")/../comum/casos_do_driver_intel.sh"

# The prefix first (wine.sh makes it on the first start).
"$wine_sh" "$prefixo" cmd /c rem </dev/null >/dev/null 2>&1

preparar_driver() {
  local driver="$1"
  shift
  rm -f "$sistema/ControlLib.dll" "$ao_lado"
  rm -rf "$intel" "$prefixo"/drive_c/users/*/AppData/Roaming/brevane
  mkdir -p "$intel"
  case "$driver" in
    # Beside the program is not the system folder: that copy must never be loaded.
    ausente) cp "$inteira" "$ao_lado" ;;
    sem_get_set) cp "$sem_get_set" "$sistema/ControlLib.dll" ;;
    *) cp "$inteira" "$sistema/ControlLib.dll" ;;
  esac
  {
    [ "$driver" = inicio_falha ] && echo "init=0x40000001"
    local v
    for v in "$@"; do echo "$v"; done
  } >"$intel/estado.txt"
  : >"$intel/chamadas.txt"
}

iniciar_quelmo() {
  QUELMO_CASCA=terminal "$wine_sh" "$prefixo" "$quelmo" <"$1" >"$2" 2>&1 &
  quelmo_pid=$!
}

le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }

# A call of the table as the stand-in writes it: each record in groups at the header's offsets, as
# the program's memory held it (padding zero, the name a pointer to an empty string).
como_o_substituto_ve() {  # como_o_substituto_ve <chamada>
  local c="$1" resultado=0
  if [[ "$c" == *' -> '* ]]; then resultado="${c##* -> }" c="${c%% -> *}"; fi
  read -r -a p <<<"$c"
  case "${p[0]}" in
    init) echo "ctlInit 24000000 00000000 $(le32 $((0x10001))) 00000000 00000000 00000000 00000000 00000000 00000000 -> $resultado" ;;
    contar) echo "ctlEnumerateDevices 0 sem-lista -> $resultado" ;;
    listar) echo "ctlEnumerateDevices ${p[1]} lista -> $resultado" ;;
    get|set)
      local recurso="${p[1]}" tipo=4 definir=00 valor=0000000000000000
      [ "$recurso" = 2 ] && tipo=2
      if [ "${p[0]}" = set ]; then
        definir=01
        if [ "$recurso" = 2 ]; then
          valor="0${p[3]%%:*}000000$(le32 "${p[3]#*:}")"
        else
          valor="$(le32 "${p[3]}")00000000"
        fi
      fi
      echo "ctlGetSet3DFeature ${p[2]} 3800000000000000 $(le32 "$recurso")00000000 ponteiro 00${definir}0000$(le32 $tipo) $valor 0000000000000000 0000000000000000 nome=\"\" -> $resultado"
      ;;
  esac
}

conferir_chamadas() {
  local caso="$1" c esperadas=""
  shift
  for c in "$@"; do esperadas+="$(como_o_substituto_ve "$c")"$'\n'; done
  local vistas
  vistas="$(tr -d '\r' <"$intel/chamadas.txt")"
  if [ "${esperadas%$'\n'}" != "$vistas" ]; then
    falhou "$caso: o driver não recebeu o esperado"
    diff <(printf '%s' "$esperadas") <(echo "$vistas")
  fi
}

rodar_casos_intel "$tabela" "$trabalho"

# A call that never returns: ctlGetSet3DFeature of the low latency waits while C:\quelmo_intel\segurar
# exists. With the library open (a first panel), the apply ends at its deadline with its text, the lock
# it held is free (the panel answers at once, without its settings while that call is out), the late
# write is put back once the call returns, and the program then ends when its input does.
preparar_driver presente adaptadores=7 2=1:144 16=0 travar=16
abrir_quelmo "$trabalho"
saida="$trabalho/saida"
r="$(pedir "$saida" 'driver_intel {}')"
[[ "$r" == *'"ajustes":{"baixa_latencia":0,"limite_ligado":true,"limite_fps":144}'* ]] ||
  falhou "chamada parada: o primeiro painel respondeu «$r»"
: >"$intel/segurar"
r="$(pedir "$saida" 'aplicar_ajuste_intel {"opcao":"intel-latencia"}')"
[ "$r" = 'erro aplicar_ajuste_intel "o driver Intel não respondeu a tempo. Nada foi alterado."' ] ||
  falhou "chamada parada: o ajuste respondeu «$r»"
r="$(pedir "$saida" 'driver_intel {}')"
[ "$r" = 'ok driver_intel {"estado":"Disponivel","nota":"Encontrei o driver da Intel. Cada ajuste volta ao que era pelo Desfazer.","ajustes":null,"aplicados":[]}' ] ||
  falhou "chamada parada: o painel respondeu «$r»"
rm -f "$intel/segurar"
volta="$(como_o_substituto_ve 'set 16 7 0')"
for _ in $(seq 1 300); do tr -d '\r' <"$intel/chamadas.txt" | grep -qxF "$volta" && break; sleep 0.2; done
# Once the late call is through, the panel reads the driver again.
for _ in $(seq 1 300); do
  r="$(pedir "$saida" 'driver_intel {}')"
  [[ "$r" == *'"ajustes":null'* ]] || break
  sleep 0.2
done
[[ "$r" == *'"ajustes":{"baixa_latencia":0,"limite_ligado":true,"limite_fps":144}'* ]] ||
  falhou "chamada parada: depois de ela voltar, o painel respondeu «$r»"
fechar_quelmo
esperadas="$(for c in init contar 'listar 1' 'get 2 7' 'get 16 7'; do como_o_substituto_ve "$c"; done
             echo "ctlGetSet3DFeature esperando"
             for c in 'get 16 7' 'set 16 7 1' 'set 16 7 0'; do como_o_substituto_ve "$c"; done)"
vistas="$(tr -d '\r' <"$intel/chamadas.txt" | head -n 9)"
if [ "$esperadas" != "$vistas" ]; then
  falhou "chamada parada: o driver não recebeu o esperado"
  diff <(echo "$esperadas") <(echo "$vistas")
fi
tr -d '\r' <"$intel/estado.txt" | grep -qx '16=0' || falhou "chamada parada: a baixa latência não voltou a 0: $(cat "$intel/estado.txt")"

[ "$falhas" = 0 ] && echo "driver Intel no Wine: tudo certo"
exit "$falhas"
