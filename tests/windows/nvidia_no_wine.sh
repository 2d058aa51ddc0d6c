#!/usr/bin/env bash
# quelmo.exe under Wine over stand-ins of NVIDIA's libraries (nvapi64.dll and nvml.dll, built from
# tests/windows/substituto_*.cpp), driven through its terminal host as a person at the terminal does.
# The stand-ins keep their driver state in C:\quelmo_nvidia (nvapi.json, nvml.json) and log every call
# with the bytes of each record received (chamadas.txt); the checks read both. One run per driver
# state of the table shared with the simulated PC's test (tests/comum/estados_do_driver_nvidia.sh:
# absent, with copies beside the program that must not be taken; a library without
# nvapi_QueryInterface; NvAPI_Initialize failing; a required function, the per-game group or a
# setting's name missing), the newer NVML with only the event reasons, a driver without an NVIDIA GPU,
# and a whole driver over two runs: every option read, written and undone, a game's FPS limit in a
# profile of its own and in the game's own, Smooth Motion's profile deleted on undo, the hidden-cap
# search, digital vibrance set and put back, NVML's readings in a live diagnosis, and calls that
# never return (NvAPI's load, a settings write, an NVML reading).
# Use: nvidia_no_wine.sh <wine.sh> <prefix> <quelmo.exe> <stand-ins folder>
set -uo pipefail
wine_sh="$1" prefixo="$2" quelmo="$3" substitutos="$4"
# shellcheck source=../comum/estados_do_driver_nvidia.sh
source "$(dirname "$0")/../comum/estados_do_driver_nvidia.sh"
saidas="$(mktemp -d)"
pasta="$prefixo/drive_c/quelmo_nvidia"
sistema="$prefixo/drive_c/windows/system32"
nvsmi="$prefixo/drive_c/Program Files/NVIDIA Corporation/NVSMI"
# The stand-ins leave the shared prefix with the test: the other tests' PCs have no NVIDIA driver.
limpar() { rm -rf "$saidas" "$pasta" "$nvsmi"; rm -f "$sistema/nvapi64.dll" "$sistema/nvml.dll"; }
trap limpar EXIT

