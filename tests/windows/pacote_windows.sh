#!/usr/bin/env bash
# The zip a player unpacks: the program, its LEIA-ME and the third-party notices in one folder; the
# program the one built, a Windows program (GUI subsystem) with its resources (icon, version
# information, manifest) and stripped, its symbols in the debug file beside the build and not in the
# zip; LEIA-ME says how to install, how to undo everything and where the data stays; the notices
# carry each library built in; every DLL the program imports is beside it or one of Windows' own; the
# unpacked program runs. Use: pacote_windows.sh <wine.sh> <prefix> <quelmo.exe> <source root>
set -uo pipefail
wine_sh="$1" prefixo="$2" quelmo="$3" raiz="$4"
falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT

bash "$raiz/scripts/pacote_windows.sh" "$(dirname "$quelmo")" "$pasta/quelmo-windows.zip" >/dev/null || exit 1
lista="$(unzip -Z1 "$pasta/quelmo-windows.zip" | sort)"
esperada="$(printf '%s\n' QUELMO/ QUELMO/AVISOS-DE-TERCEIROS.txt QUELMO/LEIA-ME.txt QUELMO/WebView2Loader.dll QUELMO/quelmo.exe | sort)"
[ "$lista" = "$esperada" ] ||
  { falhou "o zip devia ter só a pasta, o programa, o carregador do WebView2, o LEIA-ME e os avisos de terceiros:"; echo "$lista"; }

unzip -q "$pasta/quelmo-windows.zip" -d "$pasta/aberto"
exe="$pasta/aberto/QUELMO/quelmo.exe"
cmp -s "$quelmo" "$exe" || falhou "o quelmo.exe do zip não é o construído"

# The program Windows sees: the GUI subsystem, a resource directory, no symbols or debug sections.
cabecalho="$(x86_64-w64-mingw32-objdump -p "$exe")"
grep -qE '^Subsystem\s+00000002\s+\(Windows GUI\)' <<<"$cabecalho" || falhou "o quelmo.exe devia ser do subsistema 2 (Windows GUI)"
grep -qE '^Entry 2 [0-9a-f]+ [0-9a-f]*[1-9a-f][0-9a-f]* Resource Directory' <<<"$cabecalho" ||
  falhou "o quelmo.exe devia ter um diretório de recursos"
secoes="$(x86_64-w64-mingw32-objdump -h "$exe")"
! grep -q ' \.debug_' <<<"$secoes" || falhou "o quelmo.exe do zip ainda tem seções de depuração"
grep -q ' \.gnu_debuglink ' <<<"$secoes" || falhou "o quelmo.exe devia nomear o seu arquivo de depuração"
[ -z "$(x86_64-w64-mingw32-nm "$exe" 2>/dev/null | head -n 1)" ] || falhou "o quelmo.exe do zip ainda tem símbolos"
depuracao="$quelmo.debug"
[ -f "$depuracao" ] && x86_64-w64-mingw32-nm "$depuracao" | grep -q ' T wmain$' ||
  falhou "os símbolos do quelmo.exe deviam estar em $depuracao, ao lado da construção"
# No folder of the build machine in the program (a source file's name reaches players' logs and crash
# files as its path in the tree).
for pasta_da_maquina in "$raiz" "$(cd "$(dirname "$quelmo")" && pwd)"; do
  ! strings -a "$exe" | grep -qF -- "$pasta_da_maquina/" ||
    falhou "o quelmo.exe nomeia $pasta_da_maquina: $(strings -a "$exe" | grep -F -- "$pasta_da_maquina/" | head -n 3 | tr '\n' ' ')"
done
# The resources as Windows reads them: the icon's sizes, the version and the manifest.
recursos="$(x86_64-w64-mingw32-windres -i "$exe" -O rc 2>&1)"
for lado in 16 24 32 48 64 256; do
  printf -v octal '\\%03o' $((lado % 256))
  grep -qF "\"$octal$octal\\000\\000\", 1, 32," <<<"$recursos" || falhou "o ícone devia ter ${lado}x$lado"
done
versao="$(sed -n 's/^project(quelmo VERSION \([0-9.]*\) .*/\1/p' "$raiz/CMakeLists.txt")"
for v in "FILEVERSION ${versao//./, }, 0" 'BLOCK "041604B0"' "VALUE \"FileVersion\", \"$versao\"" \
         'VALUE "ProductName", L"QUELMO \x2014 Console de Desempenho"' \
         'VALUE "FileDescription", L"QUELMO \x2014 Console de Desempenho"' 'VALUE "Translation", 0x416, 1200' \
         'level=""asInvoker""' 'PerMonitorV2, PerMonitor' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' \
         '>true</longPathAware>'; do
  grep -qF -- "$v" <<<"$recursos" || falhou "nos recursos do quelmo.exe, sem «$v»"
done

for texto in LEIA-ME AVISOS-DE-TERCEIROS; do
  t="$pasta/aberto/QUELMO/$texto.txt"
  [ "$(head -c 3 "$t" | od -An -tx1 | tr -d ' ')" = efbbbf ] || falhou "$texto devia começar pela marca do UTF-8"
  [ "$(grep -c $'\r$' "$t")" = "$(wc -l <"$t")" ] || falhou "$texto devia ter fins de linha do Windows"
