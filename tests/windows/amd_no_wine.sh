#!/usr/bin/env bash
# quelmo.exe under Wine, as a player starts it (its terminal host), over a stand-in ADLX runtime in the
# prefix's System32 (tests/windows/adlx_substituto.cpp), whose state is C:\quelmo_adlx\estado.json and
# which logs every call it gets to C:\quelmo_adlx\chamadas.txt. The program's own commands: the AMD
# panel for each state of the case table the Linux test runs over the simulated PC (the same answers),
# then what the table cannot say: a library that lacks an entry point, the GPU kept, the version asked,
# every option applied and undone as the driver saw it (an earlier run's undo with a level or a
# sharpness too), the colours set and put back, a call that never returns, what the program still
# holds when it ends, and an end with a call still held.
# Use: amd_no_wine.sh <wine.sh> <prefix> <quelmo.exe> <folder of the stand-ins> <case table>
set -uo pipefail
wine_sh="$1" prefixo="$2" quelmo="$3" substitutos="$4" tabela="$5"
falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
saidas="$(mktemp -d)"
sistema="$prefixo/drive_c/windows/system32"
pasta="$prefixo/drive_c/quelmo_adlx"
# The prefix is shared with the other Windows tests: the stand-in leaves it with the test.
trap 'rm -f "$sistema/amdadlx64.dll"; rm -rf "$pasta" "$saidas"' EXIT
# Output goes through files, never a pipe (see quelmo_no_wine.sh).
"$wine_sh" "$prefixo" cmd /c rem </dev/null >/dev/null 2>&1

