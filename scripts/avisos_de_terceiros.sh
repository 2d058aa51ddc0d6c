#!/usr/bin/env bash
# AVISOS-DE-TERCEIROS.txt for the zip: the notices and licences of everything built into quelmo.exe,
# found in the build itself, so the file follows the libraries when they change. What went in: every
# file the link took (the linker's map: the archives of GCC's runtime, mingw-w64's and winpthreads),
# every header and source the program's objects were compiled from (ninja's record of them), and what
# the pages embed (the fonts' licences their build emits, the framework's runtime). Each file of the
# machine's is turned into its Debian package (dpkg -S) and the package's copyright file; each of
# Debian's sources unpacked by fontes_debian.sh gives its own debian/copyright. Anything whose origin
# or copyright file is not found fails the packing.
# Use: avisos_de_terceiros.sh <build-windows> <saida>
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?uso: avisos_de_terceiros.sh <build-windows> <saida>}" && pwd)"
saida="${2:?uso: avisos_de_terceiros.sh <build-windows> <saida>}"
falhar() { echo "avisos de terceiros: $*" >&2; exit 1; }

do_cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
fontes="$(do_cache QUELMO_FONTES_DEBIAN)"
paginas="$(do_cache QUELMO_PAGINAS_EMBUTIDAS)"
webview2="$(do_cache QUELMO_WEBVIEW2_SDK)"
[ -n "$fontes" ] && [ -n "$paginas" ] && [ -n "$webview2" ] || falhar "$build não é uma construção do Windows (CMakeCache.txt)"
[ -f "$build/quelmo.map" ] || falhar "$build/quelmo.map ausente: construa o quelmo.exe de novo"
fontes="$(realpath "$fontes")"

# Every file the program came from, absolute.
arquivos="$(mktemp)"
trap 'rm -f "$arquivos"' EXIT
objetos=()
while IFS= read -r f; do
  case "$f" in
    *.obj) objetos+=("$f") ;;
    /*) echo "$f" ;;
    *) echo "$build/$f" ;;
  esac
done < <(ninja -C "$build" -t inputs quelmo.exe) >"$arquivos"
((${#objetos[@]})) || falhar "o ninja não listou os objetos do quelmo.exe"
ninja -C "$build" -t deps "${objetos[@]}" | sed -n 's/^    //p' >>"$arquivos"
grep -oE '/[^ ()]+\.(a|o)\b' "$build/quelmo.map" >>"$arquivos" || true

declare -A fonte_do_debian=()   # Debian source package -> copyright file
declare -A versao_da_fonte=()
declare -A pacotes_da_fonte=()  # Debian source package -> the binary packages (or "fontes") it came as
do_sistema=()
while IFS= read -r f; do
  case "$f" in
    "$fontes"/*)
      p="${f#"$fontes"/}"; p="${p%%/*}"
      [ -n "${fonte_do_debian[$p]:-}" ] && continue
      [ -f "$fontes/$p/debian/copyright" ] || falhar "$fontes/$p/debian/copyright ausente"
      fonte_do_debian[$p]="$fontes/$p/debian/copyright"
      versao_da_fonte[$p]="$(dpkg-parsechangelog -l "$fontes/$p/debian/changelog" -S Version)"
      pacotes_da_fonte[$p]="os fontes do Debian, compilados para o Windows"
      ;;
    "$raiz"/* | "$build"/* | "$(dirname "$(dirname "$paginas")")"/*) ;;  # the project's own, and what its builds made
    *) do_sistema+=("$f") ;;
  esac
done < <(sort -u "$arquivos" | xargs -d '\n' realpath -m | sort -u)

if ((${#do_sistema[@]})); then
  mapfile -t do_sistema < <(printf '%s\n' "${do_sistema[@]}" | sort -u)
  # "pacote[:arquitetura]: caminho"; a file no package owns is an origin this script cannot name.
  donos="$(dpkg -S "${do_sistema[@]}" 2>/dev/null)" || true
  sem_dono="$(comm -23 <(printf '%s\n' "${do_sistema[@]}") <(sed -n 's/^[^/]*: \(\/.*\)$/\1/p' <<<"$donos" | sort -u))"
  [ -z "$sem_dono" ] || falhar "$(head -n 1 <<<"$sem_dono") não é de nenhum pacote do Debian: de onde veio a licença dele?"
  for pacote in $(sed 's/[:,].*//' <<<"$donos" | sort -u); do
    fonte="$(dpkg-query -W -f='${source:Package}' "$pacote")"
    pacotes_da_fonte[$fonte]="${pacotes_da_fonte[$fonte]:+${pacotes_da_fonte[$fonte]}, }$pacote"
    [ -n "${fonte_do_debian[$fonte]:-}" ] && continue
    [ -f "/usr/share/doc/$pacote/copyright" ] || falhar "/usr/share/doc/$pacote/copyright ausente"
    fonte_do_debian[$fonte]="/usr/share/doc/$pacote/copyright"
    versao_da_fonte[$fonte]="$(dpkg-query -W -f='${Version}' "$pacote")"
  done
