#!/usr/bin/env bash
# The zip a player unpacks: the program and its LEIA-ME in one folder, the program the one built, every
# DLL it imports either beside it or one of Windows' own, and the unpacked program runs.
# Use: pacote_windows.sh <wine.sh> <prefix> <quelmo.exe> <source root>
set -uo pipefail
wine_sh="$1" prefixo="$2" quelmo="$3" raiz="$4"
falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT

bash "$raiz/scripts/pacote_windows.sh" "$(dirname "$quelmo")" "$pasta/quelmo-windows.zip" >/dev/null || exit 1
lista="$(unzip -Z1 "$pasta/quelmo-windows.zip" | sort)"
esperada="$(printf '%s\n' QUELMO/ QUELMO/LEIA-ME.txt QUELMO/quelmo.exe)"
[ "$lista" = "$esperada" ] || { falhou "o zip devia ter só a pasta, o programa e o LEIA-ME:"; echo "$lista"; }

unzip -q "$pasta/quelmo-windows.zip" -d "$pasta/aberto"
cmp -s "$quelmo" "$pasta/aberto/QUELMO/quelmo.exe" || falhou "o quelmo.exe do zip não é o construído"
leia="$pasta/aberto/QUELMO/LEIA-ME.txt"
[ "$(head -c 3 "$leia" | od -An -tx1 | tr -d ' ')" = efbbbf ] || falhou "o LEIA-ME devia começar pela marca do UTF-8"
[ "$(grep -c $'\r$' "$leia")" = "$(wc -l <"$leia")" ] || falhou "o LEIA-ME devia ter fins de linha do Windows"
grep -q 'quelmo.exe' "$leia" || falhou "o LEIA-ME devia dizer como abrir o programa"

# What Windows looks for when the program starts: beside it, else among the system's DLLs.
"$wine_sh" "$prefixo" cmd /c rem >/dev/null 2>&1
for dll in $(x86_64-w64-mingw32-objdump -p "$pasta/aberto/QUELMO/quelmo.exe" | sed -n 's/^\s*DLL Name: //p'); do
  [ -n "$(find "$pasta/aberto/QUELMO" "$prefixo/drive_c/windows/system32" -maxdepth 1 -iname "$dll" | head -n 1)" ] ||
    falhou "$dll: nem ao lado do programa nem entre as DLLs do Windows"
done

# Unpacked somewhere else, it starts and answers.
mkdir -p "$prefixo/drive_c/pacote_aberto"
rm -rf "$prefixo/drive_c/pacote_aberto/QUELMO"
cp -r "$pasta/aberto/QUELMO" "$prefixo/drive_c/pacote_aberto/"
printf 'modo_seguro {}\n' >"$pasta/entrada"
QUELMO_CASCA=terminal "$wine_sh" "$prefixo" 'C:\pacote_aberto\QUELMO\quelmo.exe' <"$pasta/entrada" >"$pasta/saida" 2>&1
grep -q '^ok modo_seguro ' <(tr -d '\r' <"$pasta/saida") || { falhou "o programa desempacotado não respondeu"; tail -n 20 "$pasta/saida"; }
rm -rf "$prefixo/drive_c/pacote_aberto"

[ "$falhas" = 0 ] && echo "pacote do Windows: tudo certo"
exit "$falhas"
