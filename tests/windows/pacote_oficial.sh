#!/usr/bin/env bash
# The released zip is packed only with the real hosts and PresentMon's digest: without any one of them
# (absent, a ".test" host, a digest that is not one), scripts/pacote_windows.sh --oficial says which in
# Portuguese, exits with 2 and builds nothing: neither the zip nor the installer. Use: pacote_oficial.sh <source root>
set -uo pipefail
raiz="$1"
falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT
# A refusal that no longer refuses must not start a released build: every build goes through ninja,
# which here only says so.
mkdir "$pasta/sem_construir"
printf '#!/bin/sh\necho "ninja chamado: a recusa deixou construir" >&2\nexit 1\n' >"$pasta/sem_construir/ninja"
chmod +x "$pasta/sem_construir/ninja"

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
  "um host de teste em maiúsculas|QUELMO_HOST_DO_IPINFO=ipinfo.TEST|QUELMO_HOST_DO_IPINFO"
  "a origem de teste com porta|QUELMO_ORIGEM_DO_SERVIDOR=https://Servidor.Quelmo.Test:8443|QUELMO_ORIGEM_DO_SERVIDOR"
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
  env -i PATH="$pasta/sem_construir:$PATH" HOME="${HOME:-/root}" "${ambiente[@]}" \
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
  [ ! -e "$build" ] && [ ! -e "$pasta/q.zip" ] && [ ! -e "$pasta/quelmo-instalador.exe" ] ||
    falhou "$nome: recusado, nada devia ter sido construído nem empacotado"
done

# CMake's configure, by itself: a released build with one wrong value stops there and names it alone.
# caso | the one setting changed
CASOS_DA_CMAKE=(
  "o resumo de zeros|QUELMO_SHA256_DO_PRESENTMON=0000000000000000000000000000000000000000000000000000000000000000"
  "o resumo em maiúsculas e curto|QUELMO_SHA256_DO_PRESENTMON=5F2D9E1C0B3A47A8E6C2D4B1F0A9E8D7C6B5A4F3E2D1C0B9A8F7E6D5C4B3A2F"
  "um host de teste em maiúsculas|QUELMO_HOST_DOS_ARQUIVOS=Arquivos.Quelmo.TEST"
)
for caso in "${CASOS_DA_CMAKE[@]}"; do
  IFS='|' read -r nome mudanca <<<"$caso"
  definicoes=(-DQUELMO_OFICIAL=ON)
  for r in "${REAIS[@]}"; do [[ "$r" == "${mudanca%%=*}="* ]] || definicoes+=("-D$r"); done
  definicoes+=("-D$mudanca")
  build="$pasta/cmake-$RANDOM"
  cmake -S "$raiz" -B "$build" -G Ninja "${definicoes[@]}" >"$pasta/saida" 2>&1
  codigo=$?
  [ "$codigo" != 0 ] || falhou "cmake, $nome: devia recusar a configuração"
  grep -q 'uma construção oficial precisa dos valores reais de' "$pasta/saida" || falhou "cmake, $nome: sem a recusa"
  for n in $TODOS; do
    if [ "$n" = "${mudanca%%=*}" ]; then
      grep -q "^ *$n\b" "$pasta/saida" || falhou "cmake, $nome: a recusa devia nomear $n"
    else
      ! grep -q "^ *$n\b" "$pasta/saida" || falhou "cmake, $nome: a recusa não devia nomear $n, que está certo"
    fi
  done
done

[ "$falhas" = 0 ] && echo "pacote oficial sem os valores reais: recusado em todos os casos"
exit "$falhas"
