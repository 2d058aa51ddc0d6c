#!/usr/bin/env bash
# The released zip is packed only with the real hosts and PresentMon's digest: without any one of them
# (absent, a ".test" host, a digest that is not one), scripts/pacote_windows.sh --oficial says which in
# Portuguese, exits with 2 and builds nothing. Use: pacote_oficial.sh <source root>
set -uo pipefail
raiz="$1"
falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT

REAIS=(
  QUELMO_ORIGEM_DO_SERVIDOR=https://servidor.quelmo.com.br QUELMO_HOST_DOS_ARQUIVOS=arquivos.quelmo.com.br
  QUELMO_HOST_DA_API_DE_VERSOES=api.versoes.com.br QUELMO_HOST_DAS_PAGINAS_DE_VERSOES=versoes.com.br
  QUELMO_PREFIXO_DO_CONVITE=https://convite.com.br/ QUELMO_HOST_DO_TESTE_DE_VELOCIDADE=velocidade.com.br
  QUELMO_HOST_DO_IPINFO=ipinfo.com.br
  QUELMO_SHA256_DO_PRESENTMON=5f2d9e1c0b3a47a8e6c2d4b1f0a9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b3a2f1
)
# caso | what differs from the real settings | the settings the refusal must name
CASOS=(
  "nada|-QUELMO_ORIGEM_DO_SERVIDOR -QUELMO_HOST_DOS_ARQUIVOS -QUELMO_HOST_DA_API_DE_VERSOES -QUELMO_HOST_DAS_PAGINAS_DE_VERSOES -QUELMO_PREFIXO_DO_CONVITE -QUELMO_HOST_DO_TESTE_DE_VELOCIDADE -QUELMO_HOST_DO_IPINFO -QUELMO_SHA256_DO_PRESENTMON|QUELMO_ORIGEM_DO_SERVIDOR QUELMO_HOST_DOS_ARQUIVOS QUELMO_HOST_DA_API_DE_VERSOES QUELMO_HOST_DAS_PAGINAS_DE_VERSOES QUELMO_PREFIXO_DO_CONVITE QUELMO_HOST_DO_TESTE_DE_VELOCIDADE QUELMO_HOST_DO_IPINFO QUELMO_SHA256_DO_PRESENTMON"
  "um host de teste|QUELMO_HOST_DO_IPINFO=ipinfo.test|QUELMO_HOST_DO_IPINFO"
  "a origem de teste|QUELMO_ORIGEM_DO_SERVIDOR=https://servidor.quelmo.test|QUELMO_ORIGEM_DO_SERVIDOR"
  "o prefixo de teste|QUELMO_PREFIXO_DO_CONVITE=https://convite.test/|QUELMO_PREFIXO_DO_CONVITE"
  "um vazio|QUELMO_HOST_DOS_ARQUIVOS=|QUELMO_HOST_DOS_ARQUIVOS"
  "o resumo de zeros|QUELMO_SHA256_DO_PRESENTMON=0000000000000000000000000000000000000000000000000000000000000000|QUELMO_SHA256_DO_PRESENTMON"
  "um resumo curto|QUELMO_SHA256_DO_PRESENTMON=5f2d9e1c|QUELMO_SHA256_DO_PRESENTMON"
  "sem o resumo|-QUELMO_SHA256_DO_PRESENTMON|QUELMO_SHA256_DO_PRESENTMON"
)
TODOS="QUELMO_ORIGEM_DO_SERVIDOR QUELMO_HOST_DOS_ARQUIVOS QUELMO_HOST_DA_API_DE_VERSOES QUELMO_HOST_DAS_PAGINAS_DE_VERSOES QUELMO_PREFIXO_DO_CONVITE QUELMO_HOST_DO_TESTE_DE_VELOCIDADE QUELMO_HOST_DO_IPINFO QUELMO_SHA256_DO_PRESENTMON"
for caso in "${CASOS[@]}"; do
  IFS='|' read -r nome mudancas nomeados <<<"$caso"
  ambiente=("${REAIS[@]}")
  for m in $mudancas; do
    if [[ "$m" == -* ]]; then
      for i in "${!ambiente[@]}"; do [[ "${ambiente[$i]}" == "${m#-}="* ]] && unset 'ambiente[i]'; done
    else
      for i in "${!ambiente[@]}"; do [[ "${ambiente[$i]}" == "${m%%=*}="* ]] && unset 'ambiente[i]'; done
      ambiente+=("$m")
    fi
  done
  build="$pasta/build-$RANDOM"
  env -i PATH="$PATH" HOME="${HOME:-/root}" "${ambiente[@]}" \
    bash "$raiz/scripts/pacote_windows.sh" --oficial "$build" "$pasta/q.zip" >"$pasta/saida" 2>"$pasta/erro"
  codigo=$?
  [ "$codigo" = 2 ] || { falhou "$nome: devia sair com 2, saiu com $codigo"; cat "$pasta/erro"; }
  grep -q '^pacote oficial recusado: faltam os valores reais de' "$pasta/erro" || falhou "$nome: sem a recusa: $(cat "$pasta/erro")"
  for n in $TODOS; do
    if [[ " $nomeados " == *" $n "* ]]; then
      grep -q "^  $n\b" "$pasta/erro" || falhou "$nome: a recusa devia nomear $n"
    else
      ! grep -q "^  $n\b" "$pasta/erro" || falhou "$nome: a recusa não devia nomear $n, que está certo"
    fi
  done
  [ ! -e "$build" ] && [ ! -e "$pasta/q.zip" ] || falhou "$nome: recusado, nada devia ter sido construído nem empacotado"
done

[ "$falhas" = 0 ] && echo "pacote oficial sem os valores reais: recusado em todos os casos"
exit "$falhas"
