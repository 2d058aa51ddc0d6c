#!/usr/bin/env bash
# The folder a player unpacks and runs: quelmo-windows.zip with QUELMO/quelmo.exe (stripped: its
# symbols stay beside the build in quelmo.exe.debug, out of the zip), WebView2's loader
# (WebView2Loader.dll, from the SDK the build restored), which the program opens from its own folder,
# any DLL of mingw-w64's it needs beside it, LEIA-ME.txt (windows/LEIA-ME.txt.in as the build filled it in) and AVISOS-DE-TERCEIROS.txt
# (scripts/avisos_de_terceiros.sh). Both texts for Notepad: UTF-8 with its mark, CRLF line ends.
# Beside the zip, quelmo-instalador.exe: the same folder as a per-user installer with its uninstaller
# (windows/instalador.nsi, built by makensis), which installs every file the folder holds.
# Use: pacote_windows.sh [<build-windows>] [<zip>]
#        packs a build made by scripts/testar_windows.sh: a test build (the ".test" hosts, the digest
#        of the tests' PresentMon stand-in, which the zip does not carry), what CI packs.
#      pacote_windows.sh --oficial [<build>] [<zip>]
#        builds the released program first (-DQUELMO_OFICIAL=ON, into build-windows-oficial/ unless
#        told), with the real hosts and PresentMon's digest taken from the environment: the variables
#        cmake/enderecos.cmake names (QUELMO_ORIGEM_DO_SERVIDOR, ...) and QUELMO_SHA256_DO_PRESENTMON.
#        Without every one of them it packs nothing.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
oficial=0
if [ "${1:-}" = --oficial ]; then
  oficial=1
  shift
fi