# A fresh data folder and driver: <stand-in dll, or nothing> <state>.
instalar() {
  rm -f "$sistema/amdadlx64.dll"
  rm -rf "$pasta" "$prefixo"/drive_c/users/*/AppData/Roaming/brevane
  mkdir -p "$pasta"
  printf '%s' "$2" >"$pasta/estado.json"
  [ -n "$1" ] && cp "$substitutos/$1" "$sistema/amdadlx64.dll"
}
estado() { printf '%s' "$1" >"$pasta/estado.json.novo" && mv "$pasta/estado.json.novo" "$pasta/estado.json"; }
chamadas() { tr -d '\r' <"$pasta/chamadas.txt" 2>/dev/null; }
tem_chamada() {  # tem_chamada <caso> <line of the stand-in's log>
  grep -qxF -- "$2" <<<"$(chamadas)" || { falhou "$1: o driver não recebeu «$2»"; chamadas | tail -n 30; }
}
nao_tem_chamada() {
  ! grep -qF -- "$2" <<<"$(chamadas)" || falhou "$1: o driver recebeu «$2»"
}
# The program's end: the interfaces it still held, in the stand-in's words.
em_aberto() {
  local l
  l="$(chamadas | grep '^em aberto:' | tail -n 1)"
  [ "$l" = "em aberto:$2" ] || falhou "$1: ao fechar, ${l:-sem o relatório do driver} (esperava «em aberto:$2»)"
}
# JSON compared as values: <case> <answer line> <prefix> <expected JSON>.
json_igual() {
  python3 - "$1" "$2" "$3" "$4" <<'EOF' || falhas=$((falhas + 1))
import json, sys
caso, linha, prefixo, esperado = sys.argv[1:]
if not linha.startswith(prefixo):
    print(f"FALHOU: {caso}: sem «{prefixo}» na resposta: {linha!r}"); sys.exit(1)
recebido = json.loads(linha[len(prefixo):])
if recebido != json.loads(esperado):
    print(f"FALHOU: {caso}:\n  recebido {json.dumps(recebido, ensure_ascii=False)}\n  esperado {esperado}"); sys.exit(1)
EOF
}
campo() { python3 -c 'import json,sys; v=json.load(open(sys.argv[1])); [v:=v[k] for k in sys.argv[2:]]; print(json.dumps(v, sort_keys=True))' "$pasta/estado.json" "$@"; }

# One run: the commands, then the end of input; its answers.
rodar() {
  printf '%s\n' "$@" >"$saidas/entrada"
  QUELMO_CASCA=terminal "$wine_sh" "$prefixo" "$quelmo" <"$saidas/entrada" >"$saidas/saida" 2>&1
  echo "codigo $?" >>"$saidas/saida"
  tr -d '\r' <"$saidas/saida"
}
# A run fed one command at a time, each after the answer to the one before.
abrir_sessao() {
  rm -f "$saidas/fifo" "$saidas/sessao"
  mkfifo "$saidas/fifo"
  QUELMO_CASCA=terminal "$wine_sh" "$prefixo" "$quelmo" <"$saidas/fifo" >"$saidas/sessao" 2>&1 &
  sessao=$!
  exec 3>"$saidas/fifo"
}
pedir() {  # pedir <command line> <answer's start>: the answer line
  local antes
  antes="$(grep -c -- "$2" "$saidas/sessao")"
  printf '%s\n' "$1" >&3
  for _ in $(seq 1 600); do
    [ "$(grep -c -- "$2" "$saidas/sessao")" -gt "$antes" ] && break
    kill -0 "$sessao" 2>/dev/null || break
    sleep 0.1
  done
  tr -d '\r' <"$saidas/sessao" | grep -- "$2" | sed -n "$((antes + 1))p"
}
esperar_chamada() {  # the stand-in's log line, once it comes
  for _ in $(seq 1 300); do grep -qxF -- "$1" <<<"$(chamadas)" && return 0; sleep 0.1; done
  return 1
}
fechar_sessao() {
  exec 3>&-
  for _ in $(seq 1 600); do kill -0 "$sessao" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$sessao" 2>/dev/null; then
    falhou "o programa não terminou depois do fim da entrada"
    # The program itself, not only the Wine launcher that waits for it: nothing is left running.
    WINEPREFIX="$prefixo" "${WINESERVER:-/usr/lib/wine/wineserver}" -k 2>/dev/null
    kill "$sessao" 2>/dev/null
  fi
  wait "$sessao"
  codigo=$?
  [ "$codigo" = 0 ] || { falhou "o programa terminou com $codigo"; tr -d '\r' <"$saidas/sessao" | tail -n 20; }
}
casos() { python3 -c 'import json,sys
for c in json.load(open(sys.argv[1]))[sys.argv[2]]:
    print("\t".join([c["caso"], json.dumps(c["estado"]), json.dumps(c["painel"], ensure_ascii=False)]))' "$tabela" "$1"; }

NOTA_NAO='Encontrei uma placa AMD, mas o driver não respondeu ao QUELMO. Atualize o AMD Software: Adrenalin Edition e tente de novo. Nada foi alterado.'
NOTA_SEM='Estes ajustes são para placas AMD Radeon.'
painel_sem() { printf '{"estado":"%s","nota":"%s","ajustes":null,"sensores":null,"aplicados":[]}' "$1" "$2"; }

# ---- The table's openings, one run each. With no library in System32 the build's own copy beside
# quelmo.exe must not be taken: only System32's counts. ----
while IFS=$'\t' read -r caso est painel; do
  if [ "$(python3 -c 'import json,sys; print(json.loads(sys.argv[1]).get("carga",0))' "$est")" = 1 ]; then
    instalar "" "$est"
    [ -f "$(dirname "$quelmo")/amdadlx64.dll" ] || falhou "$caso: o substituto devia estar ao lado do quelmo.exe"
  else
    instalar amdadlx64.dll "$est"
  fi
  saida="$(rodar 'driver_amd {}')"
  json_igual "$caso" "$(grep '^ok driver_amd ' <<<"$saida")" 'ok driver_amd ' "$painel"
  if [ -f "$sistema/amdadlx64.dll" ]; then
    em_aberto "$caso" ""
  elif [ -e "$pasta/chamadas.txt" ]; then
    falhou "$caso: o programa carregou um amdadlx64.dll de fora do System32"
  fi
done < <(casos aberturas)

# ---- Openings only a Windows library can show, one run each:
# <case>|<stand-in>|<state>|<state name>|<note>|<log lines, ';'-separated>|<held at the end>
ABERTURAS=(
  "sem ADLXInitialize|adlx_sem_ADLXInitialize.dll|{}|NaoCarregou|$NOTA_NAO||"
  "sem ADLXQueryFullVersion, GetGPUs falha|adlx_sem_ADLXQueryFullVersion.dll|{\"falhas\":[\"GetGPUs\"]}|NaoCarregou|$NOTA_NAO|ADLXInitialize 0x000200000000007D;GetGPUs|"
  "versão maior, serviços 3D sem interface|amdadlx64.dll|{\"versao\":562954248388608,\"gpus\":[1],\"nulos\":[\"Get3DSettingsServices\"]}|NaoCarregou|$NOTA_NAO|ADLXInitialize 0x000200000000007D;IADLXGPU.Type 0;Get3DSettingsServices|"
  "a primeira GPU não se obtém, a segunda não diz o tipo|amdadlx64.dll|{\"gpus\":[2,2],\"nulos\":[\"IADLXGPUList.At 0\"],\"falhas\":[\"IADLXGPU.Type\"],\"desempenho\":false}|Disponivel||IADLXGPUList.At 1;IADLXGPU.Type 1| IADLX3DSettingsServices IADLXGPU 1"
)
for linha in "${ABERTURAS[@]}"; do
  IFS='|' read -r caso dll est nome nota esperadas abertos <<<"$linha"
  instalar "$dll" "$est"
  saida="$(rodar 'driver_amd {}')"
  if [ "$nome" = Disponivel ]; then
    grep -q '^ok driver_amd {"estado":"Disponivel"' <<<"$saida" || falhou "$caso: $(grep driver_amd <<<"$saida")"
  else
    json_igual "$caso" "$(grep '^ok driver_amd ' <<<"$saida")" 'ok driver_amd ' "$(painel_sem "$nome" "$nota")"
  fi
  IFS=';' read -ra linhas <<<"$esperadas"
  for l in "${linhas[@]}"; do tem_chamada "$caso" "$l"; done
  if [ -z "$esperadas" ] && [ "$nome" != Disponivel ]; then
    [ "$(chamadas | grep -vc '^em aberto:')" = 0 ] || falhou "$caso: o driver recebeu chamadas: $(chamadas | head -n 3)"
  fi
  # What was handed out before a failure went back; an open keeps one GPU and the services.
  em_aberto "$caso" "$abertos"
done

# ---- An open that never returns: the panel says NaoCarregou at the deadline, and the open's own
# outcome counts once it returns. ----
instalar amdadlx64.dll '{"trava":"GetGPUs"}'
abrir_sessao
json_igual "abertura travada" "$(pedir 'driver_amd {}' '^ok driver_amd ')" 'ok driver_amd ' "$(painel_sem NaoCarregou "$NOTA_NAO")"
touch "$pasta/soltar"
esperar_chamada "soltou GetGPUs" || falhou "abertura travada: o driver não foi solto"
for _ in $(seq 1 50); do
  r="$(pedir 'driver_amd {}' '^ok driver_amd ')"
  grep -q '^ok driver_amd {"estado":"Disponivel"' <<<"$r" && break
done
grep -q '^ok driver_amd {"estado":"Disponivel"' <<<"$r" || falhou "abertura travada, depois de solta: $r"
fechar_sessao

# ---- One run with the access open: an integrated GPU first, then two discrete ones (the first
# discrete is kept), a runtime older than the version asked for. ----
ABERTO='{"versao":281479271678008,"gpus":[1,2,2]}'
instalar amdadlx64.dll "$ABERTO"
# Two changes of an earlier run whose undo writes a number as well: Anti-Lag's level (through
# IADLX3DAntiLag1) and Super Resolution's sharpness.
dados="$(ls -d "$prefixo"/drive_c/users/*/AppData/Roaming | grep -v /Public/ | head -n 1)/brevane"
mkdir -p "$dados"
cat >"$dados/changes.json" <<'FIM'
[{"optimization_id":"amd-antilag","name":"Radeon Anti-Lag (driver AMD)","timestamp":1717000000,
  "changes":[{"type":"DriverAmd","opcao":"amd-antilag","valor_anterior":"1:2"}]},
 {"optimization_id":"amd-rsr","name":"Radeon Super Resolution (driver AMD)","timestamp":1717000001,
  "changes":[{"type":"DriverAmd","opcao":"amd-rsr","valor_anterior":"0:75"}]}]
