#!/usr/bin/env bash
# quelmo-instalador.exe under Wine, as a player meets it: installed silently for this user (the files
# the zip holds, the Start-menu entry, the installed-apps entry with the version the program itself
# shows), the installed program started and one change made (disable_gamedvr). Then the silent
# uninstall, three ways:
#   - with the program still open: its undo-everything start refuses (code 3), the uninstall stops and
#     nothing is removed, even with the switch that asks for the data folder too;
#   - as Windows' installed-apps list runs it: the change comes back, the program's message says so,
#     its result file holds "0", the program, its entries and nothing else go, and the data folder stays;
#   - installed again and uninstalled with the switch: the data folder goes too.
# The program's message boxes are read and closed by leitor_de_aviso.exe; Wine has no powercfg.exe,
# which the undo's last check runs, so a stand-in answers with a real machine's list.
# Use: instalador_no_wine.sh <wine.sh> <prefix> <quelmo.exe> <source root> <leitor_de_aviso.exe>
#      <powercfg_substituto.exe>
set -uo pipefail
wine_sh="$1" prefixo="$2" quelmo="$3" raiz="$4" leitor="$5" powercfg="$6"
falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
pasta="$(mktemp -d)"
sistema="$prefixo/drive_c/windows/system32"
poe_powercfg=0
limpar() {
  if ((poe_powercfg)); then rm -f "$sistema/powercfg.exe" "$sistema/powercfg-list.txt"; fi
  rm -rf "$pasta" "$prefixo/drive_c/instalador_no_wine"
}
trap limpar EXIT

bash "$raiz/scripts/pacote_windows.sh" "$(dirname "$quelmo")" "$pasta/quelmo-windows.zip" >/dev/null || exit 1
[ -f "$pasta/quelmo-instalador.exe" ] || { echo "FALHOU: o empacotamento não fez quelmo-instalador.exe"; exit 1; }
unzip -q "$pasta/quelmo-windows.zip" -d "$pasta/zip"

saidas="$pasta"
lote='instalador_no_wine\lote.bat'
source "$(dirname "$0")/comum_no_wine.sh"
aqui="$prefixo/drive_c/instalador_no_wine"
# Everything a silent uninstall started (its copy in the temporary folder, the program it runs with
# administrator rights, the reader of the program's box) has ended when the prefix's server has. What
# earlier runs left in the prefix (Wine keeps a child that was being started as its program ended, and
# the stand-in for PowerShell the program's background tasks start) is ended first: the test runs alone.
servidor_do_wine="${WINESERVER:-/usr/lib/wine/wineserver}"
esperar_o_prefixo() { timeout 300 "$servidor_do_wine" -w || falhou "o prefixo não parou em 300 s"; }
deixados_no_prefixo() { "$servidor_do_wine" -k 2>/dev/null; esperar_o_prefixo; }
export WINEPREFIX="$prefixo"
tem() {  # tem <texto> <nome> <linha>
  grep -qF -- "$3" <<<"$1" || { falhou "$2: sem «$3»"; printf '%s\n' "$1" | tail -n 30; }
}

wine_em_arquivo /dev/null cmd /c rem >/dev/null
deixados_no_prefixo
mkdir -p "$aqui"
cp "$pasta/quelmo-instalador.exe" "$leitor" "$aqui/"
# The profile's folders as Windows names them, and where they are in the prefix.
saida="$(em_lote 'echo %LOCALAPPDATA%' 'echo %APPDATA%')"
locais="$(sed -n 1p <<<"$saida")" roaming="$(sed -n 2p <<<"$saida")"
no_prefixo() { local c="${1#[Cc]:\\}"; printf '%s/drive_c/%s' "$prefixo" "${c//\\//}"; }
programas="$(no_prefixo "$locais")/Programs/QUELMO"
atalho="$(no_prefixo "$roaming")/Microsoft/Windows/Start Menu/Programs/QUELMO.lnk"
dados="$(no_prefixo "$roaming")/brevane"
[ -d "$(no_prefixo "$roaming")" ] || falhou "a pasta %APPDATA% ($roaming) não está em $(no_prefixo "$roaming")"
rm -rf "$programas" "$atalho" "$dados"
CHAVE='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\QUELMO'
valores() { sed -n "/^=== $1\$/,/^=== /p" <<<"$2" | grep -v '^=== '; }
INSTALAR=('start "" /wait C:\instalador_no_wine\quelmo-instalador.exe /S' 'echo (instalador %errorlevel%)'
          'echo === chave' "reg query \"$CHAVE\"" 'echo (chave %errorlevel%)')