done
leia="$(tr -d '\r' <"$pasta/aberto/QUELMO/LEIA-ME.txt")"
# Where things are as the player meets them: the history under Prova, the tray's mascot, the text
# window whose close quits, a prompt that waits for the undo, the cover images among the services.
for t in 'quelmo.exe com dois' 'start /wait quelmo.exe --restaurar-tudo' 'em Prova > Histórico' '"Desfazer tudo"' \
         '%APPDATA%\brevane' 'o mascote do QUELMO' 'Fechar essa janela de texto fecha o QUELMO' \
         'as capas dos' 'Esta é uma construção de teste' 'AVISOS-DE-TERCEIROS.txt'; do
  grep -qF -- "$t" <<<"$leia" || falhou "o LEIA-ME devia dizer «$t»"
done
# What LEIA-ME tells a player to run is what was made: the installer by the name the packing gave
# it, where it installs, the uninstaller's silent switches and Microsoft's WebView2 page, as
# windows/instalador.nsi has them.
nsi="$raiz/windows/instalador.nsi"
definido() { sed -n "s/^!define $1 \"\(.*\)\"\$/\1/p" "$nsi"; }
instalador="$(find "$pasta" -maxdepth 1 -name '*.exe' -printf '%f\n')"
[ "$(wc -w <<<"$instalador")" = 1 ] || falhou "ao lado do zip devia haver um instalador: ${instalador:-nenhum}"
pasta_instalada="$(sed -n 's/^InstallDir "\$LOCALAPPDATA\(.*\)"$/%LOCALAPPDATA%\1/p' "$nsi")"
desinstalador="$(definido DESINSTALADOR)" apagar_dados="$(definido APAGAR_DADOS)" pagina="$(definido PAGINA_DO_WEBVIEW2)"
[ -n "$pasta_instalada" ] && [ -n "$desinstalador" ] && [ -n "$apagar_dados" ] && [ -n "$pagina" ] ||
  falhou "windows/instalador.nsi devia definir a pasta, o desinstalador, a chave que apaga os dados e a página do WebView2"
for t in "$instalador /S" "$pasta_instalada\\$desinstalador /S" "$desinstalador /S $apagar_dados" "$pagina"; do
  grep -qwF -- "$t" <<<"$leia" || falhou "o LEIA-ME devia dizer «$t», como o instalador é"
done
# A test build accepts no PresentMon: its LEIA-ME asks for none.
for t in 'Baixe o PresentMon' 'Renomeie o arquivo baixado' 'o PresentMon.exe da versão'; do
  ! grep -qF -- "$t" <<<"$leia" || falhou "o LEIA-ME de uma construção de teste pede um PresentMon que ela recusa: «$t»"
done
! grep -q '@' <<<"$leia" || falhou "o LEIA-ME ficou com um marcador por preencher: $(grep '@' <<<"$leia")"
# Every library built in, each under its Debian source's name, with its licence; winpthreads and GCC's
# runtime exception among them, and the pages' fonts and framework.
avisos="$(tr -d '\r' <"$pasta/aberto/QUELMO/AVISOS-DE-TERCEIROS.txt")"
for fonte in nlohmann-json3 fmtlib cpp-httplib brotli mingw-w64 gcc-mingw-w64 vulkan-loader svelte; do
  grep -q "^$fonte [0-9]" <<<"$avisos" || falhou "os avisos de terceiros deviam ter uma parte de $fonte"
done
grep -q '^Microsoft\.Web\.WebView2 1\.0\.4314\.35$' <<<"$avisos" ||
  falhou "os avisos de terceiros deviam ter uma parte do SDK do WebView2, com a versão restaurada"
for t in 'winpthreads' 'GCC RUNTIME LIBRARY EXCEPTION' 'SIL OPEN FONT LICENSE' 'Microsoft Corporation'; do
  grep -qiF -- "$t" <<<"$avisos" || falhou "os avisos de terceiros deviam ter «$t»"
done

# What Windows looks for when the program starts: beside it, else among the system's DLLs.
"$wine_sh" "$prefixo" cmd /c rem >/dev/null 2>&1
for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p'); do
  [ -n "$(find "$pasta/aberto/QUELMO" "$prefixo/drive_c/windows/system32" -maxdepth 1 -iname "$dll" | head -n 1)" ] ||
    falhou "$dll: nem ao lado do programa nem entre as DLLs do Windows"
done

# Unpacked somewhere else, it starts and answers.
mkdir -p "$prefixo/drive_c/pacote_aberto"
rm -rf "$prefixo/drive_c/pacote_aberto/QUELMO"
cp -r "$pasta/aberto/QUELMO" "$prefixo/drive_c/pacote_aberto/"
printf 'modo_seguro {}\nversao_do_app {}\n' >"$pasta/entrada"
QUELMO_CASCA=terminal "$wine_sh" "$prefixo" 'C:\pacote_aberto\QUELMO\quelmo.exe' <"$pasta/entrada" >"$pasta/saida" 2>&1
grep -q '^ok modo_seguro ' <(tr -d '\r' <"$pasta/saida") || { falhou "o programa desempacotado não respondeu"; tail -n 20 "$pasta/saida"; }
# The version LEIA-ME gives is the one the console shows, and the file's is named beside it.
exibida="$(tr -d '\r' <"$pasta/saida" | sed -n 's/^ok versao_do_app .*"exibida":"\([^"]*\)".*/\1/p')"
[ -n "$exibida" ] || falhou "o programa desempacotado não disse a sua versão"
grep -qF "Versão $exibida, " <<<"$leia" || falhou "o LEIA-ME devia dizer a versão que o console mostra, $exibida"
grep -qF "aparece como $versao)" <<<"$leia" || falhou "o LEIA-ME devia dizer a versão do arquivo, $versao"
rm -rf "$prefixo/drive_c/pacote_aberto"

[ "$falhas" = 0 ] && echo "pacote do Windows: tudo certo"
exit "$falhas"