fi

# The pages: the fonts' licences as their build wrote them beside the fonts, and the framework whose
# runtime their scripts carry.
licencas_das_fontes="$(dirname "$(dirname "$paginas")")/front/dist-nova/licencas-das-fontes.txt"
[ -s "$licencas_das_fontes" ] || falhar "$licencas_das_fontes ausente: construa as páginas de novo"
svelte="$raiz/front/node_modules/svelte"
[ -f "$svelte/LICENSE.md" ] || falhar "$svelte/LICENSE.md ausente: rode front/construir.sh"
versao_do_svelte="$(sed -n 's/^  "version": "\(.*\)",$/\1/p' "$svelte/package.json")"

# WebView2's SDK (NuGet's package, restored into the build): its headers in the program, its loader
# beside it. Its own licence and notice files.
for f in LICENSE.txt NOTICE.txt microsoft.web.webview2.nuspec; do
  [ -f "$webview2/$f" ] || falhar "$webview2/$f ausente: configure a construção de novo"
done
versao_do_webview2="$(sed -n 's:.*<version>\(.*\)</version>.*:\1:p' "$webview2/microsoft.web.webview2.nuspec" | head -n 1)"

secao() {  # secao <título> <de onde> <arquivo>
  printf '\n%s\n%s\n%s\n\n' "================================================================================" "$1" "$2"
  cat "$3"
}
{
  printf 'Avisos de terceiros do QUELMO\n\n'
  printf '%s\n' "Dentro do quelmo.exe vão, compiladas, partes de outros programas livres, e as páginas do" \
    "console levam fontes e código de outros projetos; ao lado dele vai o WebView2Loader.dll da" \
    "Microsoft, que abre a janela do console. As licenças deles pedem que estes avisos acompanhem o" \
    "programa. Cada parte abaixo traz o aviso de direitos autorais e a licença como o Debian os distribui" \
    "(o arquivo copyright do pacote) ou como o próprio projeto os distribui."
  while IFS= read -r fonte; do
    secao "$fonte ${versao_da_fonte[$fonte]}" "No quelmo.exe, de: ${pacotes_da_fonte[$fonte]}." "${fonte_do_debian[$fonte]}"
  done < <(printf '%s\n' "${!fonte_do_debian[@]}" | sort)
  secao "Microsoft.Web.WebView2 $versao_do_webview2" \
    "O SDK do WebView2 da Microsoft (pacote do NuGet): os cabeçalhos, no quelmo.exe, e o WebView2Loader.dll, ao lado dele." \
    "$webview2/LICENSE.txt"
  printf '\n'
  cat "$webview2/NOTICE.txt"
  secao "Fontes das páginas do console" "As fontes Plus Jakarta Sans e Geist." "$licencas_das_fontes"
  secao "svelte $versao_do_svelte" "O código do Svelte que vai nas páginas do console." "$svelte/LICENSE.md"
} >"$saida"