FIM
abrir_sessao
grep -q '^ok driver_amd {"estado":"Disponivel"' <<<"$(pedir 'driver_amd {}' '^ok driver_amd ')" || falhou "aberto: não ficou Disponivel"
for id in amd-antilag amd-rsr; do
  r="$(pedir "revert_optimization {\"id\":\"$id\"}" '^\(ok\|erro\) revert_optimization ')"
  grep -q '^ok revert_optimization ' <<<"$r" || falhou "desfazer $id da execução anterior: $r"
done
for l in "IADLX3DAntiLag.QueryInterface" "IADLX3DAntiLag.SetLevel 2 (IADLXGPU 1)" \
         "IADLX3DAntiLag.SetEnabled true (IADLXGPU 1)" "IADLX3DRadeonSuperResolution.SetSharpness 75" \
         "IADLX3DRadeonSuperResolution.SetEnabled false"; do
  tem_chamada "desfeito da execução anterior" "$l"
done
# The table's readings, one state after another.
while IFS=$'\t' read -r caso est painel; do
  estado "$est"
  json_igual "$caso" "$(pedir 'driver_amd {}' '^ok driver_amd ')" 'ok driver_amd ' "$painel"
done < <(casos leituras)
tem_chamada "versão do runtime" "ADLXInitialize 0x0001000100000038"
tem_chamada "GPU guardada" "GetFrameRateTargetControl IADLXGPU 1"
tem_chamada "métricas da GPU guardada" "GetCurrentGPUMetrics IADLXGPU 1"
nao_tem_chamada "GPU guardada" "IADLXGPU 2)"

