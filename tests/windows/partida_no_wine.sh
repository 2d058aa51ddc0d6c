#!/usr/bin/env bash
# A match measured by quelmo.exe under Wine, started as a player starts it (no argument, no Edge: the
# console at its address), from a folder of the prefix that holds, beside it, the tests' PresentMon.exe
# (the only one a test build accepts, by its digest) and the tests' pdh.dll (Wine's has no GPU engine
# counters, so no window would ever be judged a game), with the newer NVML's stand-in (only the event
# reasons) in NVIDIA's own folder and a stand-in game (jogo_substituto.cpp as rdr2.exe) covering the
# display in front. The after-match task follows the game, measures it at its own time (its first tick
# 30 s after start, then 180 s of the same game in front, then a 20-second window) and stores the match:
# what medicoes_automaticas and relatorio_da_ultima_partida answer carries the card's readings as NVML
# gave them (power, temperature, clock, use, the limit, and the thermal clock reason through the event
# reasons), the frames as PresentMon gave them, and the stand-ins' logs what the program asked of them.
# Use: partida_no_wine.sh <wine.sh> <prefix> <quelmo.exe> <PresentMon.exe> <pdh.dll> <jogo_substituto.exe>
#        <nvml.dll with only the event reasons> <a real PresentMon capture (.csv)>
set -uo pipefail
wine_sh="$1" prefixo="$2" quelmo="$3" presentmon="$4" pdh="$5" jogo="$6" nvml="$7" captura="$8"
falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
igual() {  # igual <what> <got> <expected>
  [ "$2" = "$3" ] || falhou "$1: veio «$2», esperava «$3»"
}
saidas="$(mktemp -d)"
lote='quelmo_partida.bat'
# shellcheck source=comum_no_wine.sh
source "$(dirname "$0")/comum_no_wine.sh"
pasta="$prefixo/drive_c/quelmo_partida"
programa="$pasta/programa"
nvidia="$prefixo/drive_c/quelmo_nvidia"
nvsmi="$prefixo/drive_c/Program Files/NVIDIA Corporation/NVSMI"
pids=()
# The NVIDIA driver leaves the shared prefix with the test: the other tests' PCs have none.
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
      rm -rf "$saidas" "$pasta" "$nvidia" "$nvsmi" "$prefixo/drive_c/$lote"' EXIT
esperar() {  # esperar <what> <seconds> <command...>: a state, polled
  local o_que="$1" limite="$2"; shift 2
  for _ in $(seq 1 $((limite * 2))); do "$@" && return 0; sleep 0.5; done
  falhou "$o_que: não aconteceu em $limite s"
  return 1
}