# A run that does not end is a fault of its own, named here, rather than the test's hanging: it runs in
# a command substitution, so it is counted through a file.
LIMITE_DE_UMA_ABERTURA=300
wine_em_arquivo() {  # as quelmo_no_wine.sh: output through a file, never a pipe
  local entrada="$1"; shift
  timeout -k 10 "$LIMITE_DE_UMA_ABERTURA" "$wine_sh" "$prefixo" "$@" <"$entrada" >"$saidas/saida" 2>&1
  if [ $? = 124 ]; then
    { echo "FALHOU: $* não terminou em $LIMITE_DE_UMA_ABERTURA s; o fim da saída:"; tail -n 15 "$saidas/saida"; } >&2
    echo "$*" >>"$saidas/nao_terminaram"
  fi
  tr -d '\r' <"$saidas/saida"
}
wine_em_arquivo /dev/null cmd /c rem >/dev/null
dados() { echo "$prefixo"/drive_c/users/*/AppData/Roaming/brevane; }

# The program is run from a folder of the prefix that also holds a working stand-in of each library
# beside it: only System32's (and NVIDIA's own folder for NVML) may be taken.
programa="$pasta/programa"
preparar() {  # preparar <nvapi64 variant or -> <nvml variant or -> <where nvml goes: sistema|nvsmi>
  rm -rf "$pasta" "$nvsmi" "$(dados)"
  rm -f "$sistema/nvapi64.dll" "$sistema/nvml.dll"
  mkdir -p "$programa"
  cp "$quelmo" "$programa/quelmo.exe"
  cp "$substitutos/nvidia/nvapi64.dll" "$substitutos/nvidia/nvml.dll" "$programa/"
  [ "$1" = - ] || cp "$substitutos/$1/nvapi64.dll" "$sistema/nvapi64.dll"
  if [ "$2" != - ]; then
    if [ "$3" = nvsmi ]; then mkdir -p "$nvsmi" && cp "$substitutos/$2/nvml.dll" "$nvsmi/nvml.dll"
    else cp "$substitutos/$2/nvml.dll" "$sistema/nvml.dll"; fi
  fi
}
rodar() {  # rodar <commands...>: the output, with the program started in its own folder
  printf '%s\n' "$@" >"$saidas/entrada"
  (cd "$programa" && QUELMO_CASCA=terminal wine_em_arquivo "$saidas/entrada" "$programa/quelmo.exe")
}
chamadas() { [ ! -f "$pasta/chamadas.txt" ] || tr -d '\r' <"$pasta/chamadas.txt"; }
tem_chamada() {  # tem_chamada <what> <text>: a logged call holds it
  grep -qF -- "$2" <<<"$(chamadas)" || { falhou "$1: sem a chamada «$2»"; chamadas | grep -F -- "${2%% *}" | head -n 5; }
}

estado() {  # estado <expression on the driver's state j>
  python3 -c 'import json,sys; j=json.load(open(sys.argv[1])); print(json.dumps(eval(sys.argv[2]), sort_keys=True))' \
    "$pasta/nvapi.json" "$1"
}

# What NVIDIA's management library reads on the card.
NVML='{"temperatura": 71, "clock": 1875, "potencia_mw": 215500, "limite_mw": 250000, "uso": 97, "memoria": 55, "motivos": "0x60"}'
escrever() { mkdir -p "$pasta"; printf '%s' "$2" >"$pasta/$1"; }

# ---- The driver states of the shared table, one run each: the answers, and where the load stopped ----
for caso in "${ESTADOS_DO_DRIVER_NVIDIA[@]}"; do
  IFS='|' read -r nome biblioteca driver esperado latencia textura limite feita nunca <<<"$caso"
  # NVML beside them: the newer one, with only the event reasons, from NVIDIA's own folder.
  preparar "$biblioteca" nvidia-eventos nvsmi
  escrever nvapi.json "$(estado_do_caso "$driver")"
  escrever nvml.json "$NVML"
  mapfile -t comandos < <(comandos_do_estado)
  saida="$(rodar "${comandos[@]}")"
  conferir_estado "$nome" "$saida" "$esperado" "$latencia" "$textura" "$limite"
  carga="$(chamadas | grep -v '^nvml' || true)"
  [ -z "$feita" ] || grep -qF -- "$feita" <<<"$carga" || falhou "$nome: sem «$feita» entre as chamadas"
  ! grep -qF -- "$nunca" <<<"$carga" || falhou "$nome: «$nunca» não devia ter chegado ao driver"
  [ "$esperado" = Disponivel ] || ! grep -q '^NvAPI_DRS_CreateSession' <<<"$carga" || falhou "$nome: abriu uma sessão sem o driver"
done

# The newer NVML, from NVIDIA's own folder, without nvmlDeviceGetCurrentClocksThrottleReasons: the
# reasons come from nvmlDeviceGetCurrentClocksEventReasons.
preparar - nvidia-eventos nvsmi
escrever nvml.json "$NVML"
saida="$(rodar 'diagnostico_ao_vivo {"segundos":5}')"
igual "motivos novos" "$(resposta "$saida" diagnostico_ao_vivo \
  "[j['sensores_da_placa'][k] for k in ('motivos_lidos', 'pct_termico', 'potencia_media_w')]")" '[true, 100.0, 215.5]'
tem_chamada "motivos novos lidos" "nvmlDeviceGetCurrentClocksEventReasons 96 -> 0"

# A driver that loads and counts no NVIDIA GPU: no NVIDIA card.
preparar nvidia - sistema
escrever nvapi.json "$(estado_do_caso '{"gpus": 0}')"
saida="$(rodar 'ajustes_do_driver_nvidia {}')"
igual "sem placa NVIDIA" "$(resposta "$saida" ajustes_do_driver_nvidia '[j["estado"], j["nota"]]')" \
  "$(python3 -c 'import json, sys; print(json.dumps(sys.argv[1:], ensure_ascii=False))' SemPlacaNvidia "$NOTA_SEM_PLACA")"

# ---- Calls that never return: NvAPI's load, then an NVML reading ----
# The load hangs in NvAPI_Initialize: the panel answers NaoCarregou with its note at the deadline and
# the next look at once; NVML's first call lets the load go, and its late outcome is kept. Then an NVML
# reading hangs: that diagnosis goes on without the card's readings, the next session lets it go, and
# the next diagnosis reads the card again.
preparar nvidia nvidia sistema
escrever nvapi.json "$(estado_do_caso '{"travar": "NvAPI_Initialize"}')"
escrever nvml.json "$(python3 -c 'import json, sys; j = json.loads(sys.argv[1]); j["travar"] = "nvmlDeviceGetTemperature"; print(json.dumps(j))' "$NVML")"
comandos=('ajustes_do_driver_nvidia {}' ':esperar' 'ajustes_do_driver_nvidia {}' ':esperar'
          'diagnostico_ao_vivo {"segundos":2}' ':esperar' 'ajustes_do_driver_nvidia {}' ':esperar'
          'aplicar_ajuste_nvidia {"opcao":"latencia"}' ':esperar' 'diagnostico_ao_vivo {"segundos":2}' ':esperar')
saida="$(rodar "${comandos[@]}")"
nao_carregou="$(python3 -c 'import json, sys; print(json.dumps(sys.argv[1:], ensure_ascii=False))' NaoCarregou "$NOTA_NAO_CARREGOU")"
igual "carga travada" "$(resposta "$saida" ajustes_do_driver_nvidia '[j["estado"], j["nota"]]')" "$nao_carregou"
igual "carga travada, de novo" "$(resposta "$saida" ajustes_do_driver_nvidia '[j["estado"], j["nota"]]' 2)" "$nao_carregou"
igual "carga atrasada guardada" "$(resposta "$saida" ajustes_do_driver_nvidia 'j["estado"]' 3)" Disponivel
tem_chamada "inicialização solta" "NvAPI_Initialize soltou"
[ "$(chamadas | grep -c '^NvAPI_Initialize -> ')" = 1 ] || falhou "a carga foi tentada de novo: $(chamadas | grep '^NvAPI_Initialize')"
tem_chamada "leitura travada" "nvmlDeviceGetTemperature travou"
igual "diagnóstico sem a leitura travada" "$(resposta "$saida" diagnostico_ao_vivo \
  "(j['sensores_da_placa'] or {}).get('temperatura_max_c')")" null
igual "depois da travada" "$(resposta "$saida" aplicar_ajuste_nvidia 'j["success"]')" true
igual "leituras de volta" "$(resposta "$saida" diagnostico_ao_vivo \
  "[j['sensores_da_placa'][k] for k in ('temperatura_max_c', 'potencia_media_w')]" 2)" '[71, 215.5]'

# ---- A whole driver ----
# The bytes a record must arrive with: registro <record> <size> <offset:u32:value | offset:texto:text>...
# (the stand-in's form: the size, then every run of non-zero bytes as <offset>:<hex>).
registro() {
  python3 - "$@" <<'FIM'
import struct, sys
nome, tamanho = sys.argv[1], int(sys.argv[2])
b = bytearray(tamanho)
for campo in sys.argv[3:]:
    desloc, tipo, valor = campo.split(":", 2)
    dados = struct.pack("<I", int(valor, 0)) if tipo == "u32" else valor.encode("utf-16-le")
    b[int(desloc):int(desloc) + len(dados)] = dados
t, i = f"{nome}[{tamanho}]", 0
while i < tamanho:
    if not b[i]:
        i += 1
        continue
    t += f" {i}:"
    while i < tamanho and b[i]:
        t += f"{b[i]:02x}"
        i += 1
print(t)
FIM
}
ajuste() { registro NVDRS_SETTING 12320 0:u32:0x13020 4100:u32:"$1" 8220:u32:"$2"; }  # what SetSetting gets

LIMITADOR=$((0x10835002))
INICIAL=$(python3 - "$NOMES_DO_DRIVER_NVIDIA" <<'FIM'
import json, sys
print(json.dumps({
    "nomes": json.loads(sys.argv[1]),
    # textura at a value of the person's, latencia at the driver's own, taxa_maxima at 0.
    "base": {"nome": "Base Profile", "aplicacoes": [],
             "ajustes": {str(0x00CE2691): 8, str(0x0064B541): 0},
             "predefinidos": {str(0x007BA09E): 3}},
    "perfis": [{"nome": "Counter-Strike 2", "aplicacoes": ["cs2.exe"], "ajustes": {str(0x10835002): 144}},
               {"nome": "QUELMO - jogo2.exe", "aplicacoes": ["jogo2.exe"], "ajustes": {str(0xB0D384C0): 1}}],
    "saidas": [{"atual": 0, "minimo": 0, "maximo": 63, "padrao": 0}],
    "travar": "NvAPI_DRS_SetSetting"}))
FIM
)
# Each global option the program writes: <key>|<setting id>|<value written>|<the base profile's value after the undo>
OPCOES=(
  "latencia|0x007BA09E|1|padrao"
  "textura|0x00CE2691|10|8"
  "cache_shader|0x00198FFF|1|padrao"
  "cache_shader_tamanho|0x00AC8497|0xFFFFFFFF|padrao"
  "taxa_maxima|0x0064B541|1|0"
  "escala_nis|0x10444444|1|padrao"
)
preparar nvidia nvidia sistema
escrever nvapi.json "$INICIAL"
escrever nvml.json "$NVML"
# First run: a call that never returns (the first write), then every option, two games' limits and the colours.
comandos=('aplicar_ajuste_nvidia {"opcao":"textura"}' ':esperar' 'aplicar_ajuste_nvidia {"opcao":"latencia"}' ':esperar'
          'ajustes_do_driver_nvidia {}')
for o in "${OPCOES[@]:1}"; do comandos+=("aplicar_ajuste_nvidia {\"opcao\":\"${o%%|*}\"}"); done
comandos+=('aplicar_ajuste_nvidia {"opcao":"energia"}' ':esperar'
           'limitar_fps_nvidia {"executavel":"jogo.exe","fps":60}' 'limitar_fps_nvidia {"executavel":"cs2.exe","fps":90}'
           ':esperar' 'ajustes_do_driver_nvidia {}'
           'cores_estado {}' 'cores_aplicar {"ajuste":{"saturacao":75,"brilho":0,"contraste":0,"gama":100,"matiz":0}}' ':esperar')
saida="$(rodar "${comandos[@]}")"

# The hung write: its deadline's text, the history lock free for the next command (whose session lets
# the stand-in go on), and the late session closed without a save.
igual "chamada travada" "$(resposta "$saida" aplicar_ajuste_nvidia j)" "o driver da NVIDIA não respondeu a tempo. Nada foi alterado."
igual "depois da travada" "$(resposta "$saida" aplicar_ajuste_nvidia 'j["success"]' 2)" true
travada="$(chamadas | grep -m1 '^NvAPI_DRS_SetSetting .* travou$' | sed 's/.*sessao=\([0-9]*\) .*/\1/')"
if [ -z "$travada" ]; then
  falhou "a chamada não travou: $(chamadas | grep SetSetting | head -n 3)"
else
  ordem="$(chamadas | grep -n -e "^NvAPI_DRS_SetSetting sessao=$travada .*travou" -e '^NvAPI_DRS_SetSetting soltou' \
           -e "^NvAPI_DRS_DestroySession sessao=$travada " | cut -d: -f1 | tr '\n' ' ')"
  read -r t s d <<<"$ordem"
  [ -n "${d:-}" ] && [ "$t" -lt "$s" ] && [ "$s" -lt "$d" ] || falhou "a sessão travada não terminou em ordem: $ordem"
  ! grep -q "^NvAPI_DRS_SaveSettings sessao=$travada " <<<"$(chamadas)" || falhou "a sessão travada foi salva depois do prazo"
fi

igual "estado" "$(resposta "$saida" ajustes_do_driver_nvidia 'j["estado"]')" Disponivel
igual "nota" "$(resposta "$saida" ajustes_do_driver_nvidia 'j["nota"]')" "$NOTA_DISPONIVEL"
igual "energia, só por jogo" "$(resposta "$saida" aplicar_ajuste_nvidia \
  'isinstance(j, str) and j.startswith("\"Gerenciamento de energia: preferir desempenho máximo\" não é mais aplicado")' \
  qualquer)" true