# Each option applied, then undone, as the driver saw it: <option>|<history id>|<log when applied>|<log when undone>.
ANTES='{"faixa_minima":30,"faixa_maxima":240,"recursos":{"0":{"ligado":false},"1":{"ligado":false},"2":{"ligado":false,"numero":144},"3":{"ligado":false}}}'
OPCOES=(
  'amd-antilag|amd-antilag|IADLX3DAntiLag.SetEnabled true (IADLXGPU 1)|IADLX3DAntiLag.SetEnabled false (IADLXGPU 1)'
  'amd-afmf|amd-afmf|IADLX3DSettingsServices.QueryInterface;GetAMDFluidMotionFrames;IADLX3DAMDFluidMotionFrames.SetEnabled true|IADLX3DAMDFluidMotionFrames.SetEnabled false'
  'amd-rsr|amd-rsr|IADLX3DRadeonSuperResolution.SetEnabled true|IADLX3DRadeonSuperResolution.SetEnabled false'
  'amd-frtc:1000|amd-frtc|IADLX3DFrameRateTargetControl.SetFPS 240 (IADLXGPU 1);IADLX3DFrameRateTargetControl.SetEnabled true (IADLXGPU 1)|IADLX3DFrameRateTargetControl.SetFPS 144 (IADLXGPU 1);IADLX3DFrameRateTargetControl.SetEnabled false (IADLXGPU 1)'
)
# opcoes aplicar|desfazer: each option's command, its answer and what the driver got.
opcoes() {
  local opcao id aplicar desfazer comando nome linhas l r
  for linha in "${OPCOES[@]}"; do
    IFS='|' read -r opcao id aplicar desfazer <<<"$linha"
    if [ "$1" = aplicar ]; then
      comando="aplicar_ajuste_amd {\"opcao\":\"$opcao\"}" nome=aplicar_ajuste_amd linhas="$aplicar"
    else
      comando="revert_optimization {\"id\":\"$id\"}" nome=revert_optimization linhas="$desfazer"
    fi
    : >"$pasta/chamadas.txt"
    r="$(pedir "$comando" "^\\(ok\\|erro\\) $nome ")"
    grep -q "^ok $nome {\"id\":\"$id\"\|^ok revert_optimization " <<<"$r" || falhou "$1 $opcao: $r"
    IFS=';' read -ra linhas <<<"$linhas"
    for l in "${linhas[@]}"; do tem_chamada "$1 $opcao" "$l"; done
  done
}
estado "$ANTES"
recursos_antes="$(campo recursos)"
opcoes aplicar
json_igual "tudo aplicado" "$(pedir 'driver_amd {}' '^ok driver_amd ')" 'ok driver_amd ' \
  '{"estado":"Disponivel","nota":"Encontrei o driver da AMD. Cada ajuste volta ao que era pelo Desfazer.","ajustes":{"anti_lag":true,"afmf":true,"rsr":true,"limite_ligado":true,"limite_fps":240,"limite_faixa":[30,240]},"sensores":{"uso_pct":97.0,"temperatura_c":68.0,"ponto_quente_c":84.5,"clock_mhz":2480,"potencia_w":231.5,"vram_usada_mb":7340},"aplicados":["amd-antilag","amd-afmf","amd-rsr","amd-frtc"]}'