# ---- Installed silently, the values first in a state the change has to give back ----
saida="$(em_lote "reg delete \"$CHAVE\" /f >nul 2>nul" "${PREPARAR_O_GAMEDVR[@]}" \
  'echo === antes' "${LER_O_GAMEDVR[@]}" 'echo === instalar' "${INSTALAR[@]}" 'echo === fim')"
antes="$(valores antes "$saida")"
gamedvr_preparado "$antes" || falhou "preparo do registro: $antes"
tem "$saida" "instalação silenciosa" '(instalador 0)'
chave="$(valores chave "$saida")"
valor() { sed -n "s/^ *$1 *REG_[A-Z_]* *//p" <<<"$chave"; }
local_da_instalacao="$(valor InstallLocation)"
[ "$local_da_instalacao" = "$locais\\Programs\\QUELMO" ] ||
  falhou "devia instalar na pasta de programas do usuário, instalou em «$local_da_instalacao»"
exe_instalado="$local_da_instalacao\\quelmo.exe"
# The files are the zip's, byte for byte, with the uninstaller beside them.
esperados="$(cd "$pasta/zip/QUELMO" && find . -type f | sort)"
instalados="$(cd "$programas" 2>/dev/null && find . -type f ! -name desinstalar.exe | sort)"
[ "$esperados" = "$instalados" ] || { falhou "a instalação devia ter os arquivos do zip:"; diff <(echo "$esperados") <(echo "$instalados"); }
while IFS= read -r f; do
  cmp -s "$pasta/zip/QUELMO/$f" "$programas/$f" || falhou "$f instalado não é o do zip"
done <<<"$esperados"
[ -f "$programas/desinstalar.exe" ] || falhou "sem o desinstalar.exe ao lado do programa"
[ -f "$atalho" ] && strings -a "$atalho" | grep -qxF "$exe_instalado" || falhou "sem a entrada do menu Iniciar para $exe_instalado"