! grep -q "^NvAPI_DRS_SetSetting .* 4100:71eb5710" <<<"$(chamadas)" || falhou "energia chegou ao driver"
for o in "${OPCOES[@]}"; do
  IFS='|' read -r chave id valor depois <<<"$o"
  igual "$chave aplicado no painel" \
    "$(resposta "$saida" ajustes_do_driver_nvidia "[a['aplicado'] for a in j['ajustes'] if a['id'] == '$chave']" 2)" '[true]'
  tem_chamada "$chave lido" "perfil=1 id=$id $(registro NVDRS_SETTING 12320 0:u32:0x13020) "
  tem_chamada "$chave escrito" "perfil=1 $(ajuste "$id" "$valor") -> 0"
  tem_chamada "$chave: nome conferido" "NvAPI_DRS_GetSettingNameFromId id=$id NvAPI_UnicodeString[4096] -> 0"
  igual "$chave no driver" "$(estado "j['base']['ajustes'].get(str($id))")" "$((valor))"
done
# jogo.exe in no profile: one of its own, named after it, with the game as its application.
tem_chamada "aplicação procurada" \
  "$(registro NvAPI_UnicodeString 4096 0:texto:jogo.exe) $(registro NVDRS_APPLICATION 16396 0:u32:0x3400C) -> -166"