opcoes desfazer
[ "$(campo recursos)" = "$recursos_antes" ] || falhou "desfeito, o driver não voltou ao que era: $(campo recursos)"

# The colours: three displays, the second without a colour interface, the third without a name.
TELAS='{"telas":[{"nome":"Tela A","faixas":{"Saturacao":{"atual":100,"minimo":0,"maximo":200,"passo":1},"Matiz":{"atual":0,"minimo":0,"maximo":359,"passo":1},"Brilho":{"atual":0,"minimo":-100,"maximo":100,"passo":5},"Contraste":{"atual":100,"minimo":0,"maximo":200,"passo":4},"Temperatura":{"atual":6500,"minimo":3000,"maximo":10000,"passo":100}}},{"nome":"Tela B","cor":false},{"nome":"","faixas":{"Saturacao":{"atual":50,"minimo":0,"maximo":100,"passo":1}}}]}'
estado "$TELAS"
telas_antes="$(campo telas)"
grep -q '^ok cores_estado {"caminho":"Amd"' <<<"$(pedir 'cores_estado {}' '^\(ok\|erro\) cores_estado ')" ||
  falhou "cores_estado: $(tr -d '\r' <"$saidas/sessao" | grep cores_estado | tail -n 1)"
: >"$pasta/chamadas.txt"
r="$(pedir 'cores_aplicar {"ajuste":{"saturacao":80,"brilho":10,"contraste":-20,"gama":100,"matiz":-30}}' '^\(ok\|erro\) cores_aplicar ')"
[ "$r" = 'ok cores_aplicar "Amd"' ] || falhou "cores_aplicar: $r"
# 80 of 0..200 around the middle is 160; 10 of −40..40 on −100..100 is 25; −20 on 0..200 is 50, 48 on a
# step of 4; −30 degrees on a hue from 0 is 330. The third display has saturation alone (50 on 0..100: 80).
for l in "IADLXDisplayCustomColor 0.SetSaturation 160" "IADLXDisplayCustomColor 0.SetBrightness 25" \
         "IADLXDisplayCustomColor 0.SetContrast 48" "IADLXDisplayCustomColor 0.SetHue 330" \
         "IADLXDisplayCustomColor 2.SetSaturation 80"; do
  tem_chamada "cores aplicadas" "$l"