# ---- The installed program, as a player starts it: its version, and one change ----
printf '%s\n' 'versao_do_app {}' 'apply_optimization {"id":"disable_gamedvr"}' ':esperar' >"$pasta/entrada"
saida="$(QUELMO_CASCA=terminal wine_em_arquivo "$pasta/entrada" "$exe_instalado")"
tem "$saida" "o programa instalado" 'ok apply_optimization {'
exibida="$(sed -n 's/^ok versao_do_app .*"exibida":"\([^"]*\)".*/\1/p' <<<"$saida")"
[ -n "$exibida" ] || falhou "o programa instalado não disse a sua versão"
# The installed-apps entry: the name, the version as the console shows it, who makes it, the size of
# what was installed, and how Windows starts the uninstaller, with and without questions.
bytes="$(cd "$programas" && find . -type f ! -name desinstalar.exe -printf '%s\n' | awk '{ t += $1 } END { print t + 0 }')"
for par in "DisplayName|QUELMO - Console de Desempenho" "DisplayVersion|$exibida" "Publisher|QUELMO" \
           "EstimatedSize|0x$(printf '%x' $(((bytes + 1023) / 1024)))" "DisplayIcon|$exe_instalado,0" \
           "UninstallString|\"$local_da_instalacao\\desinstalar.exe\"" \
           "QuietUninstallString|\"$local_da_instalacao\\desinstalar.exe\" /S" "NoModify|0x1" "NoRepair|0x1"; do
  [ "$(valor "${par%%|*}")" = "${par#*|}" ] || falhou "na entrada de programas instalados, ${par%%|*} devia ser «${par#*|}», é «$(valor "${par%%|*}")»"
done
silenciosa="$(valor QuietUninstallString)"
[ -n "$silenciosa" ] || silenciosa="\"$local_da_instalacao\\desinstalar.exe\" /S"

DEPOIS=('echo === valores' "${LER_O_GAMEDVR[@]}" 'echo === chave' "reg query \"$CHAVE\" >nul 2>nul" 'echo (chave %errorlevel%)' 'echo === fim')
aviso_lido() { tr -d '\r' <"$aqui/aviso.txt" 2>/dev/null; }

# ---- With the program open, the undo refuses and the uninstall stops where it was ----
QUELMO_CASCA=http "$wine_sh" "$prefixo" "$exe_instalado" </dev/null >"$pasta/http" 2>&1 &
aberto=$!
for _ in $(seq 1 240); do grep -q 'segredo=' "$pasta/http" && break; sleep 0.5; done
grep -q 'segredo=' "$pasta/http" || falhou "o programa instalado não abriu a casca http"
# In place (_?=), so that the uninstaller is the process waited for.
saida="$(em_lote 'start "" C:\instalador_no_wine\leitor_de_aviso.exe C:\instalador_no_wine\aviso.txt 300' \
  "start \"\" /wait \"$local_da_instalacao\\desinstalar.exe\" /S /APAGARDADOS _?=$local_da_instalacao" \
  'echo (desinstalador %errorlevel%)' "${DEPOIS[@]}")"
kill "$aberto" 2>/dev/null
wait "$aberto" 2>/dev/null
deixados_no_prefixo
tem "$(aviso_lido)" "com o programa aberto, a mensagem dele" "O QUELMO não desfez nada: ele ainda está aberto."
tem "$saida" "com o programa aberto, o desinstalador devia parar" '(desinstalador 2)'
tem "$saida" "com o programa aberto, a entrada de programas instalados devia ficar" '(chave 0)'
[ "$(cat "$dados/restauracao-resultado.txt" 2>/dev/null)" = 3 ] || falhou "com o programa aberto, o arquivo do resultado devia dizer 3"
grep -c 'REG_DWORD *0x0$' <<<"$(valores valores "$saida")" | grep -qx 3 || falhou "com o programa aberto, a mudança devia continuar feita"
[ -f "$programas/quelmo.exe" ] && [ -f "$atalho" ] && [ -d "$dados" ] || falhou "com o programa aberto, nada devia ter sido removido"
rm -f "$aqui/aviso.txt"

# ---- As the installed-apps list starts it: everything back, the program gone, the data kept ----
# Only the undo-everything start runs while it is there: the program's background tasks would start
# it too, and Wine leaves a program hanging at its exit when a child it starts is still being made.
if [ ! -e "$sistema/powercfg.exe" ]; then
  poe_powercfg=1
  cp "$powercfg" "$sistema/powercfg.exe"
  sed 's/\r$//; s/$/\r/' "$raiz/fixtures/windows/powercfg/list-balanced-active.en-US.txt" >"$sistema/powercfg-list.txt"
fi
saida="$(em_lote 'start "" C:\instalador_no_wine\leitor_de_aviso.exe C:\instalador_no_wine\aviso.txt 300' \
  "$silenciosa" 'echo (desinstalador %errorlevel%)')"
esperar_o_prefixo
saida="$(em_lote "${DEPOIS[@]}")"
aviso="$(aviso_lido)"
tem "$aviso" "a mensagem do programa" "Tudo o que o QUELMO mudou voltou ao que era."
tem "$aviso" "a mensagem do programa" "1 item(ns) do histórico desfeito(s)."
depois="$(valores valores "$saida")"
if [ "$antes" != "$depois" ]; then
  falhou "desinstalado, o registro não voltou ao que era"
  diff <(echo "$antes") <(echo "$depois")
fi
[ "$(od -An -c "$dados/restauracao-resultado.txt" 2>/dev/null | tr -d ' ')" = 0 ] ||
  falhou "o arquivo do resultado devia ter só o dígito 0: $(od -An -c "$dados/restauracao-resultado.txt" 2>&1)"
tem "$saida" "a entrada de programas instalados devia ter saído" '(chave 1)'
[ ! -e "$atalho" ] || falhou "a entrada do menu Iniciar ficou"
[ ! -e "$programas" ] || { falhou "a pasta do programa ficou:"; find "$programas"; }
[ -f "$dados/changes.json" ] && [ -f "$dados/quelmo.log" ] || falhou "a pasta de dados devia ter ficado, com o histórico e o registro"
cp "$dados/quelmo.log" "$pasta/registro.log" 2>/dev/null  # the last part deletes the data folder
rm -f "$aqui/aviso.txt"

# ---- Installed again and uninstalled asking for the data too: nothing was active, and they go ----
saida="$(em_lote "${INSTALAR[@]}" 'start "" C:\instalador_no_wine\leitor_de_aviso.exe C:\instalador_no_wine\aviso.txt 300' \
  "$silenciosa /APAGARDADOS")"
tem "$saida" "instalada de novo" '(chave 0)'
esperar_o_prefixo
saida="$(em_lote "${DEPOIS[@]}")"
tem "$(aviso_lido)" "a mensagem do programa, sem nada ativo" "O QUELMO não tinha nenhuma mudança ativa neste PC."
tem "$saida" "a entrada de programas instalados devia ter saído de novo" '(chave 1)'
[ ! -e "$dados" ] || falhou "com /APAGARDADOS, a pasta de dados devia ter sido apagada"
[ ! -e "$programas" ] || falhou "a pasta do programa ficou na segunda desinstalação"

if [ "$falhas" = 0 ]; then echo "instalador no Wine: tudo certo"
else echo "--- o registro do programa:"; { cat "$pasta/registro.log" 2>/dev/null || cat "$dados/quelmo.log" 2>/dev/null; } | tr -d '\r' | tail -n 40
fi
exit "$falhas"