tem_chamada "perfil criado" "$(registro NVDRS_PROFILE 4116 0:u32:0x11014 '4:texto:QUELMO - jogo.exe') perfil="
tem_chamada "aplicação no perfil" "$(registro NVDRS_APPLICATION 16396 0:u32:0x3400C 8:texto:jogo.exe) -> 0"
igual "perfil do jogo.exe" "$(estado "[p for p in j['perfis'] if p['nome'] == 'QUELMO - jogo.exe']")" \
  "[{\"ajustes\": {\"$LIMITADOR\": 60}, \"aplicacoes\": [\"jogo.exe\"], \"nome\": \"QUELMO - jogo.exe\"}]"
# cs2.exe in the game's own profile: the limit goes there.
igual "perfil do cs2.exe" "$(estado "j['perfis'][0]['ajustes']")" "{\"$LIMITADOR\": 90}"
igual "limites no painel" \
  "$(resposta "$saida" ajustes_do_driver_nvidia "sorted((l['executavel'], l['fps']) for l in j['limites'])" 2)" \
  '[["cs2.exe", 90], ["jogo.exe", 60]]'
igual "cores pela NVIDIA" "$(resposta "$saida" cores_estado 'j["caminho"]')" Nvidia
igual "cores aplicadas" "$(resposta "$saida" cores_aplicar 'j')" Nvidia
igual "vibração no driver" "$(estado "j['saidas'][0]['atual']")" 32
tem_chamada "vibração lida" "NvAPI_GetDVCInfoEx tela=256 saida=0 $(registro NV_DISPLAY_DVC_INFO_EX 20 0:u32:0x10014) atual=0 -> 0"
tem_chamada "vibração escrita" \
  "NvAPI_SetDVCLevelEx tela=256 saida=0 $(registro NV_DISPLAY_DVC_INFO_EX 20 0:u32:0x10014 4:u32:32) -> 0"