done
nao_tem_chamada "cores aplicadas" "SetTemperature"
r="$(pedir 'cores_restaurar {}' '^\(ok\|erro\) cores_restaurar ')"
grep -q '^ok cores_restaurar' <<<"$r" || falhou "cores_restaurar: $r"
[ "$(campo telas)" = "$telas_antes" ] || falhou "cores devolvidas: o driver ficou com $(campo telas)"

# A call that never returns: the apply ends at its deadline with its text, the history's lock is free
# for the next command, the driver's answers at once meanwhile; once the call returns, its late write
# goes back and the driver answers again.
estado '{"trava":"IADLX3DAntiLag.SetEnabled"}'
r="$(pedir 'aplicar_ajuste_amd {"opcao":"amd-antilag"}' '^\(ok\|erro\) aplicar_ajuste_amd ')"
[ "$r" = 'erro aplicar_ajuste_amd "o driver AMD não respondeu a tempo. Nada foi alterado."' ] || falhou "travado: $r"
r="$(pedir 'historico_de_mudancas {}' '^\(ok\|erro\) historico_de_mudancas ')"
grep -q '^ok historico_de_mudancas' <<<"$r" || falhou "travado, o histórico não respondeu: $r"
r="$(pedir 'aplicar_ajuste_amd {"opcao":"amd-rsr"}' '^\(ok\|erro\) aplicar_ajuste_amd ')"
[ "$r" = 'erro aplicar_ajuste_amd "o driver AMD não respondeu a tempo. Nada foi alterado."' ] || falhou "travado, o segundo: $r"
nao_tem_chamada "travado" "IADLX3DRadeonSuperResolution"
touch "$pasta/soltar"
esperar_chamada "IADLX3DAntiLag.SetEnabled false (IADLXGPU 1)" || falhou "a escrita atrasada não voltou: $(chamadas | tail -n 5)"
estado '{}'
r="$(pedir 'driver_amd {}' '^ok driver_amd ')"
grep -q '"ajustes":{"anti_lag":false' <<<"$r" || falhou "depois do atraso: $r"
grep -q '"aplicados":\[\]' <<<"$r" || falhou "depois do atraso, algo ficou no histórico: $r"
fechar_sessao
# Held for the program's life: the kept GPU and the 3D settings services; nothing else.
em_aberto "ao fechar" " IADLX3DSettingsServices IADLXGPU 1"
chamadas | grep '^ERRO' && falhou "o driver recusou chamadas"

# A call still held when the person closes the program, never let go: the end keeps its bounds, its
# code and the closed session, though the runtime's own end would wait for the lock the held call keeps.
instalar amdadlx64.dll '{"gpus":[2],"trava":"IADLX3DAntiLag.SetEnabled"}'
abrir_sessao
r="$(pedir 'aplicar_ajuste_amd {"opcao":"amd-antilag"}' '^\(ok\|erro\) aplicar_ajuste_amd ')"
[ "$r" = 'erro aplicar_ajuste_amd "o driver AMD não respondeu a tempo. Nada foi alterado."' ] || falhou "preso no fim: $r"
fechar_sessao
tem_chamada "preso no fim" "travou em IADLX3DAntiLag.SetEnabled"
grep -q '"fechou_normalmente":true' "$prefixo"/drive_c/users/*/AppData/Roaming/brevane/sessao.json ||
  falhou "preso no fim: a sessão não ficou fechada"
grep -q 'fim do processo: uma chamada a um driver ainda não voltou' "$saidas/sessao" ||
  falhou "preso no fim: o fim não disse que deixou a chamada presa"

[ "$falhas" = 0 ] && echo "driver AMD no Wine: tudo certo"
exit "$falhas"
