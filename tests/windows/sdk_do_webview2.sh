#!/usr/bin/env bash
# The WebView2 SDK's restore (scripts/sdk_do_webview2.sh) over a package already restored: taken as it
# is when it is the pinned one, refused when its .nupkg does not match what NuGet wrote beside it or is
# another file altogether (both digests made anew), and, without dotnet, a Portuguese text that says
# what is missing. No case reaches NuGet: a dotnet that fails stands first in the path.
# Use: sdk_do_webview2.sh <source root> <the restored package's folder>
set -uo pipefail
raiz="$1" pacote="$2"
falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT
mkdir "$pasta/bin"
printf '#!/bin/sh\necho "dotnet chamado: a restauração devia ter usado o pacote que já estava lá" >&2\nexit 1\n' >"$pasta/bin/dotnet"
chmod +x "$pasta/bin/dotnet"
nome=microsoft.web.webview2.1.0.4314.35.nupkg
ARQUIVOS=("$nome" "$nome.sha512" build/native/include/WebView2.h build/native/x64/WebView2Loader.dll LICENSE.txt)

montar() {  # montar <case>: a build folder with a copy of the package; its folder in $copia
  copia="$pasta/$1/webview2/pacotes/microsoft.web.webview2/1.0.4314.35"
  for f in "${ARQUIVOS[@]}"; do
    mkdir -p "$(dirname "$copia/$f")"
    cp "$pacote/$f" "$copia/$f"
  done
}
rodar() {  # rodar <case> [PATH]: exit code in $codigo, outputs in $saida and $erro
  PATH="${2:-$pasta/bin:$PATH}" /bin/bash "$raiz/scripts/sdk_do_webview2.sh" "$pasta/$1" >"$pasta/saida" 2>"$pasta/erro"
  codigo=$?
  saida="$(cat "$pasta/saida")" erro="$(cat "$pasta/erro")"
}

# What is done to each copy.
intacto() { :; }
nupkg_mudado() { printf x >>"$copia/$nome"; }
outro_pacote() {
  printf 'outro' >"$copia/$nome"
  openssl dgst -sha512 -binary "$copia/$nome" | base64 -w0 >"$copia/$nome.sha512"
}
sem_o_carregador() { rm "$copia/build/native/x64/WebView2Loader.dll"; }
# caso | what is done to the copy | exit 0? | what the answer says
CASOS=(
  "intacto|intacto|sim|"
  "nupkg mudado|nupkg_mudado|nao|não confere com o SHA-512 que o NuGet gravou ao lado dele"
  "outro pacote com os seus digests|outro_pacote|nao|não é o Microsoft.Web.WebView2 1.0.4314.35 esperado"
  "sem o carregador|sem_o_carregador|nao|build/native/x64/WebView2Loader.dll ausente no pacote"
)
for c in "${CASOS[@]}"; do
  IFS='|' read -r caso mudanca ok texto <<<"$c"
  montar "$caso"
  "$mudanca"
  rodar "$caso"
  if [ "$ok" = sim ]; then
    [ "$codigo" = 0 ] && [ "$saida" = "$copia" ] || falhou "$caso: devia dar a pasta do pacote ($copia), deu $codigo: $saida $erro"
  else
    [ "$codigo" != 0 ] && [ -z "$saida" ] || falhou "$caso: devia recusar sem dar pasta, deu $codigo: $saida"
    grep -qF -- "$texto" <<<"$erro" || falhou "$caso: a recusa devia dizer «$texto»: $erro"
  fi
done

# Without dotnet: what is missing, in Portuguese, and no package.
rodar sem_dotnet "$pasta/vazio"
[ "$codigo" != 0 ] && [ -z "$saida" ] || falhou "sem dotnet: devia recusar, deu $codigo: $saida"
grep -qF 'falta o .NET SDK (o comando dotnet)' <<<"$erro" || falhou "sem dotnet: a recusa devia dizer o que falta: $erro"

[ "$falhas" = 0 ] && echo "SDK do WebView2: tudo certo"
exit "$falhas"