if ((oficial)); then
  # The settings are the cache variables cmake/enderecos.cmake lists, by the same names.
  nomes=($(sed -n '/^set(QUELMO_ENDERECOS/,/)/p' "$raiz/cmake/enderecos.cmake" | grep -o 'QUELMO_[A-Z_]*' |
           grep -vx QUELMO_ENDERECOS) QUELMO_SHA256_DO_PRESENTMON)
  # The rule is CMake's own (cmake/valores_oficiais.cmake), asked before anything is built.
  definicoes=("-DQUELMO_NOMES=$(IFS=';'; echo "${nomes[*]}")")
  for n in "${nomes[@]}"; do definicoes+=("-D$n=${!n:-}"); done
  mapfile -t faltam < <(cmake "${definicoes[@]}" -P "$raiz/cmake/valores_oficiais.cmake" 2>&1)
  if ((${#faltam[@]})); then
    {
      echo "pacote oficial recusado: faltam os valores reais de"
      printf '  %s\n' "${faltam[@]}"
      echo "Dê cada um no ambiente (um endereço de verdade, não um .test) e rode de novo."
    } >&2
    exit 2
  fi
  build="${1:-$raiz/build-windows-oficial}"
  opcoes=(-DQUELMO_OFICIAL=ON)
  for n in "${nomes[@]}"; do opcoes+=("-D$n=${!n}"); done
  bash "$raiz/scripts/configurar_windows.sh" "$build" "${opcoes[@]}"
  cmake --build "$build" --parallel "${QUELMO_JOBS:-$(nproc)}" --target quelmo
else
  build="${1:-${QUELMO_BUILD_WINDOWS:-$raiz/build-windows}}"
fi
zip="$(realpath -m "${2:-$build/quelmo-windows.zip}")"
exe="$build/quelmo.exe"
[ -f "$exe" ] || { echo "$exe ausente: rode scripts/testar_windows.sh" >&2; exit 1; }
[ -f "$build/LEIA-ME.txt" ] || { echo "$build/LEIA-ME.txt ausente: configure a construção de novo" >&2; exit 1; }
# The player gets the stripped program; the symbols stay here.
if x86_64-w64-mingw32-objdump -h "$exe" | grep -q ' \.debug_' || [ ! -f "$exe.debug" ]; then
  echo "$exe não foi separado dos seus símbolos ($exe.debug): construa-o de novo" >&2
  exit 1
fi
pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT
mkdir "$pasta/QUELMO"
cp "$exe" "$pasta/QUELMO/"
sdk="$(sed -n 's/^QUELMO_WEBVIEW2_SDK:PATH=//p' "$build/CMakeCache.txt")"
[ -f "$sdk/build/native/x64/WebView2Loader.dll" ] ||
  { echo "$build: sem o SDK do WebView2 (QUELMO_WEBVIEW2_SDK): configure a construção de novo" >&2; exit 1; }
cp "$sdk/build/native/x64/WebView2Loader.dll" "$pasta/QUELMO/"
# The build is static; should a DLL of the cross compiler's own still be imported, it goes beside the
# program. Windows' own DLLs are found in the imports too, and are not in mingw-w64's folders.
pastas_do_mingw=(/usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib /usr/x86_64-w64-mingw32/bin)
for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p'); do
  for p in "${pastas_do_mingw[@]}"; do
    achada="$(find "$p" -maxdepth 1 -iname "$dll" 2>/dev/null | head -n 1)"
    if [ -n "$achada" ]; then cp "$achada" "$pasta/QUELMO/"; break; fi
  done
done
para_o_bloco_de_notas() { printf '\xef\xbb\xbf'; sed 's/\r$//; s/$/\r/' "$1"; }
para_o_bloco_de_notas "$build/LEIA-ME.txt" >"$pasta/QUELMO/LEIA-ME.txt"
bash "$raiz/scripts/avisos_de_terceiros.sh" "$build" "$pasta/avisos.txt"
para_o_bloco_de_notas "$pasta/avisos.txt" >"$pasta/QUELMO/AVISOS-DE-TERCEIROS.txt"
rm "$pasta/avisos.txt"
mkdir -p "$(dirname "$zip")"
rm -f "$zip"
(cd "$pasta" && zip -q -X -r "$zip" QUELMO)
echo "pacote: $zip"

# The installer, from the folder just zipped: its files listed here, so that what the zip holds is what
# is installed and what the uninstaller takes away.
instalador="$(dirname "$zip")/quelmo-instalador.exe"
command -v makensis >/dev/null || { echo "makensis ausente: rode scripts/dependencias.sh" >&2; exit 1; }
[ -f "$build/instalador.nsh" ] || { echo "$build/instalador.nsh ausente: configure a construção de novo" >&2; exit 1; }
windows_de() { local r="${1#./}"; [ "$r" = . ] && r=; printf '%s' "${r//\//\\}"; }
(
  cd "$pasta/QUELMO"
  # A name NSIS would read as something else ($, quotes) is refused rather than escaped.
  if find . -mindepth 1 | grep -q '[^A-Za-z0-9._/ -]'; then
    echo "nome de arquivo que o instalador não leva: $(find . -mindepth 1 | grep '[^A-Za-z0-9._/ -]' | head -n 1)" >&2
    exit 1
  fi
  bytes="$(find . -type f -printf '%s\n' | awk '{ t += $1 } END { print t + 0 }')"
  echo "!define TAMANHO_KB $(((bytes + 1023) / 1024))"
  echo '!macro INSTALAR_ARQUIVOS'
  while IFS= read -r d; do
    r="$(windows_de "$d")"
    echo "  SetOutPath \"\$INSTDIR${r:+\\$r}\""
    find "$d" -mindepth 1 -maxdepth 1 -type f | sort | while IFS= read -r f; do echo "  File \"$pasta/QUELMO/${f#./}\""; done
  done < <(find . -type d | sort)
  echo '!macroend'
  echo '!macro APAGAR_ARQUIVOS'
  find . -type f | sort | while IFS= read -r f; do echo "  Delete \"\$INSTDIR\\$(windows_de "$f")\""; done
  find . -mindepth 1 -type d | sort -r | while IFS= read -r d; do echo "  RMDir \"\$INSTDIR\\$(windows_de "$d")\""; done
  echo '!macroend'
) >"$pasta/arquivos.nsh"
rm -f "$instalador"
makensis -INPUTCHARSET UTF8 -V2 "-DDA_CONSTRUCAO=$(realpath "$build/instalador.nsh")" "-DARQUIVOS=$pasta/arquivos.nsh" \
  "-DSAIDA=$instalador" "$raiz/windows/instalador.nsi" >"$pasta/makensis.txt" 2>&1 ||
  { cat "$pasta/makensis.txt" >&2; echo "o instalador não foi feito" >&2; exit 1; }
echo "instalador: $instalador"
