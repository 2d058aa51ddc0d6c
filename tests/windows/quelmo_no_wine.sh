#!/usr/bin/env bash
# quelmo.exe under Wine, through its terminal host, against the prefix's own registry: it answers
# modo_seguro and list_optimizations, and disable_gamedvr applied (one run) and undone (a second run,
# from the history it kept) leaves the three values exactly as reg.exe read them before: one DWORD
# with a value of its own, one REG_SZ where the tweak writes a DWORD, one absent. Then its http host.
# Use: quelmo_no_wine.sh <wine.sh> <prefix> <quelmo.exe>
set -uo pipefail
wine_sh="$1" prefixo="$2" quelmo="$3"
falhas=0
falhou() { echo "FALHOU: $*"; falhas=$((falhas + 1)); }
saidas="$(mktemp -d)"
trap 'rm -rf "$saidas"' EXIT
lote='quelmo_no_wine.bat'
source "$(dirname "$0")/comum_no_wine.sh"
ler_valores() { em_lote "${LER_O_GAMEDVR[@]}"; }
# The program as a person at the terminal drives it: one command a line, then the end of input.
rodar() {
  printf '%s\n' "$@" >"$saidas/entrada"
  QUELMO_CASCA=terminal wine_em_arquivo "$saidas/entrada" "$quelmo"
}
tem() {  # tem <saida> <nome> <texto>: the output has that line
  grep -qF -- "$3" <<<"$1" || { falhou "$2: sem «$3» na saída"; printf '%s\n' "$1" | tail -n 40; }
}

# The prefix first (wine.sh makes it on the first start): the batch file is written into it.
wine_em_arquivo /dev/null cmd /c rem >/dev/null
# A data folder of its own, and the values in a state the tweak has to give back.
rm -rf "$prefixo"/drive_c/users/*/AppData/Roaming/brevane
em_lote "${PREPARAR_O_GAMEDVR[@]}"
antes="$(ler_valores)"
gamedvr_preparado "$antes" || falhou "preparo do registro: $antes"

saida="$(rodar 'modo_seguro {}' 'list_optimizations {}' 'apply_optimization {"id":"disable_gamedvr"}' ':esperar')"
tem "$saida" modo_seguro 'ok modo_seguro {"ativo":false'
tem "$saida" list_optimizations '"id":"disable_gamedvr"'
grep -q '^ok list_optimizations \[' <<<"$saida" || falhou "list_optimizations não respondeu uma lista"
tem "$saida" apply_optimization 'ok apply_optimization {'

aplicado="$(ler_valores)"
[ "$(grep -c 'REG_DWORD *0x0$' <<<"$aplicado")" = 3 ] || falhou "aplicado, os três valores deviam ser DWORD 0: $aplicado"

saida="$(rodar 'revert_optimization {"id":"disable_gamedvr"}' ':esperar')"
tem "$saida" revert_optimization 'ok revert_optimization {'

depois="$(ler_valores)"
if [ "$antes" != "$depois" ]; then
  falhou "desfeito, o registro não voltou ao que era"
  diff <(echo "$antes") <(echo "$depois")
fi
# The http host on Winsock: the secret's address sets the cookie, the console page leaves the embedded
# table decompressed with its policy, a command answers, and a request without the secret is refused.
# Beside it, the game-state listener on a port of this run's: a post answered, a browser's refused.
porta_do_cs2=$((20000 + RANDOM % 20000))
QUELMO_CASCA=http QUELMO_PORTA_DO_CS2=$porta_do_cs2 "$wine_sh" "$prefixo" "$quelmo" </dev/null >"$saidas/http" 2>&1 &
servidor=$!
for _ in $(seq 1 240); do grep -q 'segredo=' "$saidas/http" && break; sleep 0.5; done
endereco="$(grep -o 'http://127\.0\.0\.1:[0-9]*/?segredo=[0-9a-f]*' "$saidas/http" | head -n 1)"
origem="${endereco%%/\?*}"
if [ -z "$endereco" ]; then
  falhou "casca http: sem o endereço na saída"
  tail -n 20 "$saidas/http"
else
  pedir() { curl -s --noproxy '*' -o "$saidas/corpo" -D "$saidas/cabecalhos" -w '%{http_code}' "$@"; }
  [ "$(pedir "$origem/")" = 401 ] || falhou "casca http: sem o segredo, devia recusar com 401"
  [ "$(pedir -c "$saidas/cookies" "$endereco")" = 303 ] || falhou "casca http: o endereço com o segredo devia mandar para /"
  [ "$(pedir -b "$saidas/cookies" "$origem/")" = 200 ] && grep -q '<title>QUELMO</title>' "$saidas/corpo" &&
    grep -qi '^content-security-policy:' "$saidas/cabecalhos" || falhou "casca http: a página do console não veio"
  pedir -b "$saidas/cookies" -H "Origin: $origem" -X POST -d '{}' "$origem/__quelmo/invocar/modo_seguro" >/dev/null
  grep -q '^{"ok":{"ativo":false' "$saidas/corpo" || falhou "casca http: modo_seguro respondeu $(cat "$saidas/corpo")"
  # The listener starts with the background tasks, after the host.
  cs2="http://127.0.0.1:$porta_do_cs2/"
  for _ in $(seq 1 60); do [ "$(pedir --max-time 5 -d '{}' "$cs2")" = 200 ] && break; sleep 0.5; done
  [ "$(pedir --max-time 5 -d '{}' "$cs2")" = 200 ] || falhou "ouvinte do CS2: um post devia ter 200"
  [ "$(pedir --max-time 5 -H 'Origin: http://exemplo.test' -d '{}' "$cs2")" = 403 ] ||
    falhou "ouvinte do CS2: o pedido de um navegador devia ter 403"
fi
kill "$servidor" 2>/dev/null
wait "$servidor" 2>/dev/null

[ "$falhas" = 0 ] && echo "quelmo.exe no Wine: tudo certo"
exit "$falhas"
