# The NVIDIA driver states that two tests run through the program's own commands, with what it must
# answer in each: tests/windows/nvidia_no_wine.sh over the stand-in libraries under Wine, and
# tests/driver/nvidia_no_simulado.sh over the simulated PC's driver (the reference). Sourced by both.

NOTA_DISPONIVEL='Encontrei o driver da NVIDIA. Os ajustes abaixo são aplicados no perfil global do driver, e cada um volta ao padrão de fábrica pelo "Desfazer".'
NOTA_SEM_PLACA='Estes ajustes são só para placas NVIDIA, e ainda não cobrimos placas AMD nem Intel. Não é problema no seu PC: é recurso que ainda não chegou.'
NOTA_NAO_CARREGOU='Encontrei uma placa NVIDIA, mas o driver não respondeu ao QUELMO. Atualize o driver da NVIDIA pelo GeForce Experience ou pelo site da NVIDIA e tente de novo. Nada foi alterado.'

# The driver's own names of the settings the program writes (the simulated PC's usual ones), by id.
NOMES_DO_DRIVER_NVIDIA='{"274197361": "Power management mode", "8102046": "Maximum pre-rendered frames",
  "13510289": "Texture filtering - Quality", "11041231": "Vertical Sync", "1675263": "Shader Cache",
  "11306135": "Shader disk cache maximum size", "6600001": "Preferred refresh rate",
  "272909380": "NVIDIA Quality upscaling", "277041154": "Frame Rate Limiter", "2966652096": "Smooth Motion"}'

# Each case runs these, one at a time.
COMANDOS_DOS_ESTADOS=('ajustes_do_driver_nvidia {}' 'aplicar_ajuste_nvidia {"opcao":"latencia"}'
                      'aplicar_ajuste_nvidia {"opcao":"textura"}' 'limitar_fps_nvidia {"executavel":"jogo.exe","fps":60}')
SEM_NOME_LATENCIA='recusei mexer em "Modo de baixa latência: um quadro pré-renderizado": este driver não soube me dizer o nome do ajuste 0x007BA09E, e sem conferir isso eu não escrevo.'
OUTRO_NOME_TEXTURA='recusei mexer em "Filtragem de textura: desempenho": o driver chama o ajuste 0x00CE2691 de "anisotropic filtering", e eu esperava algo com "texture filtering". Escrever assim mudaria uma opção que você não pediu.'
SEM_PERFIL_POR_JOGO='este driver não oferece perfil por jogo, então o limite não foi aplicado.'

# <name>|<library: - none, nvidia-sem-consulta a DLL of that name without nvapi_QueryInterface, nvidia>|
# <driver state over the usual names>|<state shown>|<latencia's answer>|<textura's>|<jogo.exe's limit>|
# <a call the stand-in logs>|<a call it never gets> ("ok": the command succeeded; the NvAPI_DRS_ and
# nvapi_QueryInterface calls are the stand-in's log lines)
ESTADOS_DO_DRIVER_NVIDIA=(
  "ausente|-|{}|SemPlacaNvidia|$NOTA_SEM_PLACA|$NOTA_SEM_PLACA|$NOTA_SEM_PLACA||nvapi_QueryInterface"
  "sem nvapi_QueryInterface|nvidia-sem-consulta|{}|NaoCarregou|$NOTA_NAO_CARREGOU|$NOTA_NAO_CARREGOU|$NOTA_NAO_CARREGOU||nvapi_QueryInterface"
  "NvAPI_Initialize falha|nvidia|{\"inicializa\": -1}|NaoCarregou|$NOTA_NAO_CARREGOU|$NOTA_NAO_CARREGOU|$NOTA_NAO_CARREGOU|NvAPI_Initialize -> -1|NvAPI_EnumPhysicalGPUs"
  "sem NvAPI_DRS_RestoreProfileDefaultSetting|nvidia|{\"ausentes\": [$((0x53F0381E))]}|NaoCarregou|$NOTA_NAO_CARREGOU|$NOTA_NAO_CARREGOU|$NOTA_NAO_CARREGOU|nvapi_QueryInterface 0x53F0381E NvAPI_DRS_RestoreProfileDefaultSetting ausente|NvAPI_DRS_GetSettingNameFromId"
  "sem NvAPI_DRS_DeleteProfile|nvidia|{\"ausentes\": [$((0x17093206))]}|Disponivel|ok|ok|$SEM_PERFIL_POR_JOGO|nvapi_QueryInterface 0x17093206 NvAPI_DRS_DeleteProfile ausente|NvAPI_DRS_CreateProfile sessao="
  "nomes do driver|nvidia|{\"nomes\": {\"8102046\": \"\", \"13510289\": \"Anisotropic filtering\"}}|Disponivel|$SEM_NOME_LATENCIA|$OUTRO_NOME_TEXTURA|ok|NvAPI_DRS_CreateProfile sessao=|4100:9ea07b"
)

falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
igual() {  # igual <what> <got> <expected>
  [ "$2" = "$3" ] || falhou "$1: veio «$2», esperava «$3»"
}

# A case's driver state: the usual names, with the case's own over them.
estado_do_caso() {  # estado_do_caso <state over the usual names> [<more keys>]
  python3 - "$NOMES_DO_DRIVER_NVIDIA" "$1" "${2:-{\}}" <<'FIM'
import json, sys
e = {"nomes": json.loads(sys.argv[1])}
for k, v in list(json.loads(sys.argv[2]).items()) + list(json.loads(sys.argv[3]).items()):
    if k == "nomes":
        e["nomes"].update(v)
    else:
        e[k] = v
print(json.dumps(e))
FIM
}

# The JSON of a command's answer (the first, or the n-th), queried in Python (j); with "qualquer",
# true when the expression is true of any answer: resposta <output> <command> <expression> [n|qualquer]
resposta() {
  SAIDA="$1" python3 - "$2" "$3" "${4:-1}" <<'FIM'
import json, os, sys
nome, expr = sys.argv[1], sys.argv[2]
n = 0 if sys.argv[3] == "qualquer" else int(sys.argv[3])
for linha in os.environ["SAIDA"].splitlines():
    if not (linha.startswith("ok " + nome + " ") or linha.startswith("erro " + nome + " ")):
        continue
    j = json.loads(linha.split(" ", 2)[2])
    if n == 0 and eval(expr) is True:
        print("true")
        break
    if n > 0 and (n := n - 1) == 0:
        v = eval(expr)
        print(v if isinstance(v, str) else json.dumps(v, ensure_ascii=False, sort_keys=True))
        break
else:
    print("<sem resposta>")
FIM
}
# An answer as the table writes it: the error text, or "ok" for a command that succeeded.
RESULTADO='j if isinstance(j, str) else ("ok" if j.get("success") else json.dumps(j, ensure_ascii=False))'

# The case's commands, one at a time, and the checks of their answers: conferir_estado <name> <output> <fields...>
conferir_estado() {
  local nome="$1" saida="$2" esperado="$3" latencia="$4" textura="$5" limite="$6" nota
  case "$esperado" in
    Disponivel) nota="$NOTA_DISPONIVEL" ;;
    SemPlacaNvidia) nota="$NOTA_SEM_PLACA" ;;
    *) nota="$NOTA_NAO_CARREGOU" ;;
  esac
  igual "$nome: estado" "$(resposta "$saida" ajustes_do_driver_nvidia 'j["estado"]')" "$esperado"
  igual "$nome: nota" "$(resposta "$saida" ajustes_do_driver_nvidia 'j["nota"]')" "$nota"
  igual "$nome: latencia" "$(resposta "$saida" aplicar_ajuste_nvidia "$RESULTADO" 1)" "$latencia"
  igual "$nome: textura" "$(resposta "$saida" aplicar_ajuste_nvidia "$RESULTADO" 2)" "$textura"
  igual "$nome: limite" "$(resposta "$saida" limitar_fps_nvidia "$RESULTADO")" "$limite"
}
comandos_do_estado() {  # the case's commands for the terminal host, one answer before the next
  local c
  for c in "${COMANDOS_DOS_ESTADOS[@]}"; do printf '%s\n:esperar\n' "$c"; done
}