# Second run, from the history the first kept (and an entry of Smooth Motion in a profile of the
# program's own): every undo, the colours back, and NVML read in a live diagnosis.
python3 - "$(dados)/changes.json" <<'FIM'
import json, sys
h = json.load(open(sys.argv[1], encoding="utf-8"))
h.append({"optimization_id": "smooth_motion_nvidia:jogo2.exe", "name": "Smooth Motion em jogo2.exe (driver NVIDIA)",
          "timestamp": 1717000016, "changes": [{"type": "SmoothMotionNvidia", "executavel": "jogo2.exe",
          "perfil_criado": True, "valor_anterior": "padrao"}]})
json.dump(h, open(sys.argv[1], "w", encoding="utf-8"), ensure_ascii=False, indent=2)
FIM
: >"$pasta/chamadas.txt"
python3 -c 'import json, sys; j = json.load(open(sys.argv[1])); del j["travar"]; json.dump(j, open(sys.argv[1], "w"))' \
  "$pasta/nvapi.json"
comandos=()
for o in "${OPCOES[@]}"; do comandos+=("revert_optimization {\"id\":\"driver_nvidia:${o%%|*}\"}"); done
comandos+=('revert_optimization {"id":"limite_nvidia:jogo.exe"}' 'revert_optimization {"id":"limite_nvidia:cs2.exe"}'
           'revert_optimization {"id":"smooth_motion_nvidia:jogo2.exe"}' 'cores_restaurar {}'
           'tetos_escondidos {}' 'diagnostico_ao_vivo {"segundos":5}' ':esperar')
