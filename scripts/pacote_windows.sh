#!/usr/bin/env bash
# The folder a player unpacks and runs: quelmo-windows.zip with quelmo.exe, any DLL of mingw-w64's it
# needs beside it, and LEIA-ME.txt. Use: pacote_windows.sh [<build-windows>] [<zip>]
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${QUELMO_BUILD_WINDOWS:-$raiz/build-windows}}"
zip="${2:-$build/quelmo-windows.zip}"
exe="$build/quelmo.exe"
[ -f "$exe" ] || { echo "$exe ausente: rode scripts/testar_windows.sh" >&2; exit 1; }
pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT
mkdir "$pasta/QUELMO"
cp "$exe" "$pasta/QUELMO/"
# The build is static; should a DLL of the cross compiler's own still be imported, it goes beside the
# program. Windows' own DLLs are found in the imports too, and are not in mingw-w64's folders.
pastas_do_mingw=(/usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib /usr/x86_64-w64-mingw32/bin)
for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p'); do
  for p in "${pastas_do_mingw[@]}"; do
    achada="$(find "$p" -maxdepth 1 -iname "$dll" 2>/dev/null | head -n 1)"
    if [ -n "$achada" ]; then cp "$achada" "$pasta/QUELMO/"; break; fi
  done
done
# Windows' Notepad reads it: CRLF line ends and a UTF-8 mark.
{
  printf '\xef\xbb\xbf'
  sed 's/$/\r/' <<'TEXTO'
QUELMO — Console de Desempenho

Como usar
- Abra o QUELMO com dois cliques em quelmo.exe. O console abre numa janela do Microsoft Edge
  (que já vem no Windows 10 e 11) e um ícone do QUELMO aparece perto do relógio.
- Para fechar, feche a janela, ou clique com o botão direito no ícone e escolha "Sair".
- Muitas ações pedem o QUELMO aberto como administrador: o próprio programa avisa quando for o caso.
- Sem o Edge, o QUELMO mostra um endereço (http://127.0.0.1:...): abra-o no seu navegador enquanto o
  QUELMO estiver aberto.

Seus dados
- Ficam em %APPDATA%\brevane: o histórico de mudanças, as medições, as preferências e o registro
  quelmo.log. Toda mudança feita no Windows fica anotada com o valor de antes e pode ser desfeita.

O que esta versão não faz
- Não usa a janela WebView2: o console abre no Edge.
- Não fala com os drivers da NVIDIA, da AMD e da Intel.
TEXTO
} >"$pasta/QUELMO/LEIA-ME.txt"
mkdir -p "$(dirname "$zip")"
rm -f "$zip"
(cd "$pasta" && zip -q -X -r "$zip" QUELMO)
echo "pacote: $zip"