wine_em_arquivo /dev/null cmd /c rem >/dev/null
rm -rf "$pasta" "$nvidia" "$prefixo"/drive_c/users/*/AppData/Roaming/brevane
mkdir -p "$programa" "$nvidia" "$nvsmi"
cp "$quelmo" "$presentmon" "$pdh" "$programa/"
cp "$jogo" "$pasta/rdr2.exe"
cp "$jogo" "$pasta/notas.exe"
# The frames: the header and the game's rows of a real capture, as recorded.
grep -e '^.\?.\?.\?Application,' -e '^PresentBench\.exe,' "$captura" >"$programa/quadros_do_presentmon.csv"
printf '%s|rdr2.exe|97\n' '\GPU Engine(*engtype_3D)\Utilization Percentage' '\GPU Engine(*)\Utilization Percentage' \
  >"$programa/substituto_pdh.txt"
cp "$nvml" "$nvsmi/nvml.dll"
printf '%s' '{"temperatura": 71, "clock": 1875, "potencia_mw": 215500, "limite_mw": 250000, "uso": 97, "memoria": 55, "motivos": "0x60"}' \
  >"$nvidia/nvml.json"
# No Edge: the console stays at its address, and no window of Edge's takes the foreground.
em_lote 'reg delete "HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\msedge.exe" /f >nul 2>nul' >/dev/null

ajudar() { "$wine_sh" "$prefixo" "$pasta/notas.exe" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
jogo_na_frente() { ajudar --ver | grep -qx 'frente Jogo_do_teste'; }
# The game's window covers the display, as a game's does.
"$wine_sh" "$prefixo" "$pasta/rdr2.exe" --jogo 1024 768 </dev/null >/dev/null 2>&1 &
pids+=($!)
esperar "a janela do jogo na frente" 120 jogo_na_frente || exit 1

env -u QUELMO_CASCA -u QUELMO_PORTA "$wine_sh" "$prefixo" "$programa/quelmo.exe" </dev/null >"$saidas/quelmo" 2>&1 &
quelmo_pid=$!
pids+=($quelmo_pid)
tem_endereco() { grep -q 'segredo=' "$saidas/quelmo"; }
esperar "o endereço do console" 120 tem_endereco || { tr -d '\r' <"$saidas/quelmo" | tail -n 20; exit 1; }
entrar_no_console "$saidas/quelmo"
ler() {  # ler <Python expression on the answer's "ok" value j>
  python3 -c 'import json, sys; j = json.load(open(sys.argv[1]))["ok"]; print(json.dumps(eval(sys.argv[2]), sort_keys=True))' \
    "$saidas/corpo" "$1"
}
medida() { invocar medicoes_automaticas '{}' && [ "$(ler 'len(j)' 2>/dev/null)" = 1 ]; }
# 30 s to the first tick, 180 s of the game in front, the 20-second window: some four minutes.
if ! esperar "a partida medida" 420 medida; then
  cat "$saidas/corpo"; echo
  tr -d '\r' <"$saidas/quelmo" | grep -i -e 'medi' -e presentmon | tail -n 20
  exit 1
fi

# The card's readings over the window, as the NVML stand-in gave them: 215.5 W of a 250 W limit, 71 °C,
# 1875 MHz, 97 %, and the clocks held back by heat (0x60) at every reading of the reasons.
igual "a placa na partida" "$(ler "{k: v for k, v in j[0]['placa'].items() if k != 'amostras'}")" \
  '{"clock_medio_mhz": 1875.0, "limite_w": 250.0, "motivos_lidos": true, "pct_freio_de_hardware": 0.0, "pct_termico": 100.0, "pct_teto_de_energia": 0.0, "potencia_media_w": 215.5, "temperatura_max_c": 71, "temperatura_media_c": 71.0, "uso_medio_pct": 97.0}'
# Readings through the whole window, not only its first: each tick sleeps 200 ms and then does its
# work, so on two starved cores (beside the page tests) a tick took some 330 ms; one a second is the
# floor asked here.
igual "leituras da placa" "$(ler "j[0]['placa']['amostras'] >= 20")" true
igual "freios na partida" "$(ler "[j[0]['eventos'][k] for k in ('freios_lidos', 'freando_no_inicio')]")" '[true, true]'
# The graphics use from the counters, the frames from PresentMon.
igual "o jogo e o uso da placa" "$(ler "[j[0]['jogo'], j[0]['gpu_uso_pct']]")" '["rdr2.exe", 97.0]'
igual "medido pelo PresentMon" "$(ler "[j[0]['presentmon'] is not None, j[0]['quadros'] >= 1000, 80 < j[0]['fps'] < 100]")" \
  '[true, true, true]'
invocar relatorio_da_ultima_partida '{}'
igual "o relatório da partida" "$(ler "[j['jogo'], j['janelas'], j['janelas_com_freio_lido'], j['ja_freava']]")" \
  '["rdr2.exe", 1, 1, true]'

# What the program asked of the stand-ins: a 20-second capture of the game, and NVML's reasons by the
# newer entry point, the older being missing.
registro="$(tr -d '\r' <"$programa/substituto_presentmon.log")"
pid_do_jogo="$(sed -n 's/^--process_id \([0-9]*\) --timed 20 .* -> medindo rdr2\.exe$/\1/p' <<<"$registro" | head -n 1)"
igual "a captura pedida" "$(grep -c -- ' -> medindo ' <<<"$registro") $(grep -m1 -- ' -> medindo ' <<<"$registro")" \
  "1 --process_id $pid_do_jogo --timed 20 --terminate_after_timed --output_stdout --no_console_stats --v2_metrics --track_frame_type --qpc_time --session_name QUELMO --stop_existing_session -> medindo rdr2.exe"
grep -qE -- "--timed 20 .* -> quadros [0-9]+ em 2[0-9]\.[0-9] s \(fim do tempo\)$" <<<"$registro" ||
  falhou "a captura não foi até o fim: $registro"
grep -q '^nvmlDeviceGetCurrentClocksEventReasons 96 -> 0' "$nvidia/chamadas.txt" ||
  falhou "os motivos do clock não foram lidos: $(grep -m3 Reasons "$nvidia/chamadas.txt")"
grep -qxF '\GPU Engine(*engtype_3D)\Utilization Percentage -> 00000000' "$programa/substituto_pdh.log" ||
  falhou "o uso da placa do jogo não foi pedido: $(head -n 5 "$programa/substituto_pdh.log")"

ajudar --sair-do-quelmo || falhou "a janela escondida do console não estava lá"
acabou() { ! kill -0 "$quelmo_pid" 2>/dev/null; }
esperar "o fim do quelmo.exe" 60 acabou
if [ "$falhas" = 0 ]; then echo "partida no Wine: tudo certo"
else echo "--- o registro do programa:"; cat "$prefixo"/drive_c/users/*/AppData/Roaming/brevane/quelmo.log | tr -d '\r' | tail -n 40
fi
exit "$falhas"