saida="$(rodar "${comandos[@]}")"
for o in "${OPCOES[@]}"; do
  IFS='|' read -r chave id valor depois <<<"$o"
  if [ "$depois" = padrao ]; then tem_chamada "$chave desfeito" "perfil=1 id=$id -> 0"
  else tem_chamada "$chave desfeito" "perfil=1 $(ajuste "$id" "$depois") -> 0"; fi
done
tem_chamada "perfil do jogo.exe achado" "$(registro NvAPI_UnicodeString 4096 '0:texto:QUELMO - jogo.exe') perfil="
tem_chamada "perfil do Smooth Motion achado" "$(registro NvAPI_UnicodeString 4096 '0:texto:QUELMO - jogo2.exe') perfil="
# The search for hidden caps: the GPUs counted, the global profile's limiter and vertical sync read.
igual "tetos escondidos" "$(resposta "$saida" tetos_escondidos 'isinstance(j, dict)')" true
tem_chamada "placas contadas" "NvAPI_EnumPhysicalGPUs quantas=1 -> 0"
for id in 0x10835002 0x00A879CF; do
  tem_chamada "teto $id lido" "perfil=1 id=$id $(registro NVDRS_SETTING 12320 0:u32:0x13020) -> -160"
done
tem_chamada "vibração devolvida" "$(registro NV_DISPLAY_DVC_INFO_EX 20 0:u32:0x10014) -> 0"
! grep '^erro revert_optimization ' <<<"$saida" || falhou "um Desfazer falhou"
# Everything undone: the driver as it was before the first run, but the profile Smooth Motion had.
igual "driver depois de tudo desfeito" "$(estado 'j')" "$(python3 -c '
import json, sys
j = json.loads(sys.argv[1])
j["perfis"] = j["perfis"][:1]
del j["travar"]
print(json.dumps(j, sort_keys=True))' "$INICIAL")"
igual "sensores da placa" "$(resposta "$saida" diagnostico_ao_vivo \
  "{k: v for k, v in j['sensores_da_placa'].items() if k != 'amostras'}")" \
  '{"clock_medio_mhz": 1875.0, "limite_w": 250.0, "motivos_lidos": true, "pct_freio_de_hardware": 0.0, "pct_termico": 100.0, "pct_teto_de_energia": 0.0, "potencia_media_w": 215.5, "temperatura_max_c": 71, "temperatura_media_c": 71.0, "uso_medio_pct": 97.0}'
tem_chamada "motivos do clock" "nvmlDeviceGetCurrentClocksThrottleReasons 96 -> 0"
! grep -q '^nvmlDeviceGetCurrentClocksEventReasons' <<<"$(chamadas)" || falhou "leu os motivos novos com os antigos presentes"

[ ! -s "$saidas/nao_terminaram" ] || falhou "$(wc -l <"$saidas/nao_terminaram") abertura(s) do programa não terminaram"
[ "$falhas" = 0 ] && echo "nvidia no Wine: tudo certo"
exit "$falhas"
